/*
 * Value types for the federation state of a server and for identities, read through Record
 * specializations. One identity record serves both a user's own identity answers and the directory
 * lookup, so a change to it affects both. In each of those answers the identity is optional and
 * sits beside a separate flag, and the parser does not check that the two agree.
 */
#pragma once
// The answers about the federation itself: the server's federation state, a
// user's identity and a directory lookup. Keys, names and fingerprint words
// are passed on as the server sends them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/flex.hpp"
#include "json/record.hpp"

namespace tavrin_core::api::responses {

// Data of "fed_status".
struct FederationStatus {
  std::optional<std::string> role;
  // Absence reads as false, so a server that does not report the flag looks the same as one with
  // federation turned off.
  bool federation_enabled = false;
  bool is_directory = false;
  std::optional<std::string> server_host;
  std::optional<std::string> server_public_key;
  std::optional<std::vector<std::string>> fingerprint_words;
  friend bool operator==(const FederationStatus&, const FederationStatus&) = default;
};

struct FederationIdentity {
  std::int64_t id = 0;
  // Not optional, so a missing key is an empty string; the signing key below keeps absence visible
  // as nullopt.
  std::string public_key;
  std::optional<std::string> signing_public_key;
  std::optional<std::string> display_name;
  std::optional<std::string> status;
  // Test for presence instead of comparing with 0, since an engaged 0 is a different state from
  // nullopt.
  std::optional<std::int64_t> home_server_id;  // none: an identity of this server
  std::optional<std::vector<std::string>> fingerprint_words;
  std::optional<std::string> created_at;
  friend bool operator==(const FederationIdentity&, const FederationIdentity&) = default;
};

// Data of "fed_identity_register", "fed_identity_rotate" and "fed_identity_me".
struct FederationIdentityResponse {
  std::optional<FederationIdentity> identity;
  // Kept apart from identity, with three states. nullopt means the server did not say, so it must
  // not be read as "no identity".
  std::optional<bool> has_identity;
  friend bool operator==(const FederationIdentityResponse&,
                         const FederationIdentityResponse&) = default;
};

// Data of "fed_directory_lookup".
struct FederationDirectoryResponse {
  std::optional<FederationIdentity> result;
  // Defaults to false even when result holds an identity, so check both before using the result.
  bool found = false;
  friend bool operator==(const FederationDirectoryResponse&,
                         const FederationDirectoryResponse&) = default;
};

}  // namespace tavrin_core::api::responses

namespace tavrin_core::json {

// Array forms: a plain optional field is required there, so the trailing
// plain optionals fix the element counts (6, 8, and 1 or 2).

template <>
struct Record<api::responses::FederationStatus> {
  using R = api::responses::FederationStatus;
  static constexpr std::string_view name = "FederationStatus";
  // role comes first and is a plain optional, so the array form must give it a place, if only as
  // null, for the flags behind it to be read correctly.
  static constexpr auto fields = std::make_tuple(
      field("role", &R::role),
      field("federation_enabled", &R::federation_enabled, de_flexible_bool).or_default(),
      field("is_directory", &R::is_directory, de_flexible_bool).or_default(),
      field("server_host", &R::server_host), field("server_public_key", &R::server_public_key),
      field("fingerprint_words", &R::fingerprint_words));
};

template <>
struct Record<api::responses::FederationIdentity> {
  using R = api::responses::FederationIdentity;
  static constexpr std::string_view name = "FederationIdentity";
  // The id may arrive as "id" or "identity_id". In the array form home_server_id still needs its
  // place despite or_default, because two plain optionals follow it.
  static constexpr auto fields = std::make_tuple(
      field("id", &R::id, de_flexible_i64).alias("identity_id").or_default(),
      field("public_key", &R::public_key).or_default(),
      field("signing_public_key", &R::signing_public_key), field("display_name", &R::display_name),
      field("status", &R::status),
      field("home_server_id", &R::home_server_id, de_flexible_i64_opt).or_default(),
      field("fingerprint_words", &R::fingerprint_words), field("created_at", &R::created_at));
};

template <>
struct Record<api::responses::FederationIdentityResponse> {
  using R = api::responses::FederationIdentityResponse;
  static constexpr std::string_view name = "FederationIdentityResponse";
  // The array form may be [null], which gives no identity and a nullopt flag; an empty array fails
  // because identity needs its place.
  static constexpr auto fields =
      std::make_tuple(field("identity", &R::identity),
                      field("has_identity", &R::has_identity, de_flexible_bool_opt).or_default());
};

template <>
struct Record<api::responses::FederationDirectoryResponse> {
  using R = api::responses::FederationDirectoryResponse;
  static constexpr std::string_view name = "FederationDirectoryResponse";
  // As an object, {} means no result and found false. As an array, the result must be there, but
  // found may be left off and is then false.
  static constexpr auto fields = std::make_tuple(
      field("result", &R::result), field("found", &R::found, de_flexible_bool).or_default());
};

}  // namespace tavrin_core::json
