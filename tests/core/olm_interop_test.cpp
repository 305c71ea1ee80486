// Interoperability with libolm, which speaks session version 1 only: our
// inbound side answers its sessions, and our outbound side (forced to version
// 1 here; the product never does this) is answered by it.
#include <gtest/gtest.h>
#include <olm/olm.h>
#include <sodium.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <random>

#include "e2e/e2e_testing.hpp"
#include "e2e_test_support.hpp"

namespace olm_interop_test {
namespace {

using namespace tavrin_core::e2e;
using e2e_test::Bytes;
using e2e_test::bytes_of;
using e2e_test::Device;
using e2e_test::Endpoint;
using e2e_test::text_of;
using tavrin_core::base64::Form;

// The zero check matters because libolm may ask for no random bytes at all, for instance when
// encrypting on a chain it already has, and data() of an empty vector may be null.
Bytes random_bytes(std::size_t size) {
  Bytes bytes(size);
  if (size != 0) randombytes_buf(bytes.data(), bytes.size());
  return bytes;
}

// libolm writes unpadded base64; the wire form is padded.
std::string padded(const std::string& unpadded) {
  return tavrin_core::base64::encode(
      tavrin_core::base64::decode(unpadded, Form::StandardUnpadded).value(), Form::StandardPadded);
}
// The way back, for wire messages on their way into libolm. Text that is not valid padded base64
// stops at value() and does not reach the library.
std::string unpadded(const std::string& padded_text) {
  return tavrin_core::base64::encode(
      tavrin_core::base64::decode(padded_text, Form::StandardPadded).value(),
      Form::StandardUnpadded);
}

// Holds a libolm account in memory that this class provides, as the C interface demands. Copying
// is ruled out because the copied pointer would still refer to the first object's buffer.
class LibolmAccount {
 public:
  // memory_ is declared before account_ and so is initialised first; the other order would hand
  // libolm a buffer that does not exist yet.
  LibolmAccount() : memory_(olm_account_size()), account_(olm_account(memory_.data())) {
    Bytes random = random_bytes(olm_create_account_random_length(account_));
    check(olm_create_account(account_, random.data(), random.size()));
  }
  // Wipes the keys while the buffer is still there: the members are destroyed after this body has
  // run.
  ~LibolmAccount() { olm_clear_account(account_); }
  LibolmAccount(const LibolmAccount&) = delete;
  LibolmAccount& operator=(const LibolmAccount&) = delete;

  OlmAccount* get() { return account_; }

  std::string curve25519() {
    // libolm writes into a buffer of the caller's and adds no terminator, so the string gets its
    // exact length beforehand.
    std::string json(olm_account_identity_keys_length(account_), '\0');
    check(olm_account_identity_keys(account_, json.data(), json.size()));
    return nlohmann::json::parse(json)["curve25519"].get<std::string>();
  }

  // Makes one key, reads it, then marks it as published. libolm lists only unpublished keys, so
  // the mark has to come after the reading, and it is what leaves just the new key in the list on
  // a later call. That is why begin() is enough to find it.
  std::string new_one_time_key() {
    Bytes random = random_bytes(olm_account_generate_one_time_keys_random_length(account_, 1));
    check(olm_account_generate_one_time_keys(account_, 1, random.data(), random.size()));
    std::string json(olm_account_one_time_keys_length(account_), '\0');
    check(olm_account_one_time_keys(account_, json.data(), json.size()));
    olm_account_mark_keys_as_published(account_);
    return nlohmann::json::parse(json)["curve25519"].begin()->get<std::string>();
  }

