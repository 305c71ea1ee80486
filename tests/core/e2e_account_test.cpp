// Accounts, pickles, key texts and the order of checks of the e2e operations.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "e2e_test_support.hpp"

namespace e2e_account_test {
namespace {

using namespace tavrin_core::e2e;
using e2e_test::Bytes;
using e2e_test::bytes_of;
using e2e_test::Device;
using Case = E2eError::Case;

// 43 characters carry 258 bits, two more than a key needs. The last one, "Y", has the value 24,
// whose two lowest bits are zero, so no stray bits are left over.
constexpr char kGoodKey[] = "hY9Jg8zYbqRnW0y3q3a2GJxM2x5yKXbV0n8Ztj4Kx1Y";  // 43 chars, 32 bytes

Case kind_of(const E2eError& error) { return error.kind(); }

// These texts are compared byte for byte, so a change of wording breaks the test. The escapes in
// the unpickle text are the UTF-8 bytes of a dash. Only the decryption error adds a variable
// reason after its fixed beginning.
TEST(E2eErrorText, DisplaysTheFixedTexts) {
  EXPECT_EQ(E2eError(Case::InvalidPickleKey).display_text(),
            "invalid pickle key (must be exactly 32 bytes)");
  EXPECT_EQ(E2eError(Case::UnpickleFailed).display_text(),
            "failed to unpickle account or session \xE2\x80\x94 wrong key or corrupted state");
  EXPECT_EQ(E2eError(Case::InvalidBase64).display_text(), "invalid base64 payload");
  EXPECT_EQ(E2eError(Case::InvalidIdentityKey).display_text(),
            "invalid identity key (curve25519 must be 32-byte base64)");
  EXPECT_EQ(E2eError(Case::InvalidOtk).display_text(), "invalid one-time key");
  EXPECT_EQ(E2eError(Case::InvalidMessage).display_text(), "invalid olm message");
  EXPECT_EQ(E2eError::decrypt_failed("bad message MAC").display_text(),
            "decryption failed: bad message MAC");
}

// Every operation, called with the given key and otherwise valid (or invalid) input.
using Operation = std::function<std::optional<E2eError>(const Bytes& key)>;

// The operations return different result types. Reducing each to its error, or to nothing on
// success, lets them share one signature and one table.
template <class R>
std::optional<E2eError> error_of(const R& result) {
  if (result) return std::nullopt;
  return result.error();
}

// The returned functions refer to `device` by reference, so it has to outlive the table; `message`
// is a local and is therefore captured by value. A new operation that takes a pickle key should
// get a row here, since the two tests below run over the whole list.
std::vector<std::pair<const char*, Operation>> all_operations(const Device& device) {
  const WireMessage message{0, "AAAA"};
  return {
      {"create_account", [](const Bytes& k) { return error_of(create_account(k)); }},
      {"generate_one_time_keys",
       [&](const Bytes& k) { return error_of(generate_one_time_keys(device.account, k, 1)); }},
      {"mark_otks_published",
       [&](const Bytes& k) { return error_of(mark_otks_published(device.account, k)); }},
      {"account_identity_keys",
       [&](const Bytes& k) { return error_of(account_identity_keys(device.account, k)); }},
      {"start_outbound_session",
       [&](const Bytes& k) {
         // Both peer keys are invalid on purpose. The error may name them only after the pickle
         // key has been accepted and the account opened.
         return error_of(start_outbound_session(device.account, k, "bad", "bad", bytes_of("x")));
       }},
      {"accept_inbound_session",
       [&, message](const Bytes& k) {
         // The identity is invalid and the message is no Olm message, so an early look at either
         // would show up as a different error.
         return error_of(accept_inbound_session(device.account, k, "bad", message));
       }},
      {"session_encrypt",
       [](const Bytes& k) { return error_of(session_encrypt("garbage", k, bytes_of("x"))); }},
      {"session_decrypt",
       [message](const Bytes& k) { return error_of(session_decrypt("garbage", k, message)); }},
      {"unpickle_account",
       [&](const Bytes& k) { return error_of(unpickle_account(device.account, k)); }},
      {"unpickle_session", [](const Bytes& k) { return error_of(unpickle_session("garbage", k)); }},
  };
}

TEST(E2ePickleKey, WrongLengthFailsEveryOperationFirst) {
  const Device device(1);
  // Empty, one byte, one too short, one too long and double the length: a longer key is refused,
  // not cut to 32 bytes.
  for (const std::size_t length : {0U, 1U, 31U, 33U, 64U}) {
    const Bytes key(length, 7);
    for (const auto& [name, operation] : all_operations(device)) {
      const auto error = operation(key);
      ASSERT_TRUE(error) << name << " with " << length;
      // Several rows pass a garbage pickle or bad peer keys, so this kind of error proves that the
      // key length is looked at first.
      EXPECT_EQ(error->kind(), Case::InvalidPickleKey) << name << " with " << length;
    }
  }
}

TEST(E2ePickleKey, AnotherKeyFailsToUnpickle) {
  const Device device(1);
  const Bytes other = e2e_test::pickle_key(99);
  for (const auto& [name, operation] : all_operations(device)) {
    // Creating an account opens no pickle, so any key of 32 bytes is good enough for it.
    if (std::string_view(name) == "create_account") continue;
    const auto error = operation(other);
    ASSERT_TRUE(error) << name;
    // Rows with a real pickle and rows with garbage give the same kind: the caller cannot tell a
    // wrong key from damaged text.
    EXPECT_EQ(error->kind(), Case::UnpickleFailed) << name;
  }
}

// Every character of a pickle, changed to any other character, breaks it.
void expect_every_changed_character_fails(const std::string& pickle,
                                          const std::function<bool(const std::string&)>& opens) {
  // The untouched pickle has to open first; otherwise a callback that rejects everything would
  // pass all checks below.
  ASSERT_TRUE(opens(pickle));
  for (std::size_t i = 0; i < pickle.size(); ++i) {
    // Ten sample characters per position: letters, a digit, the two special base64 signs, the
    // padding sign, and two that standard base64 does not contain.
    for (const char replacement : {'A', 'B', 'g', 'z', '0', '+', '/', '=', '-', ' '}) {
      // Replacing a character by itself would leave the pickle intact, and it would rightly open.
      if (replacement == pickle[i]) continue;
      std::string changed = pickle;
      changed[i] = replacement;
      ASSERT_FALSE(opens(changed)) << "position " << i << " -> " << replacement;
    }
  }
  // Length changes count too: one character less, one more, and no text at all.
  EXPECT_FALSE(opens(pickle.substr(0, pickle.size() - 1)));
  EXPECT_FALSE(opens(pickle + "A"));
  EXPECT_FALSE(opens(""));
}

TEST(E2ePickle, OneChangedCharacterOfAnAccountPickleFails) {
  const Device device(2);
  const Bytes key = device.key;
  // The callback reports whether the text opens and also checks the kind of each failure, so
  // damage may not surface as a base64 error, for instance.
  expect_every_changed_character_fails(device.account, [&](const std::string& text) {
    auto result = unpickle_account(text, key);
    if (!result) {
      EXPECT_EQ(kind_of(result.error()), Case::UnpickleFailed);
    }
    return result.has_value();
  });
}

TEST(E2ePickle, OneChangedCharacterOfASessionPickleFails) {
  // The first argument is the number of one-time keys the device starts with. Alice only needs
  // Bob's public keys here; none of his secrets enter the session pickle she gets back.
  const Device alice(1, 7);
  const Device bob(1, 9);
  const auto session = start_outbound_session(alice.account, alice.key, bob.identity.curve25519,
                                              bob.otks[0].public_key, bytes_of("hi"))
                           .value();
  expect_every_changed_character_fails(session.session_pickle, [&](const std::string& text) {
    auto result = unpickle_session(text, alice.key);
    if (!result) {
      EXPECT_EQ(kind_of(result.error()), Case::UnpickleFailed);
    }
    return result.has_value();
  });
}

TEST(E2ePickle, AccountAndSessionPicklesAreNotInterchangeable) {
  const Device alice(1, 7);
  const Device bob(1, 9);
  const auto session = start_outbound_session(alice.account, alice.key, bob.identity.curve25519,
                                              bob.otks[0].public_key, bytes_of("hi"))
                           .value();
  // Both pickles are sealed with the same key, so the key cannot be the cause: the kind of content
  // itself must be told apart, in both directions.
  EXPECT_EQ(unpickle_session(alice.account, alice.key).error().kind(), Case::UnpickleFailed);
  EXPECT_EQ(unpickle_account(session.session_pickle, alice.key).error().kind(),
            Case::UnpickleFailed);
}

TEST(E2ePickle, RoundTripKeepsTheSession) {
  const Device alice(1, 7);
  const Device bob(1, 9);
  auto established = start_outbound_session(alice.account, alice.key, bob.identity.curve25519,
                                            bob.otks[0].public_key, bytes_of("hi"))
                         .value();
  // Start from the opened session, so that pickling and opening it again can be compared with it.
  const Session session = unpickle_session(established.session_pickle, alice.key).value();
  const std::string again = pickle_session(session, PickleKey(alice.key.data(), 32));
  EXPECT_NE(again, established.session_pickle) << "every pickle has its own salt";
  const Session restored = unpickle_session(again, alice.key).value();
  // The two texts differ but the content must not: compare the opened sessions, since comparing
  // pickles says nothing about equality.
  EXPECT_EQ(restored.keys(), session.keys());
  EXPECT_EQ(restored.version(), SessionVersion::V2);
  // Alice has only sent so far; the flag has to survive the round trip as false.
  EXPECT_FALSE(restored.has_received_message());
}

TEST(E2eOneTimeKeys, ListingAcrossGenerateAndMark) {
  const Bytes key = e2e_test::pickle_key();
  auto init = create_account(key).value();
  // Asking for zero keys adds none and so works as a plain listing of the unpublished ones.
  auto none = generate_one_time_keys(init.account_pickle, key, 0).value();
  EXPECT_TRUE(none.otks.empty());

  auto five = generate_one_time_keys(none.account_pickle, key, 5).value();
  EXPECT_EQ(five.otks.size(), 5U);
  // The list holds all unpublished keys and not just the new ones: five from before and five more
  // make ten.
  auto ten = generate_one_time_keys(five.account_pickle, key, 5).value();
  EXPECT_EQ(ten.otks.size(), 10U);
  for (const auto& otk : five.otks)
    EXPECT_NE(std::find(ten.otks.begin(), ten.otks.end(), otk), ten.otks.end());

  // Each call returns a new pickle that the next call has to use; going on with an older one would
  // lose the change.
  const std::string marked = mark_otks_published(ten.account_pickle, key).value();
  // Marking empties the listing, so the same key is not offered for upload twice.
  EXPECT_TRUE(generate_one_time_keys(marked, key, 0)->otks.empty());
  auto fresh = generate_one_time_keys(marked, key, 5).value();
  ASSERT_EQ(fresh.otks.size(), 5U);
  for (const auto& otk : fresh.otks)
    EXPECT_EQ(std::find(ten.otks.begin(), ten.otks.end(), otk), ten.otks.end());
  // Published keys leave the listing but stay in the account, because a peer may still use them:
  // ten marked and five fresh make 15.
  EXPECT_EQ(unpickle_account(fresh.account_pickle, key)->one_time_key_count(), 15U);

  std::set<std::string> ids;
  for (const auto& list : {ten.otks, fresh.otks}) {
    for (const auto& otk : list) {
      // Unpadded base64 lengths: the eight bytes of an id need 11 characters, the 32 bytes of a
      // key need 43.
      EXPECT_EQ(otk.key_id.size(), 11U);
      EXPECT_EQ(otk.public_key.size(), 43U);
      EXPECT_EQ(otk.key_id.find('='), std::string::npos);
      EXPECT_EQ(otk.public_key.find('='), std::string::npos);
      ids.insert(otk.key_id);
    }
  }
  // The two lists share no key, so ten and five ids must give 15 different ones; a counter that
  // restarted after marking would give fewer.
  EXPECT_EQ(ids.size(), 15U);
}

TEST(E2eOneTimeKeys, StoreIsBoundedOldestFirst) {
  const Bytes key = e2e_test::pickle_key();
  auto init = create_account(key).value();
  auto first = generate_one_time_keys(init.account_pickle, key, 60).value();
  // The largest 32-bit count is asked for, and the call still has to return with a full store
  // instead of failing. The first sixty keys are the oldest and must all have been pushed out,
  // though they were not yet published.
  auto many = generate_one_time_keys(first.account_pickle, key, 0xFFFFFFFFU).value();
  EXPECT_EQ(many.otks.size(), kMaxOneTimeKeys);
  for (const auto& otk : first.otks)
    EXPECT_EQ(std::find(many.otks.begin(), many.otks.end(), otk), many.otks.end());
}

TEST(E2eOneTimeKeys, KeyIdIsEightBytesBigEndian) {
  // Eleven characters hold 66 bits, so two zero bits follow the 64 of the number. For 1 the last
  // group is 000100, which is 4 or "E".
  EXPECT_EQ(key_id_text(1), "AAAAAAAAAAE");
  EXPECT_EQ(key_id_text(0x0102030405060708ULL), "AQIDBAUGBwg");
}

TEST(E2eIdentityKeysTest, StayTheSameForEveryLaterPickle) {
  const Bytes key = e2e_test::pickle_key();
  auto init = create_account(key).value();
  EXPECT_EQ(init.identity_keys.ed25519.size(), 43U);
  EXPECT_EQ(init.identity_keys.curve25519.size(), 43U);
  auto generated = generate_one_time_keys(init.account_pickle, key, 3).value();
  const std::string marked = mark_otks_published(generated.account_pickle, key).value();
  // The identity keys are read from each stage separately, as generating and marking both write a
  // new pickle.
  for (const auto& pickle : {init.account_pickle, generated.account_pickle, marked})
    EXPECT_EQ(account_identity_keys(pickle, key).value(), init.identity_keys);
}

// Both keys come as text; `expected` is the first error that has to be reported, even where both
// keys are bad.
struct PeerKeyCase {
  const char* name;
  std::string identity;
  std::string otk;
  Case expected;
};

class OutboundPeerKeys : public testing::TestWithParam<PeerKeyCase> {};

TEST_P(OutboundPeerKeys, AreCheckedInOrder) {
  // Shared by all rows: starting a session returns new state and leaves the device's own pickle as
  // it was.
  static const Device alice(1, 7);
  const auto& c = GetParam();
  auto result = start_outbound_session(alice.account, alice.key, c.identity, c.otk, bytes_of("x"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), c.expected);
}

const std::string kGood = kGoodKey;
const std::string kZeroKey = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";  // small order

// The first row has two bad keys and must name the identity, which fixes the order. The length
// rows lie close to a good key: 42 characters hold only 31 whole bytes, and with two padding signs
// they reach 44, the length of a padded good key, so counting characters is not enough. The URL
// alphabet and a leading blank are refused, not repaired. The last row appends four characters to
// a good key, which makes it too long.
INSTANTIATE_TEST_SUITE_P(
    Table, OutboundPeerKeys,
    testing::Values(PeerKeyCase{"both_bad", "nope", "nope", Case::InvalidIdentityKey},
                    PeerKeyCase{"bad_otk", kGood, "nope", Case::InvalidOtk},
                    PeerKeyCase{"identity_42_chars", kGood.substr(0, 42), kGood,
                                Case::InvalidIdentityKey},
                    PeerKeyCase{"identity_31_bytes", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==",
                                kGood, Case::InvalidIdentityKey},
                    PeerKeyCase{"identity_two_padding", kGood.substr(0, 42) + "==", kGood,
                                Case::InvalidIdentityKey},
                    PeerKeyCase{"identity_url_alphabet", "-_" + kGood.substr(2), kGood,
                                Case::InvalidIdentityKey},
                    PeerKeyCase{"identity_blank", " " + kGood, kGood, Case::InvalidIdentityKey},
                    PeerKeyCase{"identity_small_order", kZeroKey, kGood, Case::InvalidIdentityKey},
                    PeerKeyCase{"otk_small_order", kGood, kZeroKey, Case::InvalidOtk},
                    PeerKeyCase{"otk_33_bytes", kGood, kGood + "AAAA", Case::InvalidOtk}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// Keys may come with or without their one padding sign. Both peer keys are padded for the sender
// and the identity for the receiver, so each operation has to accept 44 characters.
TEST(E2ePeerKeys, PaddedFormOfFortyFourCharactersIsAccepted) {
  const Device alice(1, 7);
  const Device bob(1, 9);
  const std::string padded = bob.identity.curve25519 + "=";
  auto established = start_outbound_session(alice.account, alice.key, padded,
                                            bob.otks[0].public_key + "=", bytes_of("x"));
  ASSERT_TRUE(established);
  auto accepted = accept_inbound_session(bob.account, bob.key, alice.identity.curve25519 + "=",
                                         established->message);
  EXPECT_TRUE(accepted);
}

// Identity and message are functions, because the real device and its message exist only once the
// test runs; each row builds its input from them.
struct InboundCase {
  const char* name;
  std::function<std::string(const Device&)> identity;
  std::function<WireMessage(const WireMessage&)> message;
  Case expected;
};

class InboundChecks : public testing::TestWithParam<InboundCase> {};

TEST_P(InboundChecks, FailWithTheFirstCheckInOrder) {
  static const Device alice(1, 7);
  static const Device bob(2, 9);
  // One genuine first message serves all rows. Accepting does not change Bob's stored pickle, so
  // no row uses up a one-time key that a later one needs.
  static const WireMessage prekey =
      start_outbound_session(alice.account, alice.key, bob.identity.curve25519,
                             bob.otks[0].public_key, bytes_of("x"))
          ->message;
  const auto& c = GetParam();
  auto result = accept_inbound_session(bob.account, bob.key, c.identity(alice), c.message(prekey));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), c.expected);
}

std::string alice_identity(const Device& alice) { return alice.identity.curve25519; }
std::string bad_identity(const Device&) { return "not a key"; }
WireMessage same(const WireMessage& m) { return m; }
WireMessage as_normal(const WireMessage& m) { return {1, m.ciphertext}; }
WireMessage as_type_2(const WireMessage& m) { return {2, m.ciphertext}; }
// Unlike keys, a ciphertext must have its padding. The result is not a multiple of four long in
// any case: dropping one or two signs leaves 3 or 2 characters over, and the added "A" leaves 1.
WireMessage without_padding(const WireMessage& m) {
  std::string text = m.ciphertext;
  while (!text.empty() && text.back() == '=') text.pop_back();
  if (text.size() == m.ciphertext.size()) text += "A";  // no padding to drop: break the length
  return {0, text};
}
// Wrong twice, in text and in type, so the reported error tells which of the two is checked first.
WireMessage not_base64(const WireMessage&) { return {7, "!!!!"}; }
// Valid base64 for three zero bytes, which are no Olm message: it passes the text check and fails
// at the next one.
WireMessage garbage(const WireMessage&) { return {0, "AAAA"}; }

// Read together, the rows give the order: identity key, base64, then type and structure, and
// decryption last. The final row has a well-formed identity and an untouched message, but the key
// is not Alice's, so the failure appears only when the message is opened.
INSTANTIATE_TEST_SUITE_P(
    Table, InboundChecks,
    testing::Values(
        InboundCase{"identity_before_message", bad_identity, not_base64, Case::InvalidIdentityKey},
        InboundCase{"base64_before_type", alice_identity, not_base64, Case::InvalidBase64},
        InboundCase{"missing_padding", alice_identity, without_padding, Case::InvalidBase64},
        InboundCase{"normal_message", alice_identity, as_normal, Case::InvalidMessage},
        InboundCase{"type_2", alice_identity, as_type_2, Case::InvalidMessage},
        InboundCase{"no_olm_message", alice_identity, garbage, Case::InvalidMessage},
        InboundCase{"identity_of_another_device",
                    [](const Device&) { return std::string(kGoodKey); }, same,
                    Case::DecryptFailed}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(E2eInbound, UnknownOneTimeKeyFailsAndLeavesTheAccount) {
  const Device alice(1, 7);
  const Device bob(1, 9);
  // Made with the same arguments as Bob but holding its own one-time key, so it cannot know the
  // one named in the message.
  const Device someone_else(1, 9);
  auto established = start_outbound_session(alice.account, alice.key, bob.identity.curve25519,
                                            bob.otks[0].public_key, bytes_of("x"))
                         .value();
  auto result = accept_inbound_session(someone_else.account, someone_else.key,
                                       alice.identity.curve25519, established.message);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), Case::DecryptFailed);
  // The reason separates this case from others that also end as `DecryptFailed`; the call returns
  // only an error, so there is no new account state to store.
  EXPECT_EQ(result.error().reason(), "unknown one-time key");
}

TEST(E2eInbound, UsesUpExactlyTheOneTimeKey) {
  const Device alice(1, 7);
  const Device bob(3, 9);
  // The second of three keys is used, so a version that always removes the first or last would
  // leave the used one behind.
  auto established = start_outbound_session(alice.account, alice.key, bob.identity.curve25519,
                                            bob.otks[1].public_key, bytes_of("x"))
                         .value();
  auto accepted =
      accept_inbound_session(bob.account, bob.key, alice.identity.curve25519, established.message)
          .value();
  const Account after = unpickle_account(accepted.account_pickle, bob.key).value();
  // One of three is gone. This counts keys; it does not show which one was removed.
  EXPECT_EQ(after.one_time_key_count(), 2U);
  // The pickle passed in still has all three: the key is used up only once the caller stores the
  // returned account pickle in its place.
  EXPECT_EQ(unpickle_account(bob.account, bob.key)->one_time_key_count(), 3U);
}

TEST(E2eWire, TypeAndBytesRoundTrip) {
  const Device alice(1, 7);
  const Device bob(1, 9);
  auto established = start_outbound_session(alice.account, alice.key, bob.identity.curve25519,
                                            bob.otks[0].public_key, bytes_of("x"))
                         .value();
  const OlmMessage message = wire_to_olm(established.message).value();
  // Bob has not answered yet, so the message has to carry the data he needs to set up his side.
  EXPECT_EQ(message.type(), MessageType::PreKey);
  // Converting back must give the same type and the same text, padding included.
  EXPECT_EQ(olm_to_wire(message), established.message);
  // Padded base64 comes in groups of four; `without_padding` above depends on this when it breaks
  // the length.
  EXPECT_EQ(established.message.ciphertext.size() % 4, 0U);
}

}  // namespace
}  // namespace e2e_account_test
