// The demo server's logo: a blue tile with a white speech bubble, drawn here
// and served as a PNG (the client decodes PNG out of the box).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "server/demo_data.hpp"
#include "server/discovery_document.hpp"
#include "server/png_image.hpp"

namespace tavrin_test {
namespace {

constexpr int kSize = 96;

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
  return encode_png(kSize, kSize, PngColour::rgba, rows);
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
