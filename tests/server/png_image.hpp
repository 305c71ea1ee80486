#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin_test {

enum class PngColour : std::uint8_t { rgb = 2, rgba = 6 };

// A PNG file of 8-bit pixels; `rows` holds each row's filter byte (0) and its
// pixels, top to bottom.
std::string encode_png(std::uint32_t width, std::uint32_t height, PngColour colour,
                       std::string_view rows);

}  // namespace tavrin_test
