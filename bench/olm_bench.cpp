// Encrypt + decrypt of a 200-byte message in an established session: our Olm
// (session version 2, message bytes to and from the wire form) against libolm
// (version 1, which base64-encodes inside olm_encrypt/olm_decrypt) in the same run.
#include <benchmark/benchmark.h>
#include <olm/olm.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/e2e_test_support.hpp"
#include "crypto/primitives.hpp"
#include "e2e/e2e.hpp"
#include "ratio_reporter.hpp"

namespace {

using namespace tavrin_core::e2e;
using Bytes = std::vector<std::uint8_t>;

// Both libraries encrypt these same bytes, so the ratio compares equal work.
const Bytes kPlaintext(200, 'x');

Bytes random_bytes(std::size_t size) {
  Bytes bytes(size);
  tavrin_core::crypto::random_fill(bytes);
  return bytes;
}

// libolm returns olm_error() in place of a length or count, so each result has to pass here before
// it is used as a size.
void check(std::size_t result) {
  if (result == olm_error()) throw std::runtime_error("libolm call failed");
}

using e2e_test::RepliedPair;

// The pair comes back pickled, together with the key that opens both pickles.
RepliedPair our_pair() { return e2e_test::replied_pair(Bytes(32, 5), kPlaintext); }

// Unpickling happens once, before the loop, so the timing covers only the live sessions. Messages
// go from Alice to Bob alone, and each is decrypted before the next is encrypted, which keeps both
// ratchets in step.
void BM_OursEncryptDecrypt(benchmark::State& state) {
  const RepliedPair pair = our_pair();
  Session alice = unpickle_session(pair.alice_pickle, pair.key).value();
  Session bob = unpickle_session(pair.bob_pickle, pair.key).value();
  for (auto _ : state) {
    const WireMessage wire = olm_to_wire(alice.encrypt(kPlaintext));
    auto plaintext = bob.decrypt(wire_to_olm(wire).value());
    // An error set here reaches RatioReporter, which lists the run as failed and makes the program
    // return 1.
    if (!plaintext) state.SkipWithError("decryption failed");
    benchmark::DoNotOptimize(plaintext);
  }
}
BENCHMARK(BM_OursEncryptDecrypt);

// The whole stateless operation as the application calls it: unpickle, step, pickle.
void BM_OursPickledOperations(benchmark::State& state) {
  RepliedPair pair = our_pair();
  for (auto _ : state) {
    auto sent = session_encrypt(pair.alice_pickle, pair.key, kPlaintext).value();
    auto received = session_decrypt(pair.bob_pickle, pair.key, sent.message).value();
    // Each step must start from the state the last one left. With Alice's old pickle the next
    // message would reuse a message key that Bob has already spent.
    pair.alice_pickle = std::move(sent.session_pickle);
    pair.bob_pickle = std::move(received.session_pickle);
    benchmark::DoNotOptimize(received.plaintext);
  }
}
// No ratio names this benchmark; its time appears only in the console table.
BENCHMARK(BM_OursPickledOperations);

// Holds an established libolm session between two parties. libolm builds its objects inside memory
// the caller supplies, so the vectors own the storage and the OlmSession pointers refer into it;
// the vectors must not be resized afterwards.
class LibolmPair {
 public:
  LibolmPair()
      : alice_account_(olm_account_size()),
        bob_account_(olm_account_size()),
        alice_session_(olm_session_size()),
        bob_session_(olm_session_size()) {
    OlmAccount* alice_account = olm_account(alice_account_.data());
    OlmAccount* bob_account = olm_account(bob_account_.data());
    alice_ = olm_session(alice_session_.data());
    bob_ = olm_session(bob_session_.data());
    // Each account needs its identity keys before a session can be made from it. libolm takes its
    // randomness from the caller, who first asks how many bytes the call needs.
    for (OlmAccount* account : {alice_account, bob_account}) {
      Bytes random = random_bytes(olm_create_account_random_length(account));
      check(olm_create_account(account, random.data(), random.size()));
    }
    // Only Bob needs a one-time key, because Alice opens the session towards him.
    Bytes random = random_bytes(olm_account_generate_one_time_keys_random_length(bob_account, 1));
    check(olm_account_generate_one_time_keys(bob_account, 1, random.data(), random.size()));
    const std::string bob_identity = identity_of(bob_account);
    std::string otks(olm_account_one_time_keys_length(bob_account), '\0');
    check(olm_account_one_time_keys(bob_account, otks.data(), otks.size()));
    // The keys sit in an object under "curve25519", indexed by key id. One key was generated, so
    // the first entry is the one wanted, whatever its id.
    const std::string otk = nlohmann::json::parse(otks)["curve25519"].begin()->get<std::string>();
    random = random_bytes(olm_create_outbound_session_random_length(alice_));
    check(olm_create_outbound_session(alice_, alice_account, bob_identity.data(),
                                      bob_identity.size(), otk.data(), otk.size(), random.data(),
                                      random.size()));
    const std::string prekey = encrypt(alice_);
    // olm_create_inbound_session overwrites the message it reads, so it gets a copy and the
    // original is left for the decryption below.
    std::string copy = prekey;
    check(olm_create_inbound_session(bob_, bob_account, copy.data(), copy.size()));
    decrypt(bob_, 0, prekey);
    // Bob's reply completes the session. Until Alice has decrypted one, she keeps sending pre-key
    // messages (type 0), and the timed loop, which decrypts as type 1, would fail.
    decrypt(alice_, 1, encrypt(bob_));
  }
  ~LibolmPair() {
    olm_clear_session(alice_);
    olm_clear_session(bob_);
  }
  // A copied pair would hold pointers into the source's buffers.
  LibolmPair(const LibolmPair&) = delete;
  LibolmPair& operator=(const LibolmPair&) = delete;

