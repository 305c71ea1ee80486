#pragma once
// The error of every REST call of the core. The case order is part of the
// interface: the facade maps the cases one to one onto its exported error.
#include <optional>
#include <string>
#include <variant>

#include "lib.hpp"  // tavrin_login_client::State

namespace tavrin_core::net::api_client {

// User texts are always the catalogue's translation or a fixed German text,
// never the server's raw text.
struct Unauthorized {
  std::optional<std::string> message;
  friend bool operator==(const Unauthorized&, const Unauthorized&) = default;
};
struct TwoFactor {
  std::optional<std::string> message;
  tavrin_login_client::State state;
  friend bool operator==(const TwoFactor&, const TwoFactor&) = default;
};
struct Forbidden {
  std::optional<std::string> message;
  friend bool operator==(const Forbidden&, const Forbidden&) = default;
};
struct NotFound {
  std::optional<std::string> message;
  friend bool operator==(const NotFound&, const NotFound&) = default;
};
struct RateLimited {
  std::optional<std::string> message;
  friend bool operator==(const RateLimited&, const RateLimited&) = default;
};
struct Server {
  std::string message;
  friend bool operator==(const Server&, const Server&) = default;
};
// The exchange failed before a response arrived, or the body failed to read.
struct Network {
  std::string message;
  friend bool operator==(const Network&, const Network&) = default;
};
// An accepted body is not JSON, or its data is not the expected record.
struct Decoding {
  std::string message;
  friend bool operator==(const Decoding&, const Decoding&) = default;
};

using ApiError = std::variant<Unauthorized, TwoFactor, Forbidden, NotFound, RateLimited, Server,
                              Network, Decoding>;

// One line for logs and test failure output: the case name and its text.
std::string describe(const ApiError& error);

}  // namespace tavrin_core::net::api_client
