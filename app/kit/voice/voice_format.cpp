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
  // A partner decides how long a waveform is: one that is far beyond any
  // recording is refused, a long one is cut into the strip's bars (each the
  // loudest byte of its stretch, as the recorder reduces), so the view never
  // draws more than it has room for.
  if (bytes.size() > kMaxWaveformBytes) return {};
  const qsizetype count = std::min<qsizetype>(bytes.size(), kWaveformBars);
  QList<qreal> levels;
  levels.reserve(count);
  for (qsizetype bar = 0; bar < count; ++bar) {
    const qsizetype from = bytes.size() * bar / count;
    const qsizetype to = std::max(bytes.size() * (bar + 1) / count, from + 1);
    unsigned char loudest = 0;
    for (qsizetype i = from; i < to; ++i)
      loudest = std::max(loudest, static_cast<unsigned char>(bytes[i]));
    levels.append(static_cast<qreal>(static_cast<float>(loudest) / 255.0F));
  }
  return levels;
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
