// The key directory's actions. Arguments go out exactly as given.
#include "api/e2e_keys.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "e2e/e2e.hpp"

namespace tavrin_core::api {

namespace {

using responses::E2eAccountStatusResponse;
using responses::E2eGetIdentityResponse;
using responses::E2ePublishKeysResponse;

// Shared by e2e_get_identity and the ownership check, so that both ask the same action.
constexpr std::string_view kGetIdentity = "e2e_get_identity";

// Query parameters are text, hence the conversion of the id.
QueryPair user_pair(std::int64_t user_id) { return {"user_id", std::to_string(user_id)}; }

}  // namespace

ApiResult<E2eAccountStatusResponse> e2e_account_status(const ApiClient& client) {
  return client.get<E2eAccountStatusResponse>("e2e_account_status", {});
}

// Sends both identity keys together with the one-time keys. The list may be empty:
// e2e_ensure_published publishes the identity alone that way.
ApiResult<E2ePublishKeysResponse> e2e_publish_keys(const ApiClient& client,
                                                   std::string_view identity_key_ed25519,
                                                   std::string_view identity_key_curve25519,
                                                   const std::vector<models::E2eOtkPayload>& otks) {
  const Json request = {{"identity_key_ed25519", identity_key_ed25519},
                        {"identity_key_curve25519", identity_key_curve25519},
                        {"otks", models::to_json(otks)}};
  return client.post<E2ePublishKeysResponse>("e2e_publish_keys", request);
}

// Sends one-time keys without the identity keys, and reads the same kind of answer as
// e2e_publish_keys.
ApiResult<E2ePublishKeysResponse> e2e_refill_otks(const ApiClient& client,
                                                  const std::vector<models::E2eOtkPayload>& otks) {
  return client.post<E2ePublishKeysResponse>("e2e_refill_otks", {{"otks", models::to_json(otks)}});
}

ApiResult<responses::E2eClaimPrekeyResponse> e2e_claim_prekey(
    const ApiClient& client, std::int64_t target_user_id,
    const std::vector<std::int64_t>& skip_account_ids) {
  Json request = {{"target_user_id", target_user_id}};
  // The key is present only when there is something to skip: an empty list sends target_user_id
  // alone, {7, 9} adds skip_account_ids [7, 9].
  if (!skip_account_ids.empty()) request["skip_account_ids"] = skip_account_ids;
  return client.post<responses::E2eClaimPrekeyResponse>("e2e_claim_prekey", request);
}

ApiResult<E2eGetIdentityResponse> e2e_get_identity(const ApiClient& client, std::int64_t user_id) {
  return client.get<E2eGetIdentityResponse>(kGetIdentity, {user_pair(user_id)});
}

// Asks the server first and publishes only when it reports no account. The steps depend on each
// other: status, then the keys out of the pickle, then the publication. The first failure ends the
// call with its error.
ApiResult<E2eEnsureResult> e2e_ensure_published(const ApiClient& client,
                                                std::string_view account_pickle,
                                                std::span<const std::uint8_t> pickle_key) {
  auto status = e2e_account_status(client);
  if (!status) return fail(std::move(status).error());
  // An existing account ends the call here: the pickle is not opened, and nothing is compared with
  // the keys the server holds.
  if (status->has_account) {
    return E2eEnsureResult{.republished = false,
                           .account_id = status->account_id,
                           .otks_remaining = status->otks_remaining};
  }
  // The public identity keys are read from the local pickle, so the account published is the one
  // this device already has. An unreadable pickle becomes a Decoding error before anything is
  // published.
  auto keys = e2e::account_identity_keys(account_pickle, pickle_key);
  if (!keys) {
    return fail(ApiError{
        net::api_client::Decoding{"e2e-Pickle nicht lesbar: " + keys.error().display_text()}});
  }
  // The empty list publishes the identity without one-time keys; supplying them is left to the
  // caller, who can go by `republished` and `otks_remaining`.
  auto published = e2e_publish_keys(client, keys->ed25519, keys->curve25519, {});
  if (!published) return fail(std::move(published).error());
  return E2eEnsureResult{.republished = true,
                         .account_id = published->account_id,
                         .otks_remaining = published->otks_remaining};
}

// Tells whether the identity key in the local pickle is listed for the given user. An unreadable
// pickle answers false without asking the server.
ApiResult<bool> e2e_zustand_gehoert_mir(const ApiClient& client, std::string_view account_pickle,
                                        std::span<const std::uint8_t> pickle_key,
                                        std::int64_t eigene_user_id) {
  auto keys = e2e::account_identity_keys(account_pickle, pickle_key);
  if (!keys) return false;
  const std::string& own_key = keys->curve25519;
  // The own key goes along with the user id, so the server can judge this very key; the account
  // list in the answer serves when it gives no verdict.
  auto answer = client.get<E2eGetIdentityResponse>(
      kGetIdentity, {user_pair(eigene_user_id), {"identity_key_curve25519", own_key}});
  // A failed request is an error, not false: a caller must be able to tell "not ours" from "could
  // not be asked".
  if (!answer) return fail(std::move(answer).error());
  // The server's verdict wins over what the list shows.
  if (answer->ownership) return answer->ownership->owned;
  // Byte for byte: another text form of the same key is not ours.
  return !own_key.empty() &&
         std::any_of(answer->accounts.begin(), answer->accounts.end(),
                     [&](const auto& device) { return device.identity_key_curve25519 == own_key; });
}

}  // namespace tavrin_core::api
