#pragma once
// The facade object of one server session: the base URL and the token behind
// one lock, held only to copy or change them.
#include <mutex>
#include <optional>
#include <string>

#include "ffi/boundary/shared_object.hpp"

namespace tavrin_core::ffi {

class FfiClient : public SharedObject {
 public:
  FfiClient(std::string base_url, std::optional<std::string> token);

  std::string base_url() const;
  std::optional<std::string> token() const;
  // Empties the diagnostics log when a token that was set changes or goes.
  void set_token(std::optional<std::string> token);

 private:
  mutable std::mutex mutex_;
  const std::string base_url_;
  std::optional<std::string> token_;
};

}  // namespace tavrin_core::ffi
