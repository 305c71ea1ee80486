/*
 * Holds the decoded answers of the account actions and tells the JSON layer how to fill them. The
 * plain structs come first; the Record specializations below pair each JSON key with a struct
 * member. A new member needs an entry in its Record too, or it keeps its default after decoding.
 */
#pragma once
// The answers of the account actions: the signed-in devices and the profile.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/flex.hpp"
#include "json/record.hpp"
#include "models/conversation.hpp"

namespace tavrin_core::api::responses {

// One signed-in device (one sign-in token).
struct TokenInfo {
  // Stays 0 when the answer has no id, so 0 does not name a real token.
  std::int64_t id = 0;
  std::optional<std::string> device_name;
  std::optional<std::string> platform;
  std::optional<std::string> created_at;
  std::optional<std::string> last_used_at;
  // Optional, so an answer that says nothing differs from one that says false.
  std::optional<bool> current;  // true: the token of this very request
  friend bool operator==(const TokenInfo&, const TokenInfo&) = default;
};

// Data of "auth_tokens".
struct TokensResponse {
  std::vector<TokenInfo> tokens;
  friend bool operator==(const TokensResponse&, const TokensResponse&) = default;
};

// Data of "profile_update" and "me".
struct MeResponse {
  models::UserInfo user;
  friend bool operator==(const MeResponse&, const MeResponse&) = default;
};

}  // namespace tavrin_core::api::responses

namespace tavrin_core::json {

// Specializations must sit in the namespace of the primary template, hence the switch to json
// here.
template <>
struct Record<api::responses::TokenInfo> {
  using R = api::responses::TokenInfo;
  static constexpr std::string_view name = "TokenInfo";
  // id and current name their own decoders, which accept looser forms than the plain field
  // entries.
  static constexpr auto fields =
      std::make_tuple(field("id", &R::id, de_flexible_i64).or_default(),
                      field("device_name", &R::device_name), field("platform", &R::platform),
                      field("created_at", &R::created_at), field("last_used_at", &R::last_used_at),
                      field("current", &R::current, de_flexible_bool_opt).or_default());
};

template <>
struct Record<api::responses::TokensResponse> {
  using R = api::responses::TokensResponse;
  static constexpr std::string_view name = "TokensResponse";
  // A missing list decodes to an empty one, so callers cannot tell the two apart.
  static constexpr auto fields = std::make_tuple(field("tokens", &R::tokens).or_default());
};

template <>
struct Record<api::responses::MeResponse> {
  using R = api::responses::MeResponse;
  static constexpr std::string_view name = "MeResponse";
  // Without "user" the answer still decodes, to a default UserInfo.
  static constexpr auto fields = std::make_tuple(field("user", &R::user).or_default());
};

}  // namespace tavrin_core::json
