// Arbitrary text as an account or session pickle: refused without a crash.
// Forging the authentication tag is out of reach, so nothing may open.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "e2e/e2e.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::uint8_t> key(32, 5);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (tavrin_core::e2e::unpickle_account(text, key)) std::abort();
  if (tavrin_core::e2e::unpickle_session(text, key)) std::abort();
  return 0;
}
