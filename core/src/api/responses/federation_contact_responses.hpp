/*
 * Describes a page of federation contacts as value types and maps them from JSON. The list answer
 * holds contact records plus a reported count. Optional members keep "not sent" apart from an
 * empty value, which matters most for the blocked state.
 */
#pragma once
// The answer of the contact list; block and unblock answer with
// FederationOkResponse (federation_invite_responses.hpp).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/flex.hpp"
#include "json/record.hpp"

namespace tavrin_core::api::responses {

struct FederationContact {
  std::int64_t contact_id = 0;
  std::int64_t peer_identity_id = 0;  // what block and unblock name
  std::optional<std::string> peer_public_key;
  std::optional<std::int64_t> peer_home_server_id;  // none: a user of this server
  std::optional<std::string> peer_display_name;
  std::optional<std::string> peer_status;
  std::optional<std::string> established_at;
  // Test has_value(), not the text: "" means blocked, while a null or missing key gives nullopt
  // and means not blocked.
  std::optional<std::string> blocked_at;  // present, even empty: blocked
  friend bool operator==(const FederationContact&, const FederationContact&) = default;
};

// Data of "fed_contacts".
struct FederationContactsResponse {
  std::vector<FederationContact> contacts;
  // The server's own number, not compared with contacts.size(); nullopt when it was not reported.
  std::optional<std::int64_t> count;
  friend bool operator==(const FederationContactsResponse&,
                         const FederationContactsResponse&) = default;
};

}  // namespace tavrin_core::api::responses

namespace tavrin_core::json {

template <>
struct Record<api::responses::FederationContact> {
  using R = api::responses::FederationContact;
  static constexpr std::string_view name = "FederationContact";
  // In the array form a contact needs all eight elements, because the last field is a plain
  // optional without or_default. The defaults of earlier fields cannot shorten it.
  static constexpr auto fields = std::make_tuple(
      field("contact_id", &R::contact_id, de_flexible_i64).or_default(),
      field("peer_identity_id", &R::peer_identity_id, de_flexible_i64).or_default(),
      field("peer_public_key", &R::peer_public_key),
      field("peer_home_server_id", &R::peer_home_server_id, de_flexible_i64_opt).or_default(),
      field("peer_display_name", &R::peer_display_name), field("peer_status", &R::peer_status),
      field("established_at", &R::established_at), field("blocked_at", &R::blocked_at));
};

template <>
struct Record<api::responses::FederationContactsResponse> {
  using R = api::responses::FederationContactsResponse;
  static constexpr std::string_view name = "FederationContactsResponse";
  static constexpr auto fields =
      std::make_tuple(field("contacts", &R::contacts).or_default(),
                      field("count", &R::count, de_flexible_i64_opt).or_default());
};

}  // namespace tavrin_core::json
