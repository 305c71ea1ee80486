#include "voice/voice_format.hpp"

#include <algorithm>
#include <cmath>

namespace tavrin_app {

QString formatVoiceDuration(double seconds) {
  const double rounded = std::round(seconds);
  // 2^63 is the first double that no longer fits; NaN fails both checks.
  constexpr double kLimit = 9223372036854775808.0;
  if (!(rounded > -kLimit && rounded < kLimit)) return QStringLiteral("0:00");
  const auto whole = static_cast<long long>(rounded);
  return QString::asprintf("%lld:%02lld", whole / 60, whole % 60);
}

QString generateVoiceFilename(qint64 secondsSinceEpoch) {
  return QStringLiteral("voice_%1.m4a").arg(secondsSinceEpoch);
}

QList<float> waveformBytesToFloats(const QByteArray& bytes) {
  QList<float> levels;
  levels.reserve(bytes.size());
  for (const char byte : bytes)
    levels.append(static_cast<float>(static_cast<unsigned char>(byte)) / 255.0F);
  return levels;
}

QList<qreal> waveformLevels(const QByteArray& bytes) {
  const QList<float> levels = waveformBytesToFloats(bytes);
  return QList<qreal>(levels.begin(), levels.end());
}

float levelFromDecibels(double decibels) {
  constexpr double kFloor = -50.0;
  const double clamped = std::isnan(decibels) ? kFloor : std::max(decibels, kFloor);
  return static_cast<float>(std::pow(10.0, clamped / 20.0));
}

float nextVoiceRate(float rate) {
  if (rate < 1.25F) return 1.5F;
  if (rate < 1.75F) return 2.0F;
  return 1.0F;
}

QString voiceRateLabel(float rate) {
  if (rate < 1.25F) return QStringLiteral("1×");
  if (rate < 1.75F) return QStringLiteral("1,5×");
  return QStringLiteral("2×");
}

}  // namespace tavrin_app