  OlmSession* alice() { return alice_; }
  OlmSession* bob() { return bob_; }

  // Used for the setup only; the timed loop calls libolm directly to reuse its buffers.
  static std::string encrypt(OlmSession* session) {
    Bytes random = random_bytes(olm_encrypt_random_length(session));
    std::string message(olm_encrypt_message_length(session, kPlaintext.size()), '\0');
    check(olm_encrypt(session, kPlaintext.data(), kPlaintext.size(), random.data(), random.size(),
                      message.data(), message.size()));
    return message;
  }

  // The message is taken by value because libolm decodes it in place. Its base64 length is more
  // than the plaintext can need, so it serves as the output size.
  static std::size_t decrypt(OlmSession* session, std::size_t type, std::string message) {
    std::vector<std::uint8_t> plaintext(message.size());
    const std::size_t length = olm_decrypt(session, type, message.data(), message.size(),
                                           plaintext.data(), plaintext.size());
    check(length);
    return length;
  }

 private:
  static std::string identity_of(OlmAccount* account) {
    std::string json(olm_account_identity_keys_length(account), '\0');
    check(olm_account_identity_keys(account, json.data(), json.size()));
    return nlohmann::json::parse(json)["curve25519"].get<std::string>();
  }

  std::vector<std::uint8_t> alice_account_, bob_account_, alice_session_, bob_session_;
  OlmSession* alice_;
  OlmSession* bob_;
};

void BM_LibolmEncryptDecrypt(benchmark::State& state) {
  LibolmPair pair;
  // Only the first message after the reply draws a new ratchet key.
  Bytes random = random_bytes(olm_encrypt_random_length(pair.alice()));
  std::string message;
  // Room for the whole message up front, so the resize in the loop does not allocate: 200 bytes
  // pad to 208 and take about 280 characters in base64, before the header and MAC.
  message.reserve(1024);
  std::vector<std::uint8_t> plaintext(1024);
  for (auto _ : state) {
    // The length grows with the chain index's varint.
    message.resize(olm_encrypt_message_length(pair.alice(), kPlaintext.size()));
    if (olm_encrypt(pair.alice(), kPlaintext.data(), kPlaintext.size(), random.data(),
                    random.size(), message.data(), message.size()) == olm_error()) {
      state.SkipWithError(olm_session_last_error(pair.alice()));
      // Without a valid message there is nothing for Bob to decrypt.
      break;
    }
    // olm_decrypt decodes the base64 in place, so it gets the text's own buffer.
    std::size_t length = olm_decrypt(pair.bob(), 1, message.data(), message.size(),
                                     plaintext.data(), plaintext.size());
    if (length == olm_error()) state.SkipWithError("libolm decryption failed");
    benchmark::DoNotOptimize(length);
  }
}
BENCHMARK(BM_LibolmEncryptDecrypt);

}  // namespace

int main(int argc, char** argv) {
  // The names must equal the registered function names, or the reporter finds no ratio and the
  // program returns 1.
  return tavrin_bench::run_with_ratio(argc, argv,
                                      {"ratio ours/libolm (encrypt+decrypt, 200 bytes)",
                                       "BM_OursEncryptDecrypt", "BM_LibolmEncryptDecrypt"});
}
