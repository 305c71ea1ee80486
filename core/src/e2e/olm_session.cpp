/*
 * Sets up and runs a two-party Olm session on top of a Ratchet. The initiator and the responder
 * each combine three X25519 results into the same handshake secret, from which their ratchets
 * start on opposite ends. After that, encrypt and decrypt hand the payload to the ratchet and
 * handle only the outer form: messages go out in the pre-key form, carrying the session keys,
 * until received_message_ is set. Pickling stores the session keys, that flag and the ratchet in a
 * fixed field order that unpickle repeats.
 */
#include "e2e/olm_session.hpp"

#include <algorithm>
#include <stdexcept>

namespace tavrin_core::e2e {
namespace {

constexpr std::uint32_t kContentVersion = 1;

// Writes one X25519 result into its 32-byte slot: part 0 fills bytes 0 to 31, part 2 bytes 64 to
// 95. The part must be below 3, as nothing here checks it.
void append_secret(HandshakeSecret& secret, std::size_t part, const SharedSecret& value) {
  std::copy_n(value.data(), kKeySize, secret.data() + part * kKeySize);
}

}  // namespace

Session Session::outbound(const Account& account, const PublicKey& their_identity_key,
                          const PublicKey& their_one_time_key, SessionVersion version) {
  Curve25519KeyPair base_key = Curve25519KeyPair::generate();
  Curve25519KeyPair ratchet_key = Curve25519KeyPair::generate();
  // The order of the three results is part of the protocol. Inbound computes the same three from
  // the opposite private keys and must append them in the same order, or the two root keys differ.
  const auto first = x25519(account.identity_key(), their_one_time_key);
  const auto second = x25519(base_key, their_identity_key);
  const auto third = x25519(base_key, their_one_time_key);
  if (!first || !second || !third) throw std::logic_error("outbound session to an unusable key");
  HandshakeSecret secret;
  append_secret(secret, 0, *first);
  append_secret(secret, 1, *second);
  append_secret(secret, 2, *third);
  SessionKeys keys{account.identity_key().public_key, base_key.public_key, their_one_time_key};
  return Session(keys, false, Ratchet::as_alice(secret, std::move(ratchet_key), version));
}

Result<Session::Inbound, std::string> Session::inbound(Account& account,
                                                       const PublicKey& their_identity_key,
                                                       const PreKeyMessage& message) {
  if (message.identity_key != their_identity_key)
    return fail(std::string("identity key does not match the message"));
  // The message names our one-time key by its public half; the private half has to be still in the
  // account, so a key that was already used up ends here.
  const OneTimeKey* one_time_key = account.find_one_time_key(message.one_time_key);
  if (!one_time_key) return fail(std::string("unknown one-time key"));
  // Our first message answers this ratchet key, so it must be usable now.
  if (!is_usable_public_key(message.message.ratchet_key))
    return fail(std::string("unusable ratchet key"));
  const auto first = x25519(one_time_key->key, their_identity_key);
  const auto second = x25519(account.identity_key(), message.base_key);
  const auto third = x25519(one_time_key->key, message.base_key);
  if (!first || !second || !third) return fail(std::string("unusable key in the message"));
  HandshakeSecret secret;
  append_secret(secret, 0, *first);
  append_secret(secret, 1, *second);
  append_secret(secret, 2, *third);

  // The inner message's version byte decides the session's MAC length.
  const auto version = session_version_of(message.message.version);
  if (!version) return fail(std::string("unknown message version"));
  Ratchet ratchet = Ratchet::as_bob(secret, message.message.ratchet_key, *version);
  // Decrypting proves that both sides derived the same secret. The ratchet is still a local, so a
  // failure here discards it and leaves the account as it was.
  auto plaintext = ratchet.decrypt(message.message);
  if (!plaintext) return fail(std::move(plaintext).error());

  SessionKeys keys{message.identity_key, message.base_key, message.one_time_key};
  // Removed only after the first message has decrypted, so a bad message does not use up the key.
  account.remove_one_time_key(message.one_time_key);
  return Inbound{Session(keys, true, std::move(ratchet)), std::move(*plaintext)};
}

OlmMessage Session::encrypt(ByteView plaintext) {
  Bytes inner = ratchet_.encrypt(plaintext);
  // Until the peer has answered, it may not have opened the session yet, so each message repeats
  // the keys it needs for that.
  if (received_message_) {
    auto message = decode_normal_message(inner);
    if (!message) throw std::logic_error("own message does not decode");
    return OlmMessage{std::move(*message)};
  }
  auto message = decode_prekey_message(
      encode_prekey_message(keys_.one_time_key, keys_.base_key, keys_.identity_key, inner));
  if (!message) throw std::logic_error("own pre-key message does not decode");
  return OlmMessage{std::move(*message)};
}

RatchetResult Session::decrypt(const OlmMessage& message) {
  const NormalMessage* inner = std::get_if<NormalMessage>(&message.content);
  if (const auto* prekey = std::get_if<PreKeyMessage>(&message.content)) {
    // All three keys must match, so a pre-key message that opens a different session is refused
    // before the ratchet sees it.
    if (SessionKeys{prekey->identity_key, prekey->base_key, prekey->one_time_key} != keys_)
      return fail(std::string("pre-key message of another session"));
    inner = &prekey->message;
  }
  auto plaintext = ratchet_.decrypt(*inner);
  // Set on success only; from then on encrypt sends plain normal messages.
  if (plaintext) received_message_ = true;
  return plaintext;
}

std::string Session::pickle(PickleKey key) const {
  PickleWriter out;
  out.u32(kContentVersion);
  out.bytes(keys_.identity_key);
  out.bytes(keys_.base_key);
  out.bytes(keys_.one_time_key);
  out.u8(received_message_ ? 1 : 0);
  ratchet_.write(out);
  return seal_pickle(PickleKind::Session, out.view(), key);
}

std::optional<Session> Session::unpickle(std::string_view text, PickleKey key) {
  const auto body = open_pickle(PickleKind::Session, text, key);
  if (!body) return std::nullopt;
  PickleReader in(body->span());
  // A body too short for the version reads as nullopt, which also compares unequal and is refused.
  if (in.u32() != kContentVersion) return std::nullopt;
  SessionKeys keys;
  if (!in.bytes(keys.identity_key) || !in.bytes(keys.base_key) || !in.bytes(keys.one_time_key))
    return std::nullopt;
  const auto received = in.flag();
  if (!received) return std::nullopt;
  auto ratchet = Ratchet::read(in);
  // Bytes left over after the ratchet mean a different layout, so they are refused too.
  if (!ratchet || !in.at_end()) return std::nullopt;
  return Session(keys, *received, std::move(*ratchet));
}

}  // namespace tavrin_core::e2e
