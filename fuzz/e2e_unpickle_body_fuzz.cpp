// Fuzzed pickle contents sealed under a fixed key, so the field readers behind
// the authentication tag see every input. The first byte picks account or
// session, the rest is the sealed body. Whatever opens must pickle back to the
// very same body: the encoding has exactly one form per state.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <string>

#include "e2e/e2e.hpp"
#include "e2e/pickle.hpp"

namespace {

using namespace tavrin_core::e2e;

const std::array<std::uint8_t, kPickleKeySize> kKey = [] {
  std::array<std::uint8_t, kPickleKeySize> key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(0x40 + i);
  return key;
}();

// The body a pickle text holds; it was sealed here, so it must open.
std::span<const std::uint8_t> same_body_or_abort(PickleKind kind, const std::string& text,
                                                 std::span<const std::uint8_t> expected) {
  const auto body = open_pickle(kind, text, kKey);
  if (!body) std::abort();
  const auto reopened = body->span();
  if (!std::equal(reopened.begin(), reopened.end(), expected.begin(), expected.end())) std::abort();
  return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> body(data + 1, size - 1);
  const PickleKind kind = (data[0] & 1) != 0 ? PickleKind::Session : PickleKind::Account;
  const std::string text = seal_pickle(kind, body, kKey);

  if (kind == PickleKind::Account) {
    // The other kind never opens, whatever the body.
    if (Session::unpickle(text, kKey)) std::abort();
    const auto account = Account::unpickle(text, kKey);
    if (!account) return 0;
    (void)same_body_or_abort(kind, account->pickle(kKey), body);
    (void)account->unpublished_one_time_keys();
  } else {
    if (Account::unpickle(text, kKey)) std::abort();
    auto session = Session::unpickle(text, kKey);
    if (!session) return 0;
    (void)same_body_or_abort(kind, session->pickle(kKey), body);
    // A restored session must be able to go on; encrypting touches the chains
    // and keys that were read.
    // A body naming an unusable peer key can only come from our own writer
    // (the key authenticates it); encrypt refuses it with logic_error, which
    // the boundary reports as an internal failure.
    const std::uint8_t text_byte = 'x';
    try {
      (void)session->encrypt({&text_byte, 1});
    } catch (const std::logic_error&) {
    }
  }
  return 0;
}
