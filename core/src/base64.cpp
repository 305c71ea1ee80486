#include "base64.hpp"

#include <sodium.h>

namespace tavrin_core::base64 {
namespace {

int sodium_variant(Form form) {
  switch (form) {
    case Form::StandardPadded: return sodium_base64_VARIANT_ORIGINAL;
    case Form::StandardUnpadded: return sodium_base64_VARIANT_ORIGINAL_NO_PADDING;
    case Form::UrlUnpadded: return sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  }
  return sodium_base64_VARIANT_ORIGINAL;
}

// libsodium 1.0.18 maps some bytes above 0x7f onto alphabet values, so the
// alphabet is checked here before its decoder runs.
bool in_alphabet(std::string_view text, Form form) {
  const bool url = form == Form::UrlUnpadded;
  for (const char c : text) {
    const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    const bool extra = url ? (c == '-' || c == '_') : (c == '+' || c == '/');
    const bool padding = form == Form::StandardPadded && c == '=';
    if (!alnum && !extra && !padding) return false;
  }
  return true;
}

}  // namespace

std::string encode(std::span<const std::uint8_t> bytes, Form form) {
  const int variant = sodium_variant(form);
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), variant);
  out.resize(out.size() - 1);  // the encoder writes a terminating NUL
  return out;
}

std::string encode(std::string_view bytes, Form form) {
  return encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), form);
}

std::optional<Bytes> decode(std::string_view text, Form form) {
  // libsodium rejects non-canonical padding and non-zero unused bits itself; the
  // end pointer catches a decoder that stopped early (e.g. at a stray "=").
  if (!in_alphabet(text, form)) return std::nullopt;
  Bytes out(text.size() / 4 * 3 + 3);
  std::size_t written = 0;
  const char* end = nullptr;
  const int status = sodium_base642bin(out.data(), out.size(), text.data(), text.size(),
                                       /*ignore=*/nullptr, &written, &end, sodium_variant(form));
  if (status != 0 || end != text.data() + text.size()) return std::nullopt;
  out.resize(written);
  return out;
}

}  // namespace tavrin_core::base64
