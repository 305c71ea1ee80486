/*
 * Keeps one REST client usable by several threads: the getters, the token change and the stop each
 * take the mutex and then touch client_. snapshot copies the client under that lock, so a caller
 * can run its exchange on the copy while another one changes the token. The fficlient functions at
 * the end build the object or forward to it.
 */
#include "ffi/client.hpp"

#include "diag.hpp"
#include "xbind/core_operations.hpp"

namespace tavrin_core::ffi {

// The REST client removes trailing slashes of the base URL itself.
FfiClient::FfiClient(std::string base_url, std::optional<std::string> token)
    : client_(net::api_client::ApiClient::with_token(base_url, std::move(token))) {}

std::string FfiClient::base_url() const {
  const std::lock_guard lock(mutex_);
  return client_.base_url();
}

std::optional<std::string> FfiClient::token() const {
  const std::lock_guard lock(mutex_);
  return client_.token();
}

void FfiClient::set_token(std::optional<std::string> token) {
  // Comparison and assignment share one lock, so no other token can slip in between. A first token
  // or the same one again leaves the log alone; "a" to "b", or "a" to none, empties it.
  const std::lock_guard lock(mutex_);
  // Lock order: the facade's lock, then the log's.
  if (client_.token() && client_.token() != token) diag::leeren();
  // Moved last, because the comparison above still reads token.
  client_.set_token(std::move(token));
}

void FfiClient::stop_calls() const {
  const std::lock_guard lock(mutex_);
  client_.stop_calls();
}

net::api_client::ApiClient FfiClient::snapshot() const {
  const std::lock_guard lock(mutex_);
  return client_;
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

void fficlient::stop_calls(FfiClient& self) { self.stop_calls(); }

}  // namespace tavrin_core::ffi
