#pragma once
#include <string>
#include <string_view>

namespace tavrin_core::utf8 {

// The text with every maximal invalid UTF-8 subsequence replaced by one U+FFFD
// (the WHATWG decoder's rule), so later JSON reading never sees bad bytes.
std::string to_valid_lossy(std::string_view bytes);

}  // namespace tavrin_core::utf8
