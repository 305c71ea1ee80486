// Arbitrary wire messages against one fixed pair of sessions: the first byte
// picks the message type, the rest are the Olm bytes. Also the same input as
// the wire text itself. Nothing may crash, and the session state of a failed
// decryption must stay usable.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base64.hpp"
#include "core/e2e_test_support.hpp"
#include "e2e/e2e.hpp"

namespace {

using namespace tavrin_core::e2e;

// Bob has received from Alice and replied.
const e2e_test::RepliedPair& sessions() {
  static const e2e_test::RepliedPair fixed =
      e2e_test::replied_pair(std::vector<std::uint8_t>(32, 3), {'h', 'i'});
  return fixed;
}

void try_decrypt(const Session& session, const WireMessage& wire) {
  auto message = wire_to_olm(wire);
  if (!message) return;
  if (olm_to_wire(*message) != wire) std::abort();  // decoding keeps the bytes
  Session copy = session;
  (void)copy.decrypt(*message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Session bob = unpickle_session(sessions().bob_pickle, sessions().key).value();
  static const Session alice = unpickle_session(sessions().alice_pickle, sessions().key).value();
  if (size == 0) return 0;
  const std::vector<std::uint8_t> bytes(data + 1, data + size);
  const WireMessage wire{
      static_cast<std::uint8_t>(data[0] % 3),
      tavrin_core::base64::encode(bytes, tavrin_core::base64::Form::StandardPadded)};
  try_decrypt(bob, wire);
  try_decrypt(alice, wire);
  const std::string text(reinterpret_cast<const char*>(data), size);
  try_decrypt(bob, WireMessage{1, text});
  return 0;
}
