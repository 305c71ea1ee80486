#include "ffi/client.hpp"

#include "diag.hpp"
#include "xbind/core_operations.hpp"

namespace tavrin_core::ffi {
namespace {

std::string without_trailing_slashes(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

}  // namespace

FfiClient::FfiClient(std::string base_url, std::optional<std::string> token)
    : base_url_(without_trailing_slashes(std::move(base_url))), token_(std::move(token)) {}

std::string FfiClient::base_url() const {
  const std::lock_guard lock(mutex_);
  return base_url_;
}

std::optional<std::string> FfiClient::token() const {
  const std::lock_guard lock(mutex_);
  return token_;
}

void FfiClient::set_token(std::optional<std::string> token) {
  const std::lock_guard lock(mutex_);
  // Lock order: the facade's lock, then the log's.
  if (token_ && token_ != token) diag::leeren();
  token_ = std::move(token);
}

std::unique_ptr<FfiClient> fficlient::construct_new(std::string base_url) {
  return std::make_unique<FfiClient>(std::move(base_url), std::nullopt);
}

std::unique_ptr<FfiClient> fficlient::construct_with_token(std::string base_url,
                                                           std::string token) {
  return std::make_unique<FfiClient>(std::move(base_url), std::move(token));
}

std::string fficlient::base_url(FfiClient& self) { return self.base_url(); }

std::optional<std::string> fficlient::token(FfiClient& self) { return self.token(); }

void fficlient::set_token(FfiClient& self, std::optional<std::string> token) {
  self.set_token(std::move(token));
}

}  // namespace tavrin_core::ffi
