// Sessions between two accounts of ours: version 2 both ways, version 1 kept
// across pickles, tampering, replays and out-of-order delivery.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "e2e/e2e_testing.hpp"
#include "e2e_test_support.hpp"

namespace e2e_session_test {
namespace {

using namespace tavrin_core::e2e;
using e2e_test::Bytes;
using e2e_test::bytes_of;
using e2e_test::Device;
using e2e_test::Endpoint;
using e2e_test::inner_of;
using e2e_test::raw_of;
using e2e_test::text_of;
using e2e_test::wire_of;
using Case = E2eError::Case;

// Base of the tests below. GoogleTest builds a new object for each test, so accounts, keys and
// sessions are not shared between tests. A test calls open() first; until then the two endpoints
// hold empty pickles.
class Conversation : public testing::Test {
 protected:
  // Alice opens a session to Bob with the given version; Bob accepts it.
  void open(SessionVersion version = SessionVersion::V2) {
    // Uses up Bob's key 0, so a test that needs another session to him has to take a later one.
    // The internal entry point is called because the version has to be chosen here.
    auto established = internal::start_outbound_session_with_version(
        alice_device.account, alice_device.key, bob_device.identity.curve25519,
        bob_device.otks[0].public_key, bytes_of("hello bob"), version);
    ASSERT_TRUE(established) << established.error().display_text();
    first = established->message;
    alice = {alice_device.key, established->session_pickle};
    auto accepted = accept_inbound_session(bob_device.account, bob_device.key,
                                           alice_device.identity.curve25519, first);
    ASSERT_TRUE(accepted) << accepted.error().display_text();
    EXPECT_EQ(text_of(accepted->plaintext), "hello bob");
    // The account pickle as it stands after the accept. bob_device.account still holds the one
    // from before, so a test about used-up one-time keys has to start from this copy.
    bob_account_after = accepted->account_pickle;
    bob = {bob_device.key, accepted->session_pickle};
  }

