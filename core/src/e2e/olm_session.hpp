#pragma once
// An Olm session between two devices: the triple Diffie-Hellman handshake
// that starts it and the ratchet that carries it on.
#include <optional>
#include <string>
#include <string_view>

#include "e2e/olm_account.hpp"
#include "e2e/olm_message.hpp"
#include "e2e/pickle.hpp"
#include "e2e/ratchet.hpp"

namespace tavrin_core::e2e {

// The keys that identify a session on both sides: the initiator's identity and
// base keys and the responder's one-time key.
struct SessionKeys {
  PublicKey identity_key{};
  PublicKey base_key{};
  PublicKey one_time_key{};
  friend bool operator==(const SessionKeys&, const SessionKeys&) = default;
};

class Session {
 public:
  // Both peer keys must be usable (is_usable_public_key).
  static Session outbound(const Account& account, const PublicKey& their_identity_key,
                          const PublicKey& their_one_time_key, SessionVersion version);

  struct Inbound;
  // Opens the session, decrypts the message and removes the used one-time key
  // from the account; on failure the account is unchanged.
  static Result<Inbound, std::string> inbound(Account& account, const PublicKey& their_identity_key,
                                              const PreKeyMessage& message);

  // A pre-key message until the session has decrypted something from its peer.
  OlmMessage encrypt(ByteView plaintext);
  // On failure the session is unchanged.
  RatchetResult decrypt(const OlmMessage& message);

  bool has_received_message() const { return received_message_; }
  SessionVersion version() const { return ratchet_.version(); }
  const SessionKeys& keys() const { return keys_; }

  std::string pickle(PickleKey key) const;
  static std::optional<Session> unpickle(std::string_view text, PickleKey key);

 private:
  Session(SessionKeys keys, bool received_message, Ratchet ratchet)
      : keys_(keys), received_message_(received_message), ratchet_(std::move(ratchet)) {}

  SessionKeys keys_;
  bool received_message_ = false;
  Ratchet ratchet_;
};

struct Session::Inbound {
  Session session;
  crypto::SecretBytes plaintext;
};

}  // namespace tavrin_core::e2e
