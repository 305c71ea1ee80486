/*
 * Builds accounts and sessions for the end-to-end tests and converts between text, raw Olm bytes
 * and wire messages. Accounts and sessions exist only as pickles: an operation takes a pickle with
 * its key and returns a new pickle, which has to replace the old one before the next step. Device
 * does this once for an account while it is built, Endpoint does it for a session on each
 * successful send or receive.
 */
#pragma once
// Shared helpers of the end-to-end test suites.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base64.hpp"
#include "e2e/e2e.hpp"

namespace e2e_test {

using Bytes = std::vector<std::uint8_t>;

// Two of our sessions that have each decrypted a message from the other, so
// both send normal messages.
struct RepliedPair {
  // One key for both sides: it opens either pickle.
  Bytes key;
  std::string alice_pickle;
  std::string bob_pickle;
};

// Runs a full exchange: Alice opens with `text`, Bob accepts and answers with the same text, and
// Alice decrypts the answer. The pickles returned are those after the last step of each side,
// Bob's from his encrypt and Alice's from her decrypt.
inline RepliedPair replied_pair(Bytes key, const Bytes& text) {
  using namespace tavrin_core::e2e;
  auto alice = create_account(key).value();
  auto bob = create_account(key).value();
  auto otks = generate_one_time_keys(bob.account_pickle, key, 1).value();
  auto outbound = start_outbound_session(alice.account_pickle, key, bob.identity_keys.curve25519,
                                         otks.otks[0].public_key, text)
                      .value();
  auto inbound = accept_inbound_session(otks.account_pickle, key, alice.identity_keys.curve25519,
                                        outbound.message)
                     .value();
  auto reply = session_encrypt(inbound.session_pickle, key, text).value();
  auto alice_pickle = session_decrypt(outbound.session_pickle, key, reply.message)->session_pickle;
  return {std::move(key), std::move(alice_pickle), std::move(reply.session_pickle)};
}

inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }
inline std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// 32 consecutive byte values from the seed on: 7 gives 7 to 38. The cast wraps at 256, so 250
// gives 250 to 255 and then 0 to 25.
inline Bytes pickle_key(std::uint8_t seed = 7) {
  Bytes key(32);
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(seed + i);
  return key;
}

// The raw Olm bytes of a wire message.
inline Bytes raw_of(const tavrin_core::e2e::WireMessage& message) {
  return tavrin_core::base64::decode(message.ciphertext, tavrin_core::base64::Form::StandardPadded)
      .value();
}

// Inverse of raw_of, so a test can decode a message, change bytes and wrap it again. The type is
// not derived from the bytes; the caller has to pass the fitting one.
inline tavrin_core::e2e::WireMessage wire_of(std::uint8_t type, const Bytes& raw) {
  return {type, tavrin_core::base64::encode(raw, tavrin_core::base64::Form::StandardPadded)};
}

// The embedded normal message of a wire message of either type.
inline tavrin_core::e2e::NormalMessage inner_of(const tavrin_core::e2e::WireMessage& message) {
  auto olm = tavrin_core::e2e::wire_to_olm(message).value();
  if (auto* prekey = std::get_if<tavrin_core::e2e::PreKeyMessage>(&olm.content))
    return prekey->message;
  return std::get<tavrin_core::e2e::NormalMessage>(olm.content);
}

// One device: an account with published one-time keys.
struct Device {
  Bytes key = pickle_key();
  std::string account;
  tavrin_core::e2e::E2eIdentityKeys identity;
  std::vector<tavrin_core::e2e::E2eOtk> otks;

  // The order matters: the keys are generated into the new account's pickle, and that result is
  // then marked as published. `account` therefore holds the private halves of `otks`.
  explicit Device(std::uint32_t one_time_keys = 5, std::uint8_t key_seed = 7)
      : key(pickle_key(key_seed)) {
    auto init = tavrin_core::e2e::create_account(key).value();
    identity = init.identity_keys;
    auto generated =
        tavrin_core::e2e::generate_one_time_keys(init.account_pickle, key, one_time_keys).value();
    otks = generated.otks;
    account = tavrin_core::e2e::mark_otks_published(generated.account_pickle, key).value();
  }
};

// One side of a session kept as its pickle, as the application keeps it.
struct Endpoint {
  Bytes key;
  std::string session;

  tavrin_core::e2e::WireMessage send(std::string_view text) {
    auto result = tavrin_core::e2e::session_encrypt(session, key, bytes_of(text)).value();
    // Without storing the new pickle, the next send would start again from the same ratchet state.
    session = result.session_pickle;
    return result.message;
  }
  tavrin_core::Result<std::string, tavrin_core::e2e::E2eError> receive(
      const tavrin_core::e2e::WireMessage& message) {
    auto result = tavrin_core::e2e::session_decrypt(session, key, message);
    // Returns before the pickle is replaced, so a refused message leaves the session as it was and
    // an intact one can still follow.
    if (!result) return tavrin_core::fail(result.error());
    session = result->session_pickle;
    return text_of(result->plaintext);
  }
};

}  // namespace e2e_test
