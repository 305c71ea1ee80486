#pragma once
// The small rules every voice view shares: the time text, the upload name,
// waveform bytes as bar heights, the meter's level, and the speed steps.
#include <QByteArray>
#include <QList>
#include <QString>

namespace tavrin_app {

// Minutes, a colon and two-digit seconds, rounded to the nearest second
// (halves away from zero); "0:00" for a value that is not finite or does not
// fit a 64-bit count of seconds.
QString formatVoiceDuration(double seconds);

// "voice_" + whole seconds since 1970 + ".m4a", the name a recording is
// uploaded under.
QString generateVoiceFilename(qint64 secondsSinceEpoch);

// One height 0.0 to 1.0 per byte: byte / 255.
QList<float> waveformBytesToFloats(const QByteArray& bytes);
// The bars a view draws of a waveform: at most kWaveformBars, the loudest
// byte of each stretch; nothing (one flat bar) for a waveform longer than
// kMaxWaveformBytes.
inline constexpr qsizetype kWaveformBars = 64;
inline constexpr qsizetype kMaxWaveformBytes = 64 * 1024;
QList<qreal> waveformLevels(const QByteArray& bytes);

// A meter reading in dB as a linear level: 10^(max(dB, -50) / 20); a reading
// that is no number counts as the floor.
float levelFromDecibels(double decibels);

// The speed after `rate` in the cycle 1.0 → 1.5 → 2.0 → 1.0 (thresholds 1.25
// and 1.75 decide for any other value), and its chip text.
float nextVoiceRate(float rate);
QString voiceRateLabel(float rate);

}  // namespace tavrin_app
