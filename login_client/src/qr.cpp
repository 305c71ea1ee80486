#include "qr.hpp"

#include <string>

#include <qrcodegen.hpp>

namespace tavrin_login_client {
namespace {

using qrcodegen::QrCode;
using qrcodegen::QrSegment;

// The encoder's mode choice reads a C string, so a text holding NUL cannot go
// through it; such a text is neither numeric nor alphanumeric anyway.
std::vector<QrSegment> segments_of(std::string_view text) {
  if (text.find('\0') == std::string_view::npos) {
    return QrSegment::makeSegments(std::string(text).c_str());
  }
  return {QrSegment::makeBytes(std::vector<std::uint8_t>(text.begin(), text.end()))};
}

// The most characters any symbol holds: version 40 at level M in numeric
// mode. A longer text fits no symbol, and the encoder would first copy it and
// lay out its bits (a server's text of megabytes costs a second) only to find
// that out.
constexpr std::size_t kMaxEncodableChars = 5596;

}  // namespace

std::optional<QrMatrix> qr_matrix(std::string_view text) {
  if (text.size() > kMaxEncodableChars) return std::nullopt;
  try {
    const QrCode symbol = QrCode::encodeSegments(segments_of(text), QrCode::Ecc::MEDIUM,
                                                 QrCode::MIN_VERSION, QrCode::MAX_VERSION,
                                                 /*mask=*/-1, /*boostEcl=*/true);
    const int size = symbol.getSize();
    QrMatrix matrix{.size = static_cast<std::uint32_t>(size), .dark = {}};
    matrix.dark.reserve(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) matrix.dark.push_back(symbol.getModule(x, y));
    }
    return matrix;
  } catch (const qrcodegen::data_too_long&) {
    return std::nullopt;
  }
}

}  // namespace tavrin_login_client
