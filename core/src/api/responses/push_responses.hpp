#pragma once
// The push configuration: whether push delivery is on and how the live
// connection reaches the server.
#include <optional>
#include <string>

#include "json/flex.hpp"
#include "json/record.hpp"

namespace tavrin_core::api::responses {

// Data of "push_config". Only a `ws_auth` of exactly "ticket" asks for a
// ticket; anything else means the bearer token.
struct PushConfigResponse {
  bool enabled = false;
  std::optional<std::string> ws_url;
  std::optional<std::string> ws_auth;
  std::optional<std::string> ws_ticket;
  std::optional<std::string> ws_ticket_expires_at;  // the server's timestamp text, as sent
  friend bool operator==(const PushConfigResponse&, const PushConfigResponse&) = default;
};

}  // namespace tavrin_core::api::responses

namespace tavrin_core::json {

// In the array form "enabled" and "ws_url" must be there; the rest may be cut off.
template <>
struct Record<api::responses::PushConfigResponse> {
  using R = api::responses::PushConfigResponse;
  static constexpr std::string_view name = "PushConfigResponse";
  static constexpr auto fields = std::make_tuple(
      field("enabled", &R::enabled, de_flexible_bool).or_default(), field("ws_url", &R::ws_url),
      field("ws_auth", &R::ws_auth).or_default(), field("ws_ticket", &R::ws_ticket).or_default(),
      field("ws_ticket_expires_at", &R::ws_ticket_expires_at).or_default());
};

}  // namespace tavrin_core::json
