/*
 * Value types for the key directory's answers, with Record specializations that map JSON keys to
 * members. Two answers nest further records: a claim carries a list of bundles, and an identity
 * query carries a list of devices plus an optional ownership verdict. Nearly everything here
 * defaults when absent, so a successful parse does not prove that a key or id was sent. Code that
 * goes on to use the keys must first check for empty texts and lists.
 */
#pragma once
// The answers of the key directory: account status, published keys, claimed
// pre-key bundles and the device identities of a user. Key texts are kept as
// the server sends them; the Olm layer checks them when it uses them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/flex.hpp"
#include "json/record.hpp"

namespace tavrin_core::api::responses {

// Data of "e2e_account_status".
struct E2eAccountStatusResponse {
  bool has_account = false;
  // A missing key also leaves 0 here, so the number alone does not show whether an account exists;
  // has_account is the explicit flag.
  std::int64_t account_id = 0;
  std::int64_t otks_remaining = 0;
  friend bool operator==(const E2eAccountStatusResponse&,
                         const E2eAccountStatusResponse&) = default;
};

// Data of "e2e_publish_keys" and "e2e_refill_otks".
struct E2ePublishKeysResponse {
  std::int64_t account_id = 0;
  // Stored and remaining are separate reports of the server. Neither is derived from the other,
  // and a missing one reads as 0.
  std::int64_t otks_stored = 0;
  std::int64_t otks_remaining = 0;
  friend bool operator==(const E2ePublishKeysResponse&, const E2ePublishKeysResponse&) = default;
};

// One device's identity keys and the one-time key claimed from it.
struct E2eBundle {
  // The id and the four texts default independently. Parsing does not check that they come
  // together, so a bundle may hold identity keys while its one-time key fields are empty.
  std::int64_t account_id = 0;
  std::string identity_key_ed25519;
  std::string identity_key_curve25519;
  std::string otk_key_id;
  std::string otk_public_key;
  friend bool operator==(const E2eBundle&, const E2eBundle&) = default;
};

// Data of "e2e_claim_prekey".
struct E2eClaimPrekeyResponse {
  std::vector<E2eBundle> bundles;
  // Nothing ties an entry here to the bundle at the same index, nor are the two lengths compared.
  // Use the account_id inside a bundle to tell whose it is.
  std::vector<std::int64_t> account_ids;  // strict integers, unlike the ids inside bundles
  friend bool operator==(const E2eClaimPrekeyResponse&, const E2eClaimPrekeyResponse&) = default;
};

// Same identity fields as E2eBundle but without a one-time key, so reading this record gives no
// claimed key to start a session with.
struct E2eDeviceIdentity {
  std::int64_t account_id = 0;
  std::string identity_key_ed25519;
  std::string identity_key_curve25519;
  friend bool operator==(const E2eDeviceIdentity&, const E2eDeviceIdentity&) = default;
};

// Whether the Curve25519 key named in the request is registered for the user.
struct E2eOwnership {
  // Also false when the key is missing inside an ownership object, so a gap reads as "not owned".
  bool owned = false;
  friend bool operator==(const E2eOwnership&, const E2eOwnership&) = default;
};

// Data of "e2e_get_identity".
struct E2eGetIdentityResponse {
  std::vector<E2eDeviceIdentity> accounts;
  // nullopt means the answer held no verdict, which differs from a verdict of false. {"accounts":
  // []} gives nullopt, while {"accounts": [], "ownership": {}} gives an engaged value with owned
  // false.
  std::optional<E2eOwnership> ownership;
  friend bool operator==(const E2eGetIdentityResponse&, const E2eGetIdentityResponse&) = default;
};

}  // namespace tavrin_core::api::responses

namespace tavrin_core::json {

template <>
struct Record<api::responses::E2eAccountStatusResponse> {
  using R = api::responses::E2eAccountStatusResponse;
  static constexpr std::string_view name = "E2eAccountStatusResponse";
  // An empty object parses as no account with both numbers 0.
  static constexpr auto fields =
      std::make_tuple(field("has_account", &R::has_account, de_flexible_bool).or_default(),
                      field("account_id", &R::account_id, de_flexible_i64).or_default(),
                      field("otks_remaining", &R::otks_remaining, de_flexible_i64).or_default());
};

template <>
struct Record<api::responses::E2ePublishKeysResponse> {
  using R = api::responses::E2ePublishKeysResponse;
  static constexpr std::string_view name = "E2ePublishKeysResponse";
  static constexpr auto fields =
      std::make_tuple(field("account_id", &R::account_id, de_flexible_i64).or_default(),
                      field("otks_stored", &R::otks_stored, de_flexible_i64).or_default(),
                      field("otks_remaining", &R::otks_remaining, de_flexible_i64).or_default());
};

template <>
struct Record<api::responses::E2eBundle> {
  using R = api::responses::E2eBundle;
  static constexpr std::string_view name = "E2eBundle";
  // Keys are matched by these literals, not by the member names; renaming a member leaves the wire
  // format alone, while changing a literal breaks it.
  static constexpr auto fields =
      std::make_tuple(field("account_id", &R::account_id, de_flexible_i64).or_default(),
                      field("identity_key_ed25519", &R::identity_key_ed25519).or_default(),
                      field("identity_key_curve25519", &R::identity_key_curve25519).or_default(),
                      field("otk_key_id", &R::otk_key_id).or_default(),
                      field("otk_public_key", &R::otk_public_key).or_default());
};

template <>
struct Record<api::responses::E2eClaimPrekeyResponse> {
  using R = api::responses::E2eClaimPrekeyResponse;
  static constexpr std::string_view name = "E2eClaimPrekeyResponse";
  // An answer without bundles parses as a valid but empty claim, so the caller has to test for
  // emptiness before encrypting to anyone.
  static constexpr auto fields =
      std::make_tuple(field("bundles", &R::bundles).or_default(),
                      field("account_ids", &R::account_ids).or_default());
};

template <>
struct Record<api::responses::E2eDeviceIdentity> {
  using R = api::responses::E2eDeviceIdentity;
  static constexpr std::string_view name = "E2eDeviceIdentity";
  static constexpr auto fields =
      std::make_tuple(field("account_id", &R::account_id, de_flexible_i64).or_default(),
                      field("identity_key_ed25519", &R::identity_key_ed25519).or_default(),
                      field("identity_key_curve25519", &R::identity_key_curve25519).or_default());
};

template <>
struct Record<api::responses::E2eOwnership> {
  using R = api::responses::E2eOwnership;
  static constexpr std::string_view name = "E2eOwnership";
  // Read without de_flexible_bool, unlike has_account in the status answer, so the two flags do
  // not go through the same conversion.
  static constexpr auto fields = std::make_tuple(field("owned", &R::owned).or_default());
};

template <>
struct Record<api::responses::E2eGetIdentityResponse> {
  using R = api::responses::E2eGetIdentityResponse;
  static constexpr std::string_view name = "E2eGetIdentityResponse";
  // The member is already optional; or_default additionally lets the array form end after
  // accounts.
  static constexpr auto fields = std::make_tuple(field("accounts", &R::accounts).or_default(),
                                                 field("ownership", &R::ownership).or_default());
};

}  // namespace tavrin_core::json