  // The arguments are the number of one-time keys and the seed of the pickle key. Alice's pickles
  // are sealed under the bytes 7 to 38 and Bob's under 9 to 40, so one side's key does not fit the
  // other's.
  Device alice_device{1, 7};
  Device bob_device{5, 9};
  WireMessage first;
  std::string bob_account_after;
  Endpoint alice;
  Endpoint bob;
};

TEST_F(Conversation, Version2PreKeyThenNormalMessagesBothWays) {
  open();
  EXPECT_EQ(first.message_type, 0);
  const Bytes raw = raw_of(first);
  EXPECT_EQ(raw[0], 3) << "the pre-key wrapper keeps version byte 3";
  EXPECT_EQ(inner_of(first).version, 4);
  EXPECT_EQ(inner_of(first).mac_size(), 32U);

  // Alice keeps sending pre-key messages until she hears back.
  const WireMessage second = alice.send("still there?");
  // Bob already has a session, so this pre-key message goes through the ordinary receive and not
  // through a second accept.
  EXPECT_EQ(second.message_type, 0);
  EXPECT_EQ(bob.receive(second).value(), "still there?");

  const WireMessage reply = bob.send("yes");
  EXPECT_EQ(reply.message_type, 1);
  EXPECT_EQ(raw_of(reply)[0], 4);
  EXPECT_EQ(inner_of(reply).mac_size(), 32U);
  EXPECT_EQ(alice.receive(reply).value(), "yes");

  // The direction changes after each message, so a session goes from sending to receiving and back
  // on every round, from a freshly stored pickle each time.
  for (int round = 0; round < 5; ++round) {
    const WireMessage from_alice = alice.send("a" + std::to_string(round));
    EXPECT_EQ(from_alice.message_type, 1);
    EXPECT_EQ(raw_of(from_alice)[0], 4);
    EXPECT_EQ(bob.receive(from_alice).value(), "a" + std::to_string(round));
    const WireMessage from_bob = bob.send("b" + std::to_string(round));
    EXPECT_EQ(alice.receive(from_bob).value(), "b" + std::to_string(round));
  }
}

TEST_F(Conversation, Version1SessionKeepsTruncatedMacsAcrossPickles) {
  open(SessionVersion::V1);
  EXPECT_EQ(inner_of(first).version, 3);
  EXPECT_EQ(inner_of(first).mac_size(), 8U);
  // Read from Bob's stored pickle: the version has to be part of it, since the later sends have
  // nothing else to learn it from.
  EXPECT_EQ(unpickle_session(bob.session, bob.key)->version(), SessionVersion::V1);
  for (int round = 0; round < 4; ++round) {
    const WireMessage from_bob = bob.send("b");
    EXPECT_EQ(raw_of(from_bob)[0], 3);
    EXPECT_EQ(inner_of(from_bob).mac_size(), 8U);
    ASSERT_TRUE(alice.receive(from_bob));
    const WireMessage from_alice = alice.send("a");
    EXPECT_EQ(raw_of(from_alice)[0], 3);
    ASSERT_TRUE(bob.receive(from_alice));
  }
}

TEST_F(Conversation, EncryptStaysPreKeyUntilAReplyIsDecrypted) {
  open();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(alice.send("x").message_type, 0);
  const WireMessage reply = bob.send("r");
  // Bob's reply exists by now but Alice has not decrypted it. Only her own receive changes the
  // message type, not the fact that Bob has answered.
  EXPECT_EQ(alice.send("before reading the reply").message_type, 0);
  ASSERT_TRUE(alice.receive(reply));
  EXPECT_EQ(alice.send("after").message_type, 1);
}

TEST_F(Conversation, EveryFlippedBitOfANormalMessageIsRefused) {
  open();
  // Bob's message moves Alice on to normal messages; without it her next one would be of type 0
  // and the byte positions below would not fit.
  ASSERT_TRUE(alice.receive(bob.send("establish")));
  const WireMessage message = alice.send("a message worth protecting");
  const Bytes raw = raw_of(message);
  const std::size_t mac_start = raw.size() - 32;
  for (std::size_t byte = 0; byte < raw.size(); ++byte) {
    for (int bit = 0; bit < 8; ++bit) {
      Bytes flipped = raw;
      flipped[byte] ^= static_cast<std::uint8_t>(1U << bit);
      // Decrypts straight from bob.session and drops the result, so each attempt starts from the
      // same pickle.
      auto result = session_decrypt(bob.session, bob.key, wire_of(1, flipped));
      ASSERT_FALSE(result) << "byte " << byte << " bit " << bit;
      const Case kind = result.error().kind();
      // Structure bytes (version, tags, lengths) fail to decode; key, index,
      // ciphertext and MAC bytes fail authentication.
      EXPECT_TRUE(kind == Case::DecryptFailed || kind == Case::InvalidMessage);
      // Bytes 0 to 2 are version, tag and length, so the 32 key bytes are 3 to 34. A changed key
      // still decodes, so the failure has to come from authentication.
      if (byte >= 3 && byte < 35) {
        EXPECT_EQ(kind, Case::DecryptFailed) << "ratchet key byte " << byte;
      }
      if (byte >= mac_start) {
        EXPECT_EQ(kind, Case::DecryptFailed) << "MAC byte " << byte;
      }
    }
  }
  // The intact message still opens: the refused attempts have used up none of its keys.
  EXPECT_EQ(bob.receive(message).value(), "a message worth protecting");
}

// One bit per byte is tried here, and only the refusal is checked, because the kind of error
// depends on which part of the wrapper or inner message was hit.
TEST_F(Conversation, FlippedBitsInAPreKeyMessageAreRefused) {
  open();
  const WireMessage message = alice.send("second pre-key message");
  const Bytes raw = raw_of(message);
  for (std::size_t byte = 0; byte < raw.size(); ++byte) {
    Bytes flipped = raw;
    flipped[byte] ^= 0x01;
    auto at_bob = session_decrypt(bob.session, bob.key, wire_of(0, flipped));
    EXPECT_FALSE(at_bob) << "byte " << byte;
  }
  EXPECT_TRUE(bob.receive(message));
}

TEST_F(Conversation, ReplayedPreKeyMessageFailsOnceTheOneTimeKeyIsUsed) {
  open();
  // Starts from the account pickle returned by the accept, which no longer has the one-time key
  // that the message names.
  auto replay = accept_inbound_session(bob_account_after, bob_device.key,
                                       alice_device.identity.curve25519, first);
  ASSERT_FALSE(replay);
  EXPECT_EQ(replay.error().kind(), Case::DecryptFailed);
}

TEST_F(Conversation, ReplayedNormalMessageFails) {
  open();
  ASSERT_TRUE(alice.receive(bob.send("establish")));
  const WireMessage message = alice.send("once");
  ASSERT_TRUE(bob.receive(message));
  // The first receive stored a pickle in which this message's key is spent, so the same bytes find
  // no key the second time.
  auto again = bob.receive(message);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind(), Case::DecryptFailed);
}

TEST_F(Conversation, OutOfOrderDeliveryWithinTheSkippedKeyBound) {
  open();
  ASSERT_TRUE(alice.receive(bob.send("establish")));
  std::vector<std::pair<WireMessage, std::string>> sent;
  // In the worst order m39 arrives first and Bob has to keep the keys of the 39 messages before
  // it.
  for (int i = 0; i < 40; ++i) {
    const std::string text = "m" + std::to_string(i);
    sent.emplace_back(alice.send(text), text);
  }
  // The fixed seed gives the same order on every run with one standard library; another library
  // may shuffle differently, so the test must not rely on a particular order.
  std::mt19937 shuffle(42);
  std::shuffle(sent.begin(), sent.end(), shuffle);
  for (const auto& [message, text] : sent) EXPECT_EQ(bob.receive(message).value(), text);
}

TEST_F(Conversation, KeysBeyondTheSkippedKeyBoundAreDropped) {
  open();
  ASSERT_TRUE(alice.receive(bob.send("establish")));
  const WireMessage oldest = alice.send("oldest");
  // When "newest" arrives, 42 keys have been skipped: the one for "oldest" and these 41. The
  // oldest is the first to go, so its message can no longer be read.
  for (int i = 0; i < 41; ++i) alice.send("skipped");
  ASSERT_TRUE(bob.receive(alice.send("newest")));
  auto late = bob.receive(oldest);
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().kind(), Case::DecryptFailed);
}