 private:
  // libolm reports failure through one special size value and keeps the reason in the account.
  // Throwing makes a broken setup fail the test with that reason.
  void check(std::size_t result) {
    if (result == olm_error()) throw std::runtime_error(olm_account_last_error(account_));
  }
  // Owns the bytes that account_ points into; it must not be resized once the account has been
  // created.
  std::vector<std::uint8_t> memory_;
  OlmAccount* account_;
};

// Follows the same memory rules as LibolmAccount. A new object holds no usable session until
// open_outbound or open_inbound has succeeded, and one of them must come before encrypt or
// decrypt.
class LibolmSession {
 public:
  LibolmSession() : memory_(olm_session_size()), session_(olm_session(memory_.data())) {}
  ~LibolmSession() { olm_clear_session(session_); }
  LibolmSession(const LibolmSession&) = delete;
  LibolmSession& operator=(const LibolmSession&) = delete;

  // identity and otk are the peer's public keys. They are passed on as they come, without the
  // change of base64 form that message bodies go through.
  void open_outbound(LibolmAccount& account, const std::string& identity, const std::string& otk) {
    Bytes random = random_bytes(olm_create_outbound_session_random_length(session_));
    check(olm_create_outbound_session(session_, account.get(), identity.data(), identity.size(),
                                      otk.data(), otk.size(), random.data(), random.size()));
  }

  // Returns the plaintext of the pre-key message that opens the session.
  std::optional<std::string> open_inbound(LibolmAccount& account, const std::string& identity,
                                          const WireMessage& message) {
    // libolm decodes its input in place and ruins the buffer, so this is a copy used for creating
    // the session only; decrypt makes its own from the message.
    std::string body = unpadded(message.ciphertext);
    check(olm_create_inbound_session_from(session_, account.get(), identity.data(), identity.size(),
                                          body.data(), body.size()));
    // Creating the session leaves the one-time key in the account, and it has to be removed
    // separately so that it serves one session only. check() is not used because this call records
    // its error in the account, not in the session.
    if (olm_remove_one_time_keys(account.get(), session_) == olm_error())
      throw std::runtime_error("one-time key not removed");
    // The session now exists but the message is still unread. A message that libolm turns down at
    // this step gives nullopt, while a failure in the steps above throws.
    return decrypt(message);
  }

  WireMessage encrypt(const std::string& plaintext) {
    // Type, random length and message length depend on the current ratchet state, so they are
    // asked for before olm_encrypt moves that state on.
    const std::size_t type = olm_encrypt_message_type(session_);
    Bytes random = random_bytes(olm_encrypt_random_length(session_));
    std::string body(olm_encrypt_message_length(session_, plaintext.size()), '\0');
    check(olm_encrypt(session_, plaintext.data(), plaintext.size(), random.data(), random.size(),
                      body.data(), body.size()));
    return {static_cast<std::uint8_t>(type), padded(body)};
  }

  // Failure is an ordinary result here, since one test expects a refusal. The reason can then be
  // read through last_error().
  std::optional<std::string> decrypt(const WireMessage& message) {
    std::string body = unpadded(message.ciphertext);
    // Asking for the maximum length destroys the buffer it is given, so that call gets a scratch
    // copy and body stays whole for olm_decrypt.
    std::string scratch = body;
    const std::size_t max = olm_decrypt_max_plaintext_length(session_, message.message_type,
                                                             scratch.data(), scratch.size());
    if (max == olm_error()) return std::nullopt;
    std::string plaintext(max, '\0');
    const std::size_t length = olm_decrypt(session_, message.message_type, body.data(), body.size(),
                                           plaintext.data(), plaintext.size());
    if (length == olm_error()) return std::nullopt;
    // The maximum still counts the cipher padding, so the string is cut to the length really
    // written.
    plaintext.resize(length);
    return plaintext;
  }

  std::string last_error() { return olm_session_last_error(session_); }

