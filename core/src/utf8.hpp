#pragma once
#include <string>
#include <string_view>

namespace tavrin_core::utf8 {

// Length of the valid UTF-8 sequence at the start of text, or 0 when it starts
// none (overlong forms, surrogates and values beyond U+10FFFF included).
std::size_t sequence_length(std::string_view text);

// The text with every maximal invalid UTF-8 subsequence replaced by one U+FFFD
// (the WHATWG decoder's rule), so later JSON reading never sees bad bytes.
std::string to_valid_lossy(std::string_view bytes);

// The text without Unicode White_Space at both ends (or at its end). Only whole
// encodings are removed, so a broken sequence next to the space stays.
std::string_view trim_white_space(std::string_view text);
std::string_view trim_white_space_end(std::string_view text);

}  // namespace tavrin_core::utf8
