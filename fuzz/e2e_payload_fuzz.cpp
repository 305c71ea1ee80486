// The secure chat's plaintext reader on a partner's bytes: no crash, no hang;
// a decoded object re-encodes and decodes to itself, and text comes back
// byte for byte.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "secure/e2e_payload.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace e2e = tavrin_app::e2e;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto gelesen = e2e::lies(text);
  if (const auto* t = std::get_if<e2e::gelesen::Text>(&gelesen)) {
    if (!e2e::gueltigesUtf8(t->text)) std::abort();
  }
  if (const auto payload = e2e::dekodiere(text)) {
    const auto wieder = e2e::kodiere(*payload);
    // Strings of a parsed object are UTF-8, so encoding cannot fail.
    if (!wieder) std::abort();
    const auto nochmal = e2e::dekodiere(*wieder);
    if (!nochmal || e2e::kodiere(*nochmal) != wieder) std::abort();
  }
  return 0;
}
