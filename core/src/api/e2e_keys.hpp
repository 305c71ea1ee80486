#pragma once
// The end-to-end key directory: this device's account status, publishing
// identity and one-time keys, claiming a partner's pre-key bundles and reading
// a user's device identities. Key texts go out and come back unchanged; the
// Olm layer decodes and checks them before any key is used.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "api/endpoint.hpp"
#include "api/responses/e2e_key_responses.hpp"
#include "models/e2e_otk_payload.hpp"

namespace tavrin_core::api {

// What e2e_ensure_published found or did.
struct E2eEnsureResult {
  bool republished = false;
  std::int64_t account_id = 0;
  std::int64_t otks_remaining = 0;
  friend bool operator==(const E2eEnsureResult&, const E2eEnsureResult&) = default;
};

ApiResult<responses::E2eAccountStatusResponse> e2e_account_status(const ApiClient& client);
// "otks" always goes out, the empty array included.
ApiResult<responses::E2ePublishKeysResponse> e2e_publish_keys(
    const ApiClient& client, std::string_view identity_key_ed25519,
    std::string_view identity_key_curve25519, const std::vector<models::E2eOtkPayload>& otks);
ApiResult<responses::E2ePublishKeysResponse> e2e_refill_otks(
    const ApiClient& client, const std::vector<models::E2eOtkPayload>& otks);
// One bundle per device of the target user but the skipped ones;
// "skip_account_ids" goes out only when the list is not empty.
ApiResult<responses::E2eClaimPrekeyResponse> e2e_claim_prekey(
    const ApiClient& client, std::int64_t target_user_id,
    const std::vector<std::int64_t>& skip_account_ids);
// The device accounts of a user (the server's "e2e_get_identity").
ApiResult<responses::E2eGetIdentityResponse> e2e_get_identity(const ApiClient& client,
                                                              std::int64_t user_id);
// Publishes the account's identity keys again (without one-time keys) when the
// server no longer knows it; the pickle is opened only then.
ApiResult<E2eEnsureResult> e2e_ensure_published(const ApiClient& client,
                                                std::string_view account_pickle,
                                                std::span<const std::uint8_t> pickle_key);
// Whether the device identity the server holds for `eigene_user_id` is this
// pickle's account. An unreadable pickle is false without a request.
ApiResult<bool> e2e_zustand_gehoert_mir(const ApiClient& client, std::string_view account_pickle,
                                        std::span<const std::uint8_t> pickle_key,
                                        std::int64_t eigene_user_id);

}  // namespace tavrin_core::api
