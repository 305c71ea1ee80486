// Files and voice messages of a secure chat: read with a bound, checked
// against the secure size limit, echoed into the private folder for the own
// bubble, and handed to sendPayload like a text.
#include <QFileInfo>
#include <QPointer>
#include <cstdio>

#include "media/bounded_file.hpp"
#include "media/file_names.hpp"
#include "media/private_folder.hpp"
#include "secure/e2e_chat_service.hpp"
#include "secure/e2e_dateiname.hpp"
#include "secure/e2e_payload.hpp"
#include "tasks/core_task.hpp"
#include "voice/voice_format.hpp"

namespace tavrin_app {
namespace {

namespace b = binding;

struct Fertig {
  e2e::E2EPayload payload;
  E2EChatService::Msg::Kind kind;
};
struct Abbruch {
  QString text;
};
using Vorbereitung = std::variant<Fertig, Abbruch>;

QString megabyte(qint64 bytes) {
  return QString::asprintf("%.1f MB", static_cast<double>(bytes) / 1048576.0).replace('.', ',');
}

QString zuGross(const QString& name, qint64 groesse) {
  return QStringLiteral("„") + name + QStringLiteral("“ ist ") + megabyte(groesse) +
         QStringLiteral(" gross. In einem verschlüsselten Chat sind höchstens ") +
         megabyte(b::e2eMaxBytes()) +
         QStringLiteral(
             " möglich — die Datei wird dort mitverschlüsselt statt als Anhang abgelegt.");
}

// The own copy of what was sent, in the private folder; the original when
// the copy cannot be written.
QUrl echo(PrivateFolder* ordner, const QString& name, const QByteArray& bytes, const QUrl& sonst) {
  if (!ordner) return sonst;
  const auto pfad = ordner->storeInNewFolder(e2e::sichererName(name), bytes);
  return pfad ? QUrl::fromLocalFile(*pfad) : sonst;
}

// The bytes when the secure size verdict lets them go.
std::variant<QByteArray, Abbruch> lies(const QString& pfad, const QString& name,
                                       const QString& mime, const QString& unlesbar) {
  const qint64 groesse = QFileInfo(pfad).size();
  if (b::e2eSizeVerdict(groesse, mime.toStdString()) != b::FfiSizeVerdict::ok)
    return Abbruch{zuGross(name, groesse)};
  auto gelesen = readPickedFile(pfad, b::e2eMaxBytes());
  if (const auto* fehler = std::get_if<PickedFileError>(&gelesen)) {
    if (*fehler == PickedFileError::TooLarge) return Abbruch{zuGross(name, groesse)};
    return Abbruch{unlesbar};
  }
  return std::get<QByteArray>(std::move(gelesen));
}

std::string base64(const QByteArray& bytes) { return bytes.toBase64().toStdString(); }

void weiter(E2EChatService& self, CoreResult<Vorbereitung>& ergebnis) {
  if (!ergebnis.ok())
    return self.versandAbbrechen(QStringLiteral("Datei konnte nicht gelesen werden."));
  if (auto* abbruch = std::get_if<Abbruch>(&ergebnis.value()))
    return self.versandAbbrechen(abbruch->text);
  auto& fertig = std::get<Fertig>(ergebnis.value());
  self.sendPayload(fertig.payload, std::move(fertig.kind), {});
}

}  // namespace

void E2EChatService::sendFile(const QUrl& url) {
  if (phase_.art != Phase::Art::ready || !session_) return;
  const QString name = url.fileName();
  const QString mime = mimeTypeForName(name);
  runCoreTask(
      session_->tasks(), this,
      [url, name, mime, ordner = QPointer<PrivateFolder>(ordner_)]() -> Vorbereitung {
        if (mime.startsWith(QStringLiteral("video/")) &&
            !b::serverAcceptsVideoFile(mime.toStdString(), name.toStdString()))
          return Abbruch{
              QStringLiteral("Dieses Video lässt sich nicht in ein übertragbares Format bringen.")};
        auto gelesen = lies(url.toLocalFile(), name, mime,
                            QStringLiteral("Datei konnte nicht gelesen werden."));
        if (auto* abbruch = std::get_if<Abbruch>(&gelesen)) return *abbruch;
        const auto& bytes = std::get<QByteArray>(gelesen);
        e2e::E2EPayload payload{.kind = "file",
                                .body = name.toStdString(),
                                .data_b64 = base64(bytes),
                                .filename = name.toStdString(),
                                .mime_type = mime.toStdString(),
                                .waveform_b64 = std::nullopt,
                                .duration_secs = std::nullopt,
                                .poster_b64 = std::nullopt,
                                .width = std::nullopt,
                                .height = std::nullopt};
        const QUrl kopie = echo(ordner, name, bytes, url);
        if (mime.startsWith(QStringLiteral("video/")))
          return Fertig{std::move(payload), Msg::Video{kopie, std::nullopt, 0}};
        return Fertig{std::move(payload), Msg::File{kopie, name, mime}};
      },
      [](E2EChatService& self, CoreResult<Vorbereitung> ergebnis) { weiter(self, ergebnis); });
}

void E2EChatService::sendVoice(const QUrl& fileURL, const QByteArray& waveform, double duration) {
  if (phase_.art != Phase::Art::ready || !session_) return;
  const QString name = fileURL.fileName();
  const QString mime = mimeTypeForName(name);
  runCoreTask(
      session_->tasks(), this,
      [fileURL, name, mime, waveform, duration,
       ordner = QPointer<PrivateFolder>(ordner_)]() -> Vorbereitung {
        auto gelesen = lies(fileURL.toLocalFile(), name, mime,
                            QStringLiteral("Sprachnachricht konnte nicht gelesen werden."));
        if (auto* abbruch = std::get_if<Abbruch>(&gelesen)) return *abbruch;
        const auto& bytes = std::get<QByteArray>(gelesen);
        e2e::E2EPayload payload{
            .kind = "voice",
            .body =
                (QStringLiteral("Sprachnachricht ") + formatVoiceDuration(duration)).toStdString(),
            .data_b64 = base64(bytes),
            .filename = name.toStdString(),
            .mime_type = mime.toStdString(),
            .waveform_b64 = base64(waveform),
            .duration_secs = duration,
            .poster_b64 = std::nullopt,
            .width = std::nullopt,
            .height = std::nullopt};
        return Fertig{std::move(payload),
                      Msg::Voice{echo(ordner, name, bytes, fileURL), waveform, duration}};
      },
      [](E2EChatService& self, CoreResult<Vorbereitung> ergebnis) { weiter(self, ergebnis); });
}

}  // namespace tavrin_app
