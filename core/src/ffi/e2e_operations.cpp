// The end-to-end server operations of the facade: key directory and relay.
// The server only relays; private keys stay in the application's pickles.
#include <cstdint>
#include <string>
#include <utility>

#include "api/e2e_inbox.hpp"
#include "api/e2e_keys.hpp"
#include "api/e2e_relay.hpp"
#include "ffi/server_call.hpp"
#include "xbind/core_operations.hpp"

namespace tavrin_core::ffi {
namespace {

using net::api_client::ApiClient;
namespace wire = api::responses;

// Takes the keys by value and moves their texts into the upload in the same order. An empty list
// gives an empty upload. Publishing and refilling both go through here.
std::vector<models::E2eOtkPayload> upload_of(std::vector<FfiE2eOtk> otks) {
  std::vector<models::E2eOtkPayload> upload;
  upload.reserve(otks.size());
  for (auto& otk : otks) upload.push_back({std::move(otk.key_id), std::move(otk.public_key)});
  return upload;
}

// A named function rather than a lambda because publishing and refilling get the same kind of
// answer and must report it alike.
FfiE2ePublishKeysResponse published(wire::E2ePublishKeysResponse answer) {
  return {answer.account_id, answer.otks_stored, answer.otks_remaining};
}

// A type outside 0..255 arrives as 255, which no Olm message has, so reading
// it fails; a cast would make 256 a pre-key message (0).
std::uint8_t message_type_of(std::int64_t wire_type) {
  // std::in_range compares the number before any conversion: 1 passes and stays 1, while -1 and
  // 300 fail and go to the fallback. A plain cast would have turned 300 into 44, which looks like
  // a real value.
  if (std::in_range<std::uint8_t>(wire_type)) return static_cast<std::uint8_t>(wire_type);
  return 255;
}

// Used by both inbox fetches, so the range rule for message types holds on either path. The order
// of the messages is kept.
std::vector<FfiE2eInboxMessage> inbox_records(std::vector<wire::E2eInboxMessage> inbox) {
  std::vector<FfiE2eInboxMessage> messages;
  messages.reserve(inbox.size());
  for (auto& message : inbox) {
    // The record is filled by position, so this list must follow the order of its fields. Two
    // neighbouring ids, or two neighbouring texts, could be swapped without an error from the
    // compiler.
    messages.push_back({message.id, message.sender_account_id, message.sender_user_id,
                        std::move(message.sender_identity_curve25519),
                        message_type_of(message.message_type), std::move(message.ciphertext),
                        std::move(message.created_at)});
  }
  return messages;
}

}  // namespace

Result<FfiE2eAccountStatusResponse, FfiApiError> fficlient::e2e_account_status(FfiClient& self) {
  // As in the calls below, the first function makes the request with the client and the second
  // turns its parsed answer into the record for the application.
  return server_call(
      self, [](const ApiClient& client) { return api::e2e_account_status(client); },
      [](wire::E2eAccountStatusResponse status) {
        return FfiE2eAccountStatusResponse{status.has_account, status.account_id,
                                           status.otks_remaining};
      });
}

Result<FfiE2ePublishKeysResponse, FfiApiError> fficlient::e2e_publish_keys(
    FfiClient& self, std::string identity_key_ed25519, std::string identity_key_curve25519,
    std::vector<FfiE2eOtk> otks) {
  return server_call(
      self,
      [&](const ApiClient& client) {
        // The keys are moved out of the captured parameter, so this function can build the full
        // upload only once; afterwards `otks` is empty.
        return api::e2e_publish_keys(client, identity_key_ed25519, identity_key_curve25519,
                                     upload_of(std::move(otks)));
      },
      published);
}

Result<std::vector<FfiE2eDeviceIdentity>, FfiApiError> fficlient::e2e_get_identity(
    FfiClient& self, std::int64_t user_id) {
  return server_call(
      self, [&](const ApiClient& client) { return api::e2e_get_identity(client, user_id); },
      [](wire::E2eGetIdentityResponse answer) {
        // The answer's wrapper is dropped and only its accounts are returned, one record per
        // account. An answer without accounts is a success with an empty list, not an error.
        std::vector<FfiE2eDeviceIdentity> devices;
        devices.reserve(answer.accounts.size());
        for (auto& device : answer.accounts) {
          devices.push_back({device.account_id, std::move(device.identity_key_ed25519),
                             std::move(device.identity_key_curve25519)});
        }
        return devices;
      });
}

Result<FfiE2eClaim, FfiApiError> fficlient::e2e_claim_prekey(
    FfiClient& self, std::int64_t target_user_id, std::vector<std::int64_t> skip_account_ids) {
  return server_call(
      self,
      [&](const ApiClient& client) {
        return api::e2e_claim_prekey(client, target_user_id, skip_account_ids);
      },
      [](wire::E2eClaimPrekeyResponse claim) {
        // The account ids are moved in at once and the bundles start empty, to be filled in the
        // loop. Taking the ids first is harmless because the bundles are a separate member of the
        // answer.
        FfiE2eClaim records{{}, std::move(claim.account_ids)};
        records.bundles.reserve(claim.bundles.size());
        for (auto& bundle : claim.bundles) {
          records.bundles.push_back({bundle.account_id, std::move(bundle.identity_key_ed25519),
                                     std::move(bundle.identity_key_curve25519),
                                     std::move(bundle.otk_key_id),
                                     std::move(bundle.otk_public_key)});
        }
        return records;
      });
}

Result<std::int64_t, FfiApiError> fficlient::e2e_send(FfiClient& self,
                                                      std::int64_t recipient_account_id,
                                                      std::uint8_t message_type,
                                                      std::string ciphertext_b64) {
  // The type is already an 8-bit number here, so sending needs no range check like the one for
  // types read from the inbox. The number in the answer is passed on as it is.
  return server_call(
      self,
      [&](const ApiClient& client) {
        return api::e2e_send(client, recipient_account_id, message_type, ciphertext_b64);
      },
      as_is);
}

Result<std::vector<FfiE2eInboxMessage>, FfiApiError> fficlient::e2e_messages(FfiClient& self) {
  return server_call(
      self, [](const ApiClient& client) { return api::e2e_messages(client); },
      [](std::vector<wire::E2eInboxMessage> inbox) { return inbox_records(std::move(inbox)); });
}

Result<FfiE2eInboxPass, FfiApiError> fficlient::e2e_messages_from(
    FfiClient& self, std::int64_t sender_user_id, std::uint32_t max_messages,
    std::uint32_t max_ciphertext_bytes) {
  // Built before the request and captured by reference; it stays alive because server_call returns
  // the finished result before this function ends.
  const api::InboxSelection selection{sender_user_id, max_messages, max_ciphertext_bytes};
  return server_call(
      self, [&](const ApiClient& client) { return api::e2e_messages_from(client, selection); },
      [](api::InboxPass pass) {
        // The messages pass through the same conversion as the full inbox. The other three values
        // come straight from the pass, so the caller still sees them when no message was selected.
        return FfiE2eInboxPass{pass.waiting, inbox_records(std::move(pass.messages)),
                               std::move(pass.too_long), pass.sender_has_more};
      });
}

Result<std::int64_t, FfiApiError> fficlient::e2e_ack(FfiClient& self,
                                                     std::vector<std::int64_t> message_ids) {
  // Neither inbox fetch above calls this itself; in this layer acknowledging is a separate step
  // that the application takes with the ids it chooses.
  return server_call(
      self, [&](const ApiClient& client) { return api::e2e_ack(client, message_ids); }, as_is);
}

Result<FfiE2ePublishKeysResponse, FfiApiError> fficlient::e2e_refill_otks(
    FfiClient& self, std::vector<FfiE2eOtk> otks) {
  return server_call(
      self,
      [&](const ApiClient& client) {
        // Sends one-time keys without the identity keys that publishing needs. As there, the
        // captured list is emptied by the move, so the request can be built only once.
        return api::e2e_refill_otks(client, upload_of(std::move(otks)));
      },
      published);
}

Result<FfiE2eEnsureResult, FfiApiError> fficlient::e2e_ensure_published(
    FfiClient& self, std::string account_pickle, std::span<const std::uint8_t> pickle_key) {
  return server_call(
      self,
      [&](const ApiClient& client) {
        return api::e2e_ensure_published(client, account_pickle, pickle_key);
      },
      [](api::E2eEnsureResult ensured) {
        // The second field is fixed to true and not read from the answer. A failed call yields an
        // FfiApiError and no record at all.
        return FfiE2eEnsureResult{ensured.republished, true, ensured.account_id,
                                  ensured.otks_remaining};
      });
}

Result<bool, FfiApiError> fficlient::e2e_zustand_gehoert_mir(
    FfiClient& self, std::string account_pickle, std::span<const std::uint8_t> pickle_key,
    std::int64_t eigene_user_id) {
  // The bool is separate from the error side of the result, so a caller has to check for an error
  // before it reads false as the answer.
  return server_call(
      self,
      [&](const ApiClient& client) {
        return api::e2e_zustand_gehoert_mir(client, account_pickle, pickle_key, eigene_user_id);
      },
      as_is);
}

}  // namespace tavrin_core::ffi
