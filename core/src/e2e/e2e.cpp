/*
 * Runs the end-to-end encryption as calls that keep nothing between them: accounts and sessions
 * come in as pickles, are restored with the caller's key, used, and handed back as new pickles
 * where the operation changes them. The caller has to store a returned pickle in place of the old
 * one before the next call, or that call starts from outdated state. A failure returns an error
 * and no pickle, so the stored one stays current. Messages cross the boundary as a type number and
 * base64 text, converted by olm_to_wire and wire_to_olm.
 */
#include "e2e/e2e.hpp"

#include "base64.hpp"
#include "crypto/primitives.hpp"
#include "e2e/e2e_testing.hpp"

namespace tavrin_core::e2e {
namespace {

using Case = E2eError::Case;

// The public calls reach this check directly or through the unpickle functions. That is why they
// can later build a PickleKey from the raw pointer and the fixed size without testing the length
// again.
Result<PickleKey, E2eError> checked_pickle_key(KeyBytes key) {
  crypto::ensure_sodium();
  if (key.size() != kPickleKeySize) return fail(E2eError(Case::InvalidPickleKey));
  return PickleKey(key.data(), kPickleKeySize);
}

// A peer's key text, also refused when it is a small-order point that would
// make the key agreement worthless.
std::optional<PublicKey> read_peer_key(std::string_view text) {
  // Unreadable text and an unusable point give the same empty result; the caller picks the error
  // case by which key it was reading.
  auto key = read_public_key(text);
  if (!key || !is_usable_public_key(*key)) return std::nullopt;
  return key;
}

// Only the public halves leave the account here.
E2eIdentityKeys identity_keys_of(const Account& account) {
  return {key_text(account.signing_key().public_key), key_text(account.identity_key().public_key)};
}

// The copy is an ordinary vector, which does not wipe itself; the wiping covers the source buffer
// alone.
std::vector<std::uint8_t> to_vector(const crypto::SecretBytes& bytes) {
  return {bytes.span().begin(), bytes.span().end()};
}

}  // namespace

// The key is checked before the account is created, so a wrong size costs no key generation. The
// public keys come along with the pickle and need no second unpickling.
Result<E2eAccountInit, E2eError> create_account(KeyBytes pickle_key) {
  auto key = checked_pickle_key(pickle_key);
  if (!key) return fail(std::move(key).error());
  const Account account = Account::create();
  return E2eAccountInit{account.pickle(*key), identity_keys_of(account)};
}

Result<E2eGeneratedOtks, E2eError> generate_one_time_keys(std::string_view account_pickle,
                                                          KeyBytes pickle_key,
                                                          std::uint32_t count) {
  auto account = unpickle_account(account_pickle, pickle_key);
  if (!account) return fail(std::move(account).error());
  account->generate_one_time_keys(count);
  E2eGeneratedOtks result;
  // Lists what the account reports as unpublished, not just what this call made, so the number of
  // entries need not equal count.
  for (const OneTimeKey* key : account->unpublished_one_time_keys())
    result.otks.push_back({key_id_text(key->id), key_text(key->key.public_key)});
  // Pickled after the generation so that the new private halves are included. Store it before the
  // public halves go out, or messages built on them cannot be opened.
  result.account_pickle = account->pickle(PickleKey(pickle_key.data(), kPickleKeySize));
  return result;
}

// Call this once the keys have really been published. It changes the restored account only, so the
// effect lasts only if the returned pickle is stored.
Result<std::string, E2eError> mark_otks_published(std::string_view account_pickle,
                                                  KeyBytes pickle_key) {
  auto account = unpickle_account(account_pickle, pickle_key);
  if (!account) return fail(std::move(account).error());
  account->mark_one_time_keys_published();
  return account->pickle(PickleKey(pickle_key.data(), kPickleKeySize));
}

Result<E2eIdentityKeys, E2eError> account_identity_keys(std::string_view account_pickle,
                                                        KeyBytes pickle_key) {
  auto account = unpickle_account(account_pickle, pickle_key);
  if (!account) return fail(std::move(account).error());
  // Nothing changes in the account, so no new pickle is returned.
  return identity_keys_of(*account);
}

Result<E2eSessionEstablished, E2eError> start_outbound_session(
    std::string_view account_pickle, KeyBytes pickle_key, std::string_view peer_identity_key,
    std::string_view peer_otk, std::span<const std::uint8_t> plaintext) {
  // Fixes the session version at V2; the version is a parameter only of the internal function,
  // which does all the work.
  return internal::start_outbound_session_with_version(
      account_pickle, pickle_key, peer_identity_key, peer_otk, plaintext, SessionVersion::V2);
}

// Checks run in the order account, peer key, message, and the first failure decides the error. On
// success the caller gets two pickles, account and session, which belong to the same step and
// should be stored together.
Result<E2eAcceptedInbound, E2eError> accept_inbound_session(std::string_view account_pickle,
                                                            KeyBytes pickle_key,
                                                            std::string_view peer_identity_key,
                                                            const WireMessage& prekey_message) {
  auto account = unpickle_account(account_pickle, pickle_key);
  if (!account) return fail(std::move(account).error());
  const auto identity_key = read_peer_key(peer_identity_key);
  if (!identity_key) return fail(E2eError(Case::InvalidIdentityKey));
  auto message = wire_to_olm(prekey_message);
  if (!message) return fail(std::move(message).error());
  // A normal message may decode correctly and still cannot open a session, so it is refused as an
  // invalid message.
  const auto* prekey = std::get_if<PreKeyMessage>(&message->content);
  if (!prekey) return fail(E2eError(Case::InvalidMessage));

  // Works on the restored account, which is therefore pickled afterwards and not before. The
  // plaintext of this first message comes out here as well, so it must not be passed to
  // session_decrypt again.
  auto inbound = Session::inbound(*account, *identity_key, *prekey);
  if (!inbound) return fail(E2eError::decrypt_failed(std::move(inbound).error()));
  const PickleKey key(pickle_key.data(), kPickleKeySize);
  return E2eAcceptedInbound{account->pickle(key), inbound->session.pickle(key),
                            to_vector(inbound->plaintext)};
}

Result<E2eRoundtrip, E2eError> session_encrypt(std::string_view session_pickle, KeyBytes pickle_key,
                                               std::span<const std::uint8_t> plaintext) {
  auto session = unpickle_session(session_pickle, pickle_key);
  if (!session) return fail(std::move(session).error());
  // Encrypting moves the session on, so it has to come before the pickling below. Using the old
  // pickle for another message would start from the same state twice.
  const OlmMessage message = session->encrypt(plaintext);
  return E2eRoundtrip{session->pickle(PickleKey(pickle_key.data(), kPickleKeySize)),
                      olm_to_wire(message)};
}

Result<E2eDecrypted, E2eError> session_decrypt(std::string_view session_pickle, KeyBytes pickle_key,
                                               const WireMessage& message) {
  auto session = unpickle_session(session_pickle, pickle_key);
  if (!session) return fail(std::move(session).error());
  // The session is restored first, so a bad pickle is reported ahead of a bad message.
  auto olm_message = wire_to_olm(message);
  if (!olm_message) return fail(std::move(olm_message).error());
  // On failure the changed or unchanged session is dropped with this call, and the caller goes on
  // with the pickle it already has.
  auto plaintext = session->decrypt(*olm_message);
  if (!plaintext) return fail(E2eError::decrypt_failed(std::move(plaintext).error()));
  return E2eDecrypted{session->pickle(PickleKey(pickle_key.data(), kPickleKeySize)),
                      to_vector(*plaintext)};
}

// A wrong key of the right length and a damaged pickle both end as UnpickleFailed; only a wrong
// key length is told apart, as InvalidPickleKey.
Result<Account, E2eError> unpickle_account(std::string_view pickle, KeyBytes pickle_key) {
  auto key = checked_pickle_key(pickle_key);
  if (!key) return fail(std::move(key).error());
  auto account = Account::unpickle(pickle, *key);
  if (!account) return fail(E2eError(Case::UnpickleFailed));
  return std::move(*account);
}

// Follows the same steps and error cases as unpickle_account.
Result<Session, E2eError> unpickle_session(std::string_view pickle, KeyBytes pickle_key) {
  auto key = checked_pickle_key(pickle_key);
  if (!key) return fail(std::move(key).error());
  auto session = Session::unpickle(pickle, *key);
  if (!session) return fail(E2eError(Case::UnpickleFailed));
  return std::move(*session);
}

// Takes a PickleKey and not raw bytes, so the size has to be settled before the call.
std::string pickle_session(const Session& session, PickleKey pickle_key) {
  return session.pickle(pickle_key);
}

// Uses the same padded base64 form that wire_to_olm expects, so the two undo each other.
WireMessage olm_to_wire(const OlmMessage& message) {
  return {static_cast<std::uint8_t>(message.type()),
          base64::encode(message.encoded(), base64::Form::StandardPadded)};
}

// The base64 is decoded before the type is looked at, so broken text gives InvalidBase64 even with
// an unknown type. The type number then chooses the decoder; the bytes are not tried against the
// other one.
Result<OlmMessage, E2eError> wire_to_olm(const WireMessage& message) {
  const auto bytes = base64::decode(message.ciphertext, base64::Form::StandardPadded);
  if (!bytes) return fail(E2eError(Case::InvalidBase64));
  if (message.message_type == static_cast<std::uint8_t>(MessageType::PreKey)) {
    auto prekey = decode_prekey_message(*bytes);
    if (!prekey) return fail(E2eError(Case::InvalidMessage));
    return OlmMessage{std::move(*prekey)};
  }
  if (message.message_type == static_cast<std::uint8_t>(MessageType::Normal)) {
    auto normal = decode_normal_message(*bytes);
    if (!normal) return fail(E2eError(Case::InvalidMessage));
    return OlmMessage{std::move(*normal)};
  }
  // Reached when the type number is neither of the two known ones.
  return fail(E2eError(Case::InvalidMessage));
}

namespace internal {

// The two peer keys are read separately so that each has its own error. Only the session is
// pickled at the end: the result carries no account pickle, and the caller keeps the one it passed
// in.
Result<E2eSessionEstablished, E2eError> start_outbound_session_with_version(
    std::string_view account_pickle, KeyBytes pickle_key, std::string_view peer_identity_key,
    std::string_view peer_otk, std::span<const std::uint8_t> plaintext, SessionVersion version) {
  auto account = unpickle_account(account_pickle, pickle_key);
  if (!account) return fail(std::move(account).error());
  const auto identity_key = read_peer_key(peer_identity_key);
  if (!identity_key) return fail(E2eError(Case::InvalidIdentityKey));
  const auto one_time_key = read_peer_key(peer_otk);
  if (!one_time_key) return fail(E2eError(Case::InvalidOtk));
  Session session = Session::outbound(*account, *identity_key, *one_time_key, version);
  // The first message is encrypted before the pickling, so the returned session already stands
  // behind it. The message must be sent along with storing that pickle, as it cannot be produced
  // again from it.
  const OlmMessage message = session.encrypt(plaintext);
  return E2eSessionEstablished{session.pickle(PickleKey(pickle_key.data(), kPickleKeySize)),
                               olm_to_wire(message)};
}

}  // namespace internal
}  // namespace tavrin_core::e2e
