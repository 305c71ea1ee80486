#pragma once
// The QR symbol of a phone approval as a plain matrix of modules, so the
// application only paints squares (and adds the quiet zone itself).
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tavrin_login_client {

struct QrMatrix {
  std::uint32_t size = 0;  // modules per side, 21..177
  // size * size entries, true for dark; row by row from the top, each row from
  // the left: column x of row y is at y * size + x.
  std::vector<bool> dark;
  friend bool operator==(const QrMatrix&, const QrMatrix&) = default;
};

// The smallest symbol at error-correction level M (raised when the data still
// fits the same version) with the encoder's lowest-penalty mask; the text is one
// segment in numeric, alphanumeric or byte mode, whichever covers it most
// compactly. None when the text does not fit version 40.
std::optional<QrMatrix> qr_matrix(std::string_view text);

}  // namespace tavrin_login_client
