#include "media/byte_count.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace tavrin_app {

namespace {

// One decimal comma; a trailing ",0" goes.
QString withDecimals(double value, int decimals) {
  QString text = QString::number(value, 'f', decimals);
  if (text.contains(QLatin1Char('.'))) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  }
  return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

struct ByteUnit {
  double size;
  int decimals;
  const char* name;
};

constexpr std::array<ByteUnit, 4> kUnits{
    {{1e3, 0, " kB"}, {1e6, 1, " MB"}, {1e9, 2, " GB"}, {1e12, 2, " TB"}}};

}  // namespace

QString byteCount(std::int64_t bytes) {
  if (bytes < 1000)
    return QString::number(std::max<std::int64_t>(bytes, 0)) + QStringLiteral(" Byte");
  // The unit is chosen after rounding, so 999,600 bytes read "1 MB", not "1000 kB".
  for (const ByteUnit& unit : kUnits) {
    const double scale = std::pow(10.0, unit.decimals);
    const double rounded = std::round(static_cast<double>(bytes) / unit.size * scale) / scale;
    if (rounded < 1000 || &unit == &kUnits.back())
      return withDecimals(rounded, unit.decimals) + QLatin1String(unit.name);
  }
  return {};  // not reached: the last unit takes any count
}

}  // namespace tavrin_app
