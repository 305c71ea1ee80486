#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin_core::utf8 {

// Length of the valid UTF-8 sequence at the start of text, or 0 when it starts
// none (overlong forms, surrogates and values beyond U+10FFFF included).
std::size_t sequence_length(std::string_view text);

// The first `count` characters of UTF-8 text, never splitting a sequence; a
// byte that starts no valid sequence counts as one character.
std::string_view first_chars(std::string_view text, std::size_t count);

// The text when it has at most `max_chars` characters, else its first
// `max_chars` followed by "…".
std::string shortened(std::string_view text, std::size_t max_chars);

// The text with every maximal invalid UTF-8 subsequence replaced by one U+FFFD
// (the WHATWG decoder's rule), so later JSON reading never sees bad bytes.
std::string to_valid_lossy(std::string_view bytes);
// The same, or nothing once the valid text would pass `max_bytes`: made
// valid, an invalid byte takes three.
std::optional<std::string> to_valid_lossy_within(std::string_view bytes, std::size_t max_bytes);

// The text without Unicode White_Space at both ends (or at its end). Only whole
// encodings are removed, so a broken sequence next to the space stays.
std::string_view trim_white_space(std::string_view text);
std::string_view trim_white_space_end(std::string_view text);

}  // namespace tavrin_core::utf8
