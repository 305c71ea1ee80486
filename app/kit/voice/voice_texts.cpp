/*
 * Forwards QML's calls to the shared voice format functions and keeps no state between them.
 */
#include "voice/voice_texts.hpp"

#include "voice/voice_format.hpp"

namespace tavrin_app {

QString VoiceTexts::duration(double seconds) const { return formatVoiceDuration(seconds); }

QList<qreal> VoiceTexts::levels(const QByteArray& waveform) const {
  return waveformLevels(waveform);
}

}  // namespace tavrin_app
