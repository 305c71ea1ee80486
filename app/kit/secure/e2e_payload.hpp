#pragma once
// The plaintext of a secure message. A text is its own UTF-8 bytes; a file,
// video or voice message is one compact JSON object whose members come in a
// fixed order. The reader never throws: what it cannot read as an object it
// reads as text, and only bytes that are neither give no message.
//
// Plain C++ without Qt, so that the reader can be fuzzed on its own.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavrin_app::e2e {

struct E2EPayload {
  std::string kind;
  std::string body;
  std::optional<std::string> data_b64{};
  std::optional<std::string> filename{};
  std::optional<std::string> mime_type{};
  std::optional<std::string> waveform_b64{};
  std::optional<double> duration_secs{};
  std::optional<std::string> poster_b64{};
  std::optional<std::int64_t> width{};
  std::optional<std::int64_t> height{};
  friend bool operator==(const E2EPayload&, const E2EPayload&) = default;
};

// The largest file a secure message carries.
inline constexpr std::size_t kE2eDateiGrenze = 3'400'000;
// Base64 of the largest file plus room for a poster frame and the other
// members; a plaintext above it is not decoded at all.
inline constexpr std::size_t kKlartextGrenze = (kE2eDateiGrenze + 2) / 3 * 4 + 512 * 1024;

// The plaintext of a payload; nothing when the object cannot be encoded
// (text that is not UTF-8).
std::optional<std::string> klartext(const E2EPayload& payload);

// The JSON object alone, with the members in their order and absent ones
// left out; nothing when it cannot be encoded.
std::optional<std::string> kodiere(const E2EPayload& payload);
// Nothing unless the text is an object with string `kind` and `body` and
// every other known member of its type (null counts as absent). Nesting
// deeper than a few levels is refused where it starts, unread.
std::optional<E2EPayload> dekodiere(std::string_view json);

using Bytes = std::vector<std::uint8_t>;

namespace gelesen {
struct Text {
  std::string text;
  friend bool operator==(const Text&, const Text&) = default;
};
struct Datei {
  Bytes daten;
  std::string filename;
  std::string mimeType;
  friend bool operator==(const Datei&, const Datei&) = default;
};
struct Sprache {
  Bytes daten;
  std::string filename;
  std::optional<std::string> mimeType;
  Bytes waveform;
  double durationSecs = 0;
  friend bool operator==(const Sprache&, const Sprache&) = default;
};
struct Video {
  Bytes daten;
  std::string filename;
  std::string mimeType;
  std::optional<Bytes> poster;
  double durationSecs = 0;
  friend bool operator==(const Video&, const Video&) = default;
};
// Neither an object nor UTF-8 text: nothing is shown.
struct Keine {
  friend bool operator==(const Keine&, const Keine&) = default;
};
// Larger than any message a partner may send: not decoded.
struct ZuGross {
  friend bool operator==(const ZuGross&, const ZuGross&) = default;
};
}  // namespace gelesen
using Gelesen = std::variant<gelesen::Text, gelesen::Datei, gelesen::Sprache, gelesen::Video,
                             gelesen::Keine, gelesen::ZuGross>;

Gelesen lies(std::string_view klartext);

// Standard base64 with padding and no line breaks; nothing for anything else.
std::optional<Bytes> base64Lesen(std::string_view text);
bool gueltigesUtf8(std::string_view text);

}  // namespace tavrin_app::e2e