 private:
  void check(std::size_t result) {
    if (result == olm_error()) throw std::runtime_error(olm_session_last_error(session_));
  }
  std::vector<std::uint8_t> memory_;
  OlmSession* session_;
};

TEST(OlmInterop, OurInboundSideAnswersLibolmInVersion1) {
  const Device bob(2, 9);
  LibolmAccount alice_account;
  LibolmSession alice;
  alice.open_outbound(alice_account, bob.identity.curve25519, bob.otks[0].public_key);

  const WireMessage prekey = alice.encrypt("hello from libolm");
  ASSERT_EQ(prekey.message_type, 0);
  auto accepted = accept_inbound_session(bob.account, bob.key, alice_account.curve25519(), prekey);
  ASSERT_TRUE(accepted) << accepted.error().display_text();
  EXPECT_EQ(text_of(accepted->plaintext), "hello from libolm");
  Endpoint ours{bob.key, accepted->session_pickle};
  EXPECT_EQ(unpickle_session(ours.session, ours.key)->version(), SessionVersion::V1);

  // A second pre-key message before any reply, then the replies.
  EXPECT_EQ(ours.receive(alice.encrypt("again")).value(), "again");
  // This is the first message libolm gets back. Until it has decrypted one it keeps sending
  // pre-key messages, which is why "again" went to the session already accepted.
  const WireMessage reply = ours.send("hello from us");
  EXPECT_EQ(reply.message_type, 1);
  // The first raw byte of an Olm message is its version, and libolm takes no other value than 3.
  EXPECT_EQ(e2e_test::raw_of(reply)[0], 3);
  // On failure libolm's error text takes the place of the plaintext, so the failed comparison
  // names the cause.
  EXPECT_EQ(alice.decrypt(reply).value_or(alice.last_error()), "hello from us");

  const WireMessage normal = alice.encrypt("now normal");
  EXPECT_EQ(normal.message_type, 1);
  EXPECT_EQ(ours.receive(normal).value(), "now normal");
  EXPECT_EQ(alice.decrypt(ours.send("and back")).value_or(alice.last_error()), "and back");
}

TEST(OlmInterop, LibolmAnswersOurOutboundSessionForcedToVersion1) {
  const Device alice(1, 7);
  LibolmAccount bob_account;
  const std::string otk = bob_account.new_one_time_key();
  auto established = internal::start_outbound_session_with_version(
      alice.account, alice.key, bob_account.curve25519(), otk, bytes_of("hello libolm"),
      SessionVersion::V1);
  ASSERT_TRUE(established);
  Endpoint ours{alice.key, established->session_pickle};

  LibolmSession bob;
  // The message made together with the session already carries the first plaintext, so opening and
  // reading are one step.
  EXPECT_EQ(bob.open_inbound(bob_account, alice.identity.curve25519, established->message),
            "hello libolm");
  EXPECT_EQ(bob.decrypt(ours.send("second")).value_or(bob.last_error()), "second");
  EXPECT_EQ(ours.receive(bob.encrypt("reply")).value(), "reply");
  // The reply just received is what lets our side drop the pre-key form; "second" was sent before
  // it.
  const WireMessage normal = ours.send("normal now");
  EXPECT_EQ(normal.message_type, 1);
  EXPECT_EQ(bob.decrypt(normal).value_or(bob.last_error()), "normal now");
}

TEST(OlmInterop, LibolmRefusesOurVersion2Messages) {
  // Why the product's own sessions cannot run on libolm.
  const Device alice(1, 7);
  LibolmAccount bob_account;
  const std::string otk = bob_account.new_one_time_key();
  auto established = start_outbound_session(alice.account, alice.key, bob_account.curve25519(), otk,
                                            bytes_of("v2"));
  ASSERT_TRUE(established);
  LibolmSession bob;
  // nullopt rather than an exception shows that libolm accepts the keys in the pre-key message and
  // creates the session; only the decryption is refused.
  EXPECT_EQ(bob.open_inbound(bob_account, alice.identity.curve25519, established->message),
            std::nullopt);
  EXPECT_EQ(bob.last_error(), "BAD_MESSAGE_VERSION");
}

// Sends `count` messages from one side and delivers them shuffled in blocks
// that stay within the skipped-key bound.
template <class Send, class Receive>
void exchange_out_of_order(int count, std::mt19937& random, Send send, Receive receive) {
  std::vector<std::pair<WireMessage, std::string>> batch;
  for (int i = 0; i < count; ++i) {
    // The trailing dots run from 0 to 16 and start over, so message 16 has sixteen and message 17
    // none. The plaintext lengths thus vary across the cipher's block size.
    const std::string text = "message " + std::to_string(i) + std::string(i % 17, '.');
    batch.emplace_back(send(text), text);
  }
  // All messages are encrypted before the first is delivered. The whole block is then delivered,
  // so no gap is carried into the next one.
  std::shuffle(batch.begin(), batch.end(), random);
  for (const auto& [message, text] : batch) ASSERT_EQ(receive(message), text);
}

TEST(OlmInterop, LongExchangeBothWaysWithOutOfOrderDelivery) {
  const Device bob(1, 9);
  LibolmAccount alice_account;
  LibolmSession alice;
  alice.open_outbound(alice_account, bob.identity.curve25519, bob.otks[0].public_key);
  auto accepted = accept_inbound_session(bob.account, bob.key, alice_account.curve25519(),
                                         alice.encrypt("start"))
                      .value();
  Endpoint ours{bob.key, accepted.session_pickle};
  // A fixed seed repeats the same shuffles, so a failure can be reproduced.
  std::mt19937 random(7);

  const auto libolm_send = [&](const std::string& text) { return alice.encrypt(text); };
  const auto libolm_receive = [&](const WireMessage& m) {
    // The sent texts all begin with "message", so an error in angle brackets cannot pass for one
    // of them.
    return alice.decrypt(m).value_or("<" + alice.last_error() + ">");
  };
  const auto our_send = [&](const std::string& text) { return ours.send(text); };
  const auto our_receive = [&](const WireMessage& m) {
    auto result = ours.receive(m);
    return result ? *result : "<" + result.error().display_text() + ">";
  };
  for (int round = 0; round < 12; ++round) {
    // Gives 1, 8, 15, 22 and 29 messages, then wraps to 6. The largest block is 29 here and 32 in
    // the other direction, where 3 are added. Changing direction twice a round makes both sides
    // keep starting new chains.
    const int count = 1 + (round * 7) % 30;
    exchange_out_of_order(count, random, our_send, libolm_receive);
    exchange_out_of_order(count + 3, random, libolm_send, our_receive);
  }
}

TEST(OlmInterop, LongExchangeWithOurOutboundSide) {
  const Device alice(1, 7);
  LibolmAccount bob_account;
  const std::string otk = bob_account.new_one_time_key();
  auto established = internal::start_outbound_session_with_version(
      alice.account, alice.key, bob_account.curve25519(), otk, bytes_of("start"),
      SessionVersion::V1);
  Endpoint ours{alice.key, established->session_pickle};
  LibolmSession bob;
  // This must succeed before the loop, because libolm sends first there and cannot encrypt without
  // a session.
  ASSERT_TRUE(bob.open_inbound(bob_account, alice.identity.curve25519, established->message));
  std::mt19937 random(11);
  for (int round = 0; round < 12; ++round) {
    // Grows from 1 to 31 in steps of 5 and is back at 1 in round 7.
    const int count = 1 + (round * 5) % 35;
    exchange_out_of_order(
        count, random, [&](const std::string& t) { return bob.encrypt(t); },
        [&](const WireMessage& m) {
          auto result = ours.receive(m);
          return result ? *result : "<" + result.error().display_text() + ">";
        });
    exchange_out_of_order(
        count, random, [&](const std::string& t) { return ours.send(t); },
        [&](const WireMessage& m) {
          return bob.decrypt(m).value_or("<" + bob.last_error() + ">");
        });
  }
}

}  // namespace
}  // namespace olm_interop_test
