#pragma once
// The core's one base64 codec. Every decoder is strict: no white space, the
// form's own alphabet and padding rule, zero unused trailing bits.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin_core::base64 {

using Bytes = std::vector<std::uint8_t>;

enum class Form {
  StandardPadded,    // RFC 4648 "+/", canonical "=" padding
  StandardUnpadded,  // RFC 4648 "+/", no padding
  UrlUnpadded,       // RFC 4648 "-_", no padding
};

std::string encode(std::span<const std::uint8_t> bytes, Form form);
std::string encode(std::string_view bytes, Form form);

// Absent when the text is not exactly one encoding of the given form.
std::optional<Bytes> decode(std::string_view text, Form form);

}  // namespace tavrin_core::base64
