#pragma once
// The facade object of one server session: the REST client's state behind one
// lock, held only to copy it or change the token, never during an exchange.
#include <mutex>
#include <optional>
#include <string>

#include "ffi/boundary/shared_object.hpp"
#include "net/api_client.hpp"

namespace tavrin_core::ffi {

class FfiClient : public SharedObject {
 public:
  FfiClient(std::string base_url, std::optional<std::string> token);

  std::string base_url() const;
  std::optional<std::string> token() const;
  // Empties the diagnostics log when a token that was set changes or goes.
  void set_token(std::optional<std::string> token);
  // The session is over: running calls end now, later ones fail at once.
  void stop_calls() const;

  // The state one call works on: its own texts, the shared agent and language.
  net::api_client::ApiClient snapshot() const;

 private:
  mutable std::mutex mutex_;
  net::api_client::ApiClient client_;
};

}  // namespace tavrin_core::ffi
