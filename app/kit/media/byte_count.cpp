#include "media/byte_count.hpp"

#include <algorithm>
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

}  // namespace

QString byteCount(std::int64_t bytes) {
  if (bytes < 1000)
    return QString::number(std::max<std::int64_t>(bytes, 0)) + QStringLiteral(" Byte");
  const double value = static_cast<double>(bytes);
  if (value < 1e6) return QString::number(std::llround(value / 1e3)) + QStringLiteral(" KB");
  if (value < 1e9) return withDecimals(value / 1e6, 1) + QStringLiteral(" MB");
  if (value < 1e12) return withDecimals(value / 1e9, 2) + QStringLiteral(" GB");
  return withDecimals(value / 1e12, 2) + QStringLiteral(" TB");
}

}  // namespace tavrin_app
