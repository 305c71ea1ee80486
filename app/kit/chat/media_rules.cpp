/*
 * Lets QML ask the core which kind of attachment it has, by converting the arguments, calling the
 * core's rule and naming its answer.
 */
#include "chat/media_rules.hpp"

#include <cstdint>
#include <optional>
#include <vector>

#include "xbind/app_proxies.hpp"

namespace tavrin_app {

namespace {

// Undefined or null means no waveform, while an empty array gives a waveform without samples; the
// core receives the two as different values.
std::optional<std::vector<std::uint8_t>> waveformOf(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return std::nullopt;
  if (value.typeId() == QMetaType::QByteArray) {
    const QByteArray bytes = value.toByteArray();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  }
  std::vector<std::uint8_t> samples;
  for (const auto& sample : value.toList())
    samples.push_back(static_cast<std::uint8_t>(sample.toUInt()));
  return samples;
}

}  // namespace

QString MediaRules::attachmentKind(const QString& mimeType, const QVariant& waveform) const {
  switch (binding::attachmentKind(mimeType.toStdString(), waveformOf(waveform))) {
    case binding::FfiAttachmentKind::image: return QStringLiteral("image");
    case binding::FfiAttachmentKind::voice: return QStringLiteral("voice");
    case binding::FfiAttachmentKind::video: return QStringLiteral("video");
    // Shares the final return, so that "file" is also the fallback.
    case binding::FfiAttachmentKind::file: break;
  }
  return QStringLiteral("file");
}

}  // namespace tavrin_app
