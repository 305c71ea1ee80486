// The local end-to-end family: each call opens the pickles it is given, takes
// one step through the Olm wrappers and returns the new pickles. Only the
// error's case (and a decryption failure's reason) crosses the boundary.
#include <utility>

#include "e2e/e2e.hpp"
#include "ffi/server_call.hpp"
#include "xbind/core_operations.hpp"

namespace tavrin_core::ffi {
namespace {

using e2e::E2eError;

// DecryptFailed is the one case that carries data, so it leaves the switch and is built below with
// the error's reason. The other cases cross as bare markers, and whatever else the error holds is
// dropped here.
FfiE2eError to_ffi(const E2eError& error) {
  switch (error.kind()) {
    case E2eError::Case::InvalidPickleKey: return {FfiE2eError::InvalidPickleKey{}};
    case E2eError::Case::UnpickleFailed: return {FfiE2eError::UnpickleFailed{}};
    case E2eError::Case::InvalidBase64: return {FfiE2eError::InvalidBase64{}};
    case E2eError::Case::InvalidIdentityKey: return {FfiE2eError::InvalidIdentityKey{}};
    case E2eError::Case::InvalidOtk: return {FfiE2eError::InvalidOtk{}};
    case E2eError::Case::InvalidMessage: return {FfiE2eError::InvalidMessage{}};
    case E2eError::Case::DecryptFailed: break;
  }
  return {FfiE2eError::DecryptFailed{error.reason()}};
}

// The two message conversions are inverses: the type number is copied unchanged and the ciphertext
// is moved, so a message that goes out and comes back is the same.
FfiE2eMessage to_ffi(e2e::WireMessage message) {
  return {message.message_type, std::move(message.ciphertext)};
}

e2e::WireMessage to_wire(FfiE2eMessage message) {
  return {message.message_type, std::move(message.ciphertext)};
}

// Shared tail of the calls below. The return type is worked out from what `convert` returns for
// the value; that expression sits in decltype and is never run, so the result is moved from only
// once, in the body.
template <class T, class Convert>
auto converted(Result<T, E2eError> result, Convert convert)
    -> Result<decltype(convert(std::move(result).value())), FfiE2eError> {
  // On an error `convert` is not called, so the conversions below may count on a complete value.
  if (!result) return fail(to_ffi(result.error()));
  return convert(std::move(result).value());
}

}  // namespace

Result<FfiE2eAccountInit, FfiE2eError> func::e2e_create_account(
    std::span<const std::uint8_t> pickle_key) {
  // The inner braces build the identity key pair in the order ed25519, then curve25519. Both are
  // texts, so swapping them would still compile.
  return converted(e2e::create_account(pickle_key), [](e2e::E2eAccountInit init) {
    return FfiE2eAccountInit{
        std::move(init.account_pickle),
        {std::move(init.identity_keys.ed25519), std::move(init.identity_keys.curve25519)}};
  });
}

Result<FfiE2eGeneratedOtks, FfiE2eError> func::e2e_generate_one_time_keys(
    std::string account_pickle, std::span<const std::uint8_t> pickle_key, std::uint32_t count) {
  // The records handed back hold the public halves; the private halves live in the new account
  // pickle. The caller must keep that pickle in place of the old one, or sessions that peers start
  // with these keys cannot be opened.
  return converted(
      e2e::generate_one_time_keys(account_pickle, pickle_key, count),
      [](e2e::E2eGeneratedOtks generated) {
        std::vector<FfiE2eOtk> otks;
        otks.reserve(generated.otks.size());
        for (auto& otk : generated.otks) {
          otks.push_back({std::move(otk.key_id), std::move(otk.public_key)});
        }
        return FfiE2eGeneratedOtks{std::move(generated.account_pickle), std::move(otks)};
      });
}

Result<std::string, FfiE2eError> func::e2e_mark_otks_published(
    std::string account_pickle, std::span<const std::uint8_t> pickle_key) {
  // The string returned is the account pickle with the keys marked. Going on with the old pickle
  // would leave the same keys counted as unpublished.
  return converted(e2e::mark_otks_published(account_pickle, pickle_key), as_is);
}

// Keys still held, published or not and not used up by an inbound session;
// the low 32 bits of the count (an account keeps far fewer).
Result<std::uint32_t, FfiE2eError> func::e2e_one_time_key_count(
    std::string account_pickle, std::span<const std::uint8_t> pickle_key) {
  // Counting changes nothing in the account, so no new pickle is returned and the opened account
  // is dropped after the lambda has read it.
  return converted(e2e::unpickle_account(account_pickle, pickle_key),
                   [](const e2e::Account& account) {
                     return static_cast<std::uint32_t>(account.one_time_key_count());
                   });
}

Result<std::string, FfiE2eError> func::e2e_safety_number(std::string my_identity_curve25519,
                                                         std::string peer_identity_curve25519) {
  return converted(e2e::safety_number(my_identity_curve25519, peer_identity_curve25519), as_is);
}

Result<FfiE2eRoundtrip, FfiE2eError> func::e2e_session_encrypt(
    std::string session_pickle, std::span<const std::uint8_t> pickle_key,
    std::span<const std::uint8_t> plaintext) {
  // Encrypting moves the session's ratchet on, so the returned pickle must replace the one passed
  // in before the next message. Encrypting twice from the same pickle would use one message key
  // for two messages.
  return converted(
      e2e::session_encrypt(session_pickle, pickle_key, plaintext), [](e2e::E2eRoundtrip sent) {
        return FfiE2eRoundtrip{std::move(sent.session_pickle), to_ffi(std::move(sent.message))};
      });
}

Result<FfiE2eDecrypted, FfiE2eError> func::e2e_session_decrypt(
    std::string session_pickle, std::span<const std::uint8_t> pickle_key, FfiE2eMessage message) {
  // The new session pickle comes only with a plaintext. On failure the caller receives just the
  // error and goes on with the pickle it already has.
  return converted(
      e2e::session_decrypt(session_pickle, pickle_key, to_wire(std::move(message))),
      [](e2e::E2eDecrypted opened) {
        return FfiE2eDecrypted{std::move(opened.session_pickle), std::move(opened.plaintext)};
      });
}

Result<FfiE2eSessionEstablished, FfiE2eError> func::e2e_start_outbound_session(
    std::string account_pickle, std::span<const std::uint8_t> pickle_key,
    std::string peer_identity_key, std::string peer_otk, std::span<const std::uint8_t> plaintext) {
  // Only a session pickle and the first message come back. There is no new account pickle, so the
  // caller keeps the account it passed in.
  return converted(e2e::start_outbound_session(account_pickle, pickle_key, peer_identity_key,
                                               peer_otk, plaintext),
                   [](e2e::E2eSessionEstablished started) {
                     return FfiE2eSessionEstablished{std::move(started.session_pickle),
                                                     to_ffi(std::move(started.message))};
                   });
}

Result<FfiE2eAcceptedInbound, FfiE2eError> func::e2e_accept_inbound_session(
    std::string account_pickle, std::span<const std::uint8_t> pickle_key,
    std::string peer_identity_key, FfiE2eMessage prekey_message) {
  // Accepting uses up one of the account's one-time keys, so both the account and the session
  // pickle are new. The caller has to store the two together: with the old account pickle the used
  // key would still count as held.
  return converted(e2e::accept_inbound_session(account_pickle, pickle_key, peer_identity_key,
                                               to_wire(std::move(prekey_message))),
                   [](e2e::E2eAcceptedInbound accepted) {
                     return FfiE2eAcceptedInbound{std::move(accepted.account_pickle),
                                                  std::move(accepted.session_pickle),
                                                  std::move(accepted.plaintext)};
                   });
}

}  // namespace tavrin_core::ffi
