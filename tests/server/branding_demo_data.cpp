// The demo server's logo: a blue tile with a white speech bubble, drawn here
// and served as a PNG (the client decodes PNG out of the box).
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "server/demo_data.hpp"
#include "server/discovery_document.hpp"

namespace tavrin_test {
namespace {

constexpr int kSize = 96;

void put_u32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

void put_chunk(std::string& out, const char* type, const std::string& data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  const std::string typed = std::string(type, 4) + data;
  out += typed;
  put_u32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                static_cast<uInt>(typed.size()))));
}

// Inside a rounded square of the whole picture, inside the bubble (an ellipse
// with a tail at its lower left)?
bool in_tile(double x, double y) {
  constexpr double radius = 22;
  const double dx = std::max({radius - x, 0.0, x - (kSize - radius)});
  const double dy = std::max({radius - y, 0.0, y - (kSize - radius)});
  return dx * dx + dy * dy <= radius * radius;
}

bool in_bubble(double x, double y) {
  const double ex = (x - 48) / 30;
  const double ey = (y - 44) / 23;
  if (ex * ex + ey * ey <= 1) return true;
  // The tail: a triangle from under the bubble's left side down to the corner.
  return y >= 56 && y <= 76 && x >= 22 + (y - 56) * 0.2 && x <= 40 - (y - 56) * 0.9;
}

std::string logo_png() {
  std::string rows;
  for (int y = 0; y < kSize; ++y) {
    rows.push_back('\0');  // no filter
    for (int x = 0; x < kSize; ++x) {
      const double cx = x + 0.5;
      const double cy = y + 0.5;
      std::array<unsigned char, 4> pixel{0, 0, 0, 0};
      if (in_tile(cx, cy))
        pixel = in_bubble(cx, cy) ? std::array<unsigned char, 4>{255, 255, 255, 255}
                                  : std::array<unsigned char, 4>{31, 111, 235, 255};
      rows.append(reinterpret_cast<const char*>(pixel.data()), pixel.size());
    }
  }
  uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
  std::string packed(packed_size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
           reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()));
  packed.resize(packed_size);

  std::string header;
  put_u32(header, kSize);
  put_u32(header, kSize);
  header +=
      std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
  std::string png("\x89PNG\r\n\x1a\n", 8);
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", packed);
  put_chunk(png, "IEND", {});
  return png;
}

}  // namespace

void serve_demo_branding(PathRegistry& paths) {
  const PathRoute logo{false, [png = logo_png()](ActionContext&) {
                         return RawResponse{200, "image/png", png, {}};
                       }};
  paths.add(kLogoPath, logo);
  paths.add(kDarkLogoPath, logo);
}

}  // namespace tavrin_test
