/*
 * Maps the core's reasons and MIME types to fixed German texts and symbol names, and cleans
 * foreign text for display. The functions keep no state, and each lookup ends in a general answer,
 * so an input without its own case still gives the view something to show.
 */
#include "cloud/cloud_texts.hpp"

namespace tavrin_app::cloud_texts {

namespace b = binding;

QString reasonText(b::FfiCloudSendReason reason) {
  switch (reason) {
    case b::FfiCloudSendReason::bridgeUnavailable: return QStringLiteral("nicht verfügbar");
    case b::FfiCloudSendReason::noCloudRight: return QStringLiteral("kein Cloud-Recht");
    case b::FfiCloudSendReason::noMessengerRight: return QStringLiteral("kein Senderecht");
    case b::FfiCloudSendReason::tooLarge: return QStringLiteral("zu gross für einen Anhang");
    case b::FfiCloudSendReason::extension:
    case b::FfiCloudSendReason::mimeType: return QStringLiteral("als Anhang nicht erlaubt");
    // unknown leaves the switch and shares the last line with any value not listed here.
    case b::FfiCloudSendReason::unknown: break;
  }
  return QStringLiteral("Server entscheidet");
}

QString unavailableText(const std::optional<std::string>& reason) {
  // An absent reason equals no string, so it passes all three comparisons and gets the general
  // text.
  if (reason == "module_missing")
    return QStringLiteral("Auf diesem Server gibt es keine File-Cloud.");
  if (reason == "disabled")
    return QStringLiteral("Die Verbindung zur File-Cloud ist auf diesem Server abgeschaltet.");
  if (reason == "no_permission")
    return QStringLiteral("Für die File-Cloud fehlt dir die Berechtigung.");
  return QStringLiteral("Die File-Cloud steht gerade nicht zur Verfügung.");
}

QString symbolForMime(const QString& mimeType) {
  if (mimeType.startsWith(QLatin1String("image/"))) return QStringLiteral("photo");
  if (mimeType.startsWith(QLatin1String("video/"))) return QStringLiteral("film");
  if (mimeType.startsWith(QLatin1String("audio/"))) return QStringLiteral("waveform");
  // Compared whole, unlike the prefixes above: a PDF type with a parameter after it counts as
  // "doc".
  if (mimeType == QLatin1String("application/pdf")) return QStringLiteral("doc.richtext");
  return QStringLiteral("doc");
}

namespace {

bool unsafe(char32_t c) {
  // Tab and line feed fall into the first range too, which keeps the result on one line.
  if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return true;       // C0, DEL, C1
  if (c == 0x200e || c == 0x200f || c == 0x061c) return true;  // marks
  if (c >= 0x202a && c <= 0x202e) return true;                 // embeddings, overrides
  if (c >= 0x2066 && c <= 0x2069) return true;                 // isolates
  return c == 0x2028 || c == 0x2029;                           // line and paragraph breaks
}

}  // namespace

QString neutralised(const QString& text) {
  QString out;
  out.reserve(text.size());
  // Walks code points rather than QChars, so an emoji stored as a surrogate pair is tested and
  // copied whole. Each unsafe one is replaced, not removed: "a", U+202E, "b" becomes "a", U+FFFD,
  // "b".
  for (const char32_t c : text.toUcs4()) {
    if (unsafe(c))
      out.append(QChar(0xfffd));
    else
      out.append(QString::fromUcs4(&c, 1));
  }
  return out;
}

}  // namespace tavrin_app::cloud_texts
