/*
 * Value types for creating, listing, burning and accepting invites, with the Record
 * specializations that read them. Create and accept wrap one required object, so a missing wrapper
 * key fails the answer. The list and the plain "ok" answer tolerate gaps. Success flags are
 * optional booleans, so callers must separate "absent" from "false".
 */
#pragma once
// The answers of the invite actions, and the plain "ok" answer that the
// contact actions share. The invite URI is the server's: kept as it comes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/flex.hpp"
#include "json/record.hpp"

namespace tavrin_core::api::responses {

struct FederationInvite {
  std::int64_t id = 0;
  // Token and URI are independent optionals. Neither is built from the other, so a caller needs to
  // check the one it wants to use.
  std::optional<std::string> token;
  std::optional<std::string> invite_uri;
  // nullopt means that no limit was reported, which is not the same as a limit of 0. No remaining
  // number of uses is computed from max_uses and used_count here.
  std::optional<std::int64_t> max_uses;
  std::optional<std::int64_t> used_count;
  std::optional<std::string> expires_at;
  std::optional<std::string> created_at;
  // Both flags are taken from the answer and read as false when absent. is_expired is not worked
  // out from expires_at.
  bool is_burnt = false;
  bool is_expired = false;
  std::optional<std::vector<std::string>> fingerprint_words;
  friend bool operator==(const FederationInvite&, const FederationInvite&) = default;
};

// Data of "fed_invite_create".
struct FederationInviteResponse {
  FederationInvite invite;
  friend bool operator==(const FederationInviteResponse&,
                         const FederationInviteResponse&) = default;
};

// Data of "fed_invite_list".
struct FederationInvitesResponse {
  std::vector<FederationInvite> invites;
  std::optional<std::int64_t> count;
  friend bool operator==(const FederationInvitesResponse&,
                         const FederationInvitesResponse&) = default;
};

// Data of "fed_invite_burn", "fed_contact_block" and "fed_contact_unblock".
struct FederationOkResponse {
  // Three states: nullopt, false and true. Testing the optional itself only asks whether a value
  // came, so an engaged false passes "if (ok)"; compare the contained value instead.
  std::optional<bool> ok;
  friend bool operator==(const FederationOkResponse&, const FederationOkResponse&) = default;
};

// Carries the outcome one level deeper than FederationOkResponse, so an accept answer has to be
// read through result.
struct FederationAcceptResult {
  std::optional<bool> ok;
  // Not tied to ok by the parser: either may be present without the other.
  std::optional<std::string> code;
  friend bool operator==(const FederationAcceptResult&, const FederationAcceptResult&) = default;
};

// Data of "fed_invite_accept".
struct FederationAcceptResponse {
  FederationAcceptResult result;
  friend bool operator==(const FederationAcceptResponse&,
                         const FederationAcceptResponse&) = default;
};

}  // namespace tavrin_core::api::responses

namespace tavrin_core::json {

template <>
struct Record<api::responses::FederationInvite> {
  using R = api::responses::FederationInvite;
  static constexpr std::string_view name = "FederationInvite";
  // The aliases let the id arrive as "id" or "invite_id" and the token as "token" or
  // "invite_token". The array form needs all ten elements, since fingerprint_words at the end is a
  // plain optional.
  static constexpr auto fields = std::make_tuple(
      field("id", &R::id, de_flexible_i64).alias("invite_id").or_default(),
      field("token", &R::token).alias("invite_token"), field("invite_uri", &R::invite_uri),
      field("max_uses", &R::max_uses, de_flexible_i64_opt).or_default(),
      field("used_count", &R::used_count, de_flexible_i64_opt).or_default(),
      field("expires_at", &R::expires_at), field("created_at", &R::created_at),
      field("is_burnt", &R::is_burnt, de_flexible_bool).or_default(),
      field("is_expired", &R::is_expired, de_flexible_bool).or_default(),
      field("fingerprint_words", &R::fingerprint_words));
};

template <>
struct Record<api::responses::FederationInviteResponse> {
  using R = api::responses::FederationInviteResponse;
  static constexpr std::string_view name = "FederationInviteResponse";
  // Required: a create answer without "invite" fails instead of producing an invite with id 0.
  static constexpr auto fields = std::make_tuple(field("invite", &R::invite));
};

template <>
struct Record<api::responses::FederationInvitesResponse> {
  using R = api::responses::FederationInvitesResponse;
  static constexpr std::string_view name = "FederationInvitesResponse";
  // An empty object gives no invites and a nullopt count; the count is not filled in from the list
  // size.
  static constexpr auto fields =
      std::make_tuple(field("invites", &R::invites).or_default(),
                      field("count", &R::count, de_flexible_i64_opt).or_default());
};

template <>
struct Record<api::responses::FederationOkResponse> {
  using R = api::responses::FederationOkResponse;
  static constexpr std::string_view name = "FederationOkResponse";
  // An empty object parses with ok at nullopt, so parsing without an error is not yet a
  // confirmation.
  static constexpr auto fields =
      std::make_tuple(field("ok", &R::ok, de_flexible_bool_opt).or_default());
};

template <>
struct Record<api::responses::FederationAcceptResult> {
  using R = api::responses::FederationAcceptResult;
  static constexpr std::string_view name = "FederationAcceptResult";
  // As an object, both keys may be missing. As an array, [true] fails because code must have its
  // place, while [true, null] is accepted.
  static constexpr auto fields = std::make_tuple(
      field("ok", &R::ok, de_flexible_bool_opt).or_default(), field("code", &R::code));
};

template <>
struct Record<api::responses::FederationAcceptResponse> {
  using R = api::responses::FederationAcceptResponse;
  static constexpr std::string_view name = "FederationAcceptResponse";
  // The outer key is required but its content may be empty: {"result": {}} parses with ok and code
  // both nullopt, while {} fails.
  static constexpr auto fields = std::make_tuple(field("result", &R::result));
};

}  // namespace tavrin_core::json