TEST_F(Conversation, GapBeyondTheLimitIsRefusedAndLeavesTheSessionUsable) {
  open();
  ASSERT_TRUE(alice.receive(bob.send("establish")));
  // A copy of the pickle that advances by itself. Its last message skips 2001 others, while alice
  // has sent none of them and can still write the next message in order.
  Endpoint ahead = alice;
  for (int i = 0; i < 2001; ++i) ahead.send("x");
  auto far = bob.receive(ahead.send("too far"));
  ASSERT_FALSE(far);
  EXPECT_EQ(far.error().kind(), Case::DecryptFailed);
  EXPECT_EQ(bob.receive(alice.send("in order")).value(), "in order");
}

TEST_F(Conversation, MessageOfAnotherSessionFails) {
  open();
  Device carol(1, 11);
  // Takes Bob's key 1, as Alice's session used key 0. The message is a valid one for Bob, but it
  // belongs to a session his endpoint does not hold.
  auto other = start_outbound_session(carol.account, carol.key, bob_device.identity.curve25519,
                                      bob_device.otks[1].public_key, bytes_of("hi"));
  ASSERT_TRUE(other);
  auto result = bob.receive(other->message);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), Case::DecryptFailed);
}

TEST_F(Conversation, DowngradedMacIsRefused) {
  // A version-2 message cut to the 8-byte form must not pass as version 1.
  open();
  ASSERT_TRUE(alice.receive(bob.send("establish")));
  Bytes raw = raw_of(alice.send("secret"));
  // Byte 3 marks version 1, and cutting 24 of the 32 MAC bytes leaves the 8 that version expects.
  // The result decodes as a version 1 message, so the refusal has to come from the session.
  raw[0] = 3;
  raw.resize(raw.size() - 24);
  auto result = bob.receive(wire_of(1, raw));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), Case::DecryptFailed);
}

TEST_F(Conversation, FailuresNeverCarrySecretsInTheirText) {
  open();
  ASSERT_TRUE(alice.receive(bob.send("establish")));
  const WireMessage message = alice.send("top secret text");
  Bytes raw = raw_of(message);
  // The last byte belongs to the MAC. Structure and ciphertext stay intact, which pins the failure
  // to the MAC check and makes the exact text below predictable.
  raw[raw.size() - 1] ^= 1;
  auto result = bob.receive(wire_of(1, raw));
  ASSERT_FALSE(result);
  const std::string text = result.error().display_text();
  EXPECT_EQ(text, "decryption failed: bad message MAC");
  EXPECT_EQ(text.find("top secret"), std::string::npos);
}

}  // namespace
}  // namespace e2e_session_test
