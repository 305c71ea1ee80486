/*
 * Declares the text-level calls over Account and Session: pickles go in and out as strings, and
 * failures come back as an E2eError inside a Result. One side makes an account and generates
 * one-time keys; the other passes one of those public keys to start_outbound_session, and the
 * message it gets back goes to accept_inbound_session on the first side. From then on both sides
 * use session_encrypt and session_decrypt, passing the session pickle from the latest call into
 * the next one.
 */
#pragma once
// The stateless end-to-end operations: every call restores an account or
// session from its pickle, takes one step and returns the changed pickles.
// A failed call returns no pickle, so the caller's stored state stays valid.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/e2e_error.hpp"
#include "e2e/olm_account.hpp"
#include "e2e/olm_message.hpp"
#include "e2e/olm_session.hpp"
#include "e2e/safety_number.hpp"
#include "result.hpp"

namespace tavrin_core::e2e {

using KeyBytes = std::span<const std::uint8_t>;

struct E2eIdentityKeys {
  std::string ed25519;
  std::string curve25519;
  friend bool operator==(const E2eIdentityKeys&, const E2eIdentityKeys&) = default;
};

struct E2eOtk {
  std::string key_id;
  std::string public_key;
  friend bool operator==(const E2eOtk&, const E2eOtk&) = default;
};

// An Olm message as it travels: 0 pre-key, 1 normal; bytes in padded base64.
struct WireMessage {
  // The numbers match MessageType, where PreKey is 0 and Normal is 1.
  std::uint8_t message_type = 0;
  std::string ciphertext;
  friend bool operator==(const WireMessage&, const WireMessage&) = default;
};

struct E2eAccountInit {
  std::string account_pickle;
  E2eIdentityKeys identity_keys;
};
// The new pickle holds the private halves of the listed keys, so it must be stored before the
// public halves are handed out.
struct E2eGeneratedOtks {
  std::string account_pickle;
  std::vector<E2eOtk> otks;
};
struct E2eSessionEstablished {
  std::string session_pickle;
  WireMessage message;
};
// Accepting yields a changed account as well as a new session, so both pickles have to be stored.
struct E2eAcceptedInbound {
  std::string account_pickle;
  std::string session_pickle;
  std::vector<std::uint8_t> plaintext;
};
struct E2eRoundtrip {
  std::string session_pickle;
  WireMessage message;
};
struct E2eDecrypted {
  std::string session_pickle;
  std::vector<std::uint8_t> plaintext;
};

Result<E2eAccountInit, E2eError> create_account(KeyBytes pickle_key);
Result<E2eGeneratedOtks, E2eError> generate_one_time_keys(std::string_view account_pickle,
                                                          KeyBytes pickle_key, std::uint32_t count);
// Account::mark_one_time_keys_published flags every key it holds, so call this after the upload
// and before generating more keys.
Result<std::string, E2eError> mark_otks_published(std::string_view account_pickle,
                                                  KeyBytes pickle_key);
// Returns no pickle because reading the identity keys leaves the account as it was.
Result<E2eIdentityKeys, E2eError> account_identity_keys(std::string_view account_pickle,
                                                        KeyBytes pickle_key);
Result<E2eSessionEstablished, E2eError> start_outbound_session(
    std::string_view account_pickle, KeyBytes pickle_key, std::string_view peer_identity_key,
    std::string_view peer_otk, std::span<const std::uint8_t> plaintext);
Result<E2eAcceptedInbound, E2eError> accept_inbound_session(std::string_view account_pickle,
                                                            KeyBytes pickle_key,
                                                            std::string_view peer_identity_key,
                                                            const WireMessage& prekey_message);
Result<E2eRoundtrip, E2eError> session_encrypt(std::string_view session_pickle, KeyBytes pickle_key,
                                               std::span<const std::uint8_t> plaintext);
Result<E2eDecrypted, E2eError> session_decrypt(std::string_view session_pickle, KeyBytes pickle_key,
                                               const WireMessage& message);

Result<Account, E2eError> unpickle_account(std::string_view pickle, KeyBytes pickle_key);
Result<Session, E2eError> unpickle_session(std::string_view pickle, KeyBytes pickle_key);
std::string pickle_session(const Session& session, PickleKey pickle_key);

WireMessage olm_to_wire(const OlmMessage& message);
// Can fail, unlike olm_to_wire, because the text comes from a peer and may not decode to a
// message.
Result<OlmMessage, E2eError> wire_to_olm(const WireMessage& message);

}  // namespace tavrin_core::e2e
