// The stand-in server's decoders of client input: query strings, percent
// decoding and multipart bodies. No crash; decoded pairs survive re-encoding.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "server/form_codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& [key, value] : tavrin_test::parse_query(text)) {
    const auto again = tavrin_test::parse_query(tavrin_test::form_encode(key) + "=" +
                                                tavrin_test::form_encode(value));
    if (again.size() != 1 || again[0].first != key || again[0].second != value) std::abort();
  }
  (void)tavrin_test::percent_decode(text, false);
  // First line: a Content-Type value; the rest: the body.
  const std::size_t newline = text.find('\n');
  if (newline != std::string_view::npos) {
    if (const auto boundary = tavrin_test::multipart_boundary(text.substr(0, newline))) {
      (void)tavrin_test::parse_multipart(text.substr(newline + 1), *boundary);
    }
  }
  return 0;
}
