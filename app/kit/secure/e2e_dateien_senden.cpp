// Files, videos and voice messages of a secure chat: read with a bound,
// checked against the secure size limit, echoed into the private folder for
// the own bubble, and handed to sendPayload like a text. Videos go through
// the chat's preparation first (shrunk when too large, converted when the
// server rule would not take them); what that makes is deleted when the
// send is handed on or has failed.
#include <QFileInfo>
#include <QPointer>
#include <QUuid>

#include "media/bounded_file.hpp"
#include "media/file_names.hpp"
#include "media/private_folder.hpp"
#include "media/temporary_files.hpp"
#include "secure/e2e_chat_service.hpp"
#include "secure/e2e_dateiname.hpp"
#include "secure/e2e_payload.hpp"
#include "tasks/core_task.hpp"
#include "video/upload_texts.hpp"
#include "video/video_prep.hpp"
#include "voice/voice_format.hpp"

namespace tavrin_app {
namespace {

namespace b = binding;

const QString kUnlesbar = QStringLiteral("Datei konnte nicht gelesen werden.");
const QString kSpracheUnlesbar = QStringLiteral("Sprachnachricht konnte nicht gelesen werden.");
const QString kNichtUmwandelbar =
    QStringLiteral("Dieses Video lässt sich nicht in ein übertragbares Format bringen.");

struct Fertig {
  e2e::E2EPayload payload;
  E2EChatService::Msg::Kind kind;
};
struct Abbruch {
  QString text;
};
using Vorbereitung = std::variant<Fertig, Abbruch>;

// The file whose bytes go, under the name and type the payload carries.
struct Quelle {
  QString pfad;
  QString name;
  QString mime;
};

bool istVideo(const QString& mime) { return mime.startsWith(QLatin1String("video/")); }

// The own copy of what was sent, in the private folder; the original when
// the copy cannot be written.
QUrl echo(PrivateFolder* ordner, const QString& name, const QByteArray& bytes, const QUrl& sonst) {
  if (!ordner) return sonst;
  const auto pfad = ordner->storeInNewFolder(e2e::sichererName(name), bytes);
  return pfad ? QUrl::fromLocalFile(*pfad) : sonst;
}

// The bytes when the secure size verdict lets them go.
std::variant<QByteArray, Abbruch> lies(const Quelle& quelle, const QString& unlesbar) {
  const qint64 groesse = fileSize(quelle.pfad).value_or(0);
  if (b::e2eSizeVerdict(groesse, quelle.mime.toStdString()) != b::FfiSizeVerdict::ok)
    return Abbruch{e2eZuGrossText(quelle.name, groesse)};
  auto gelesen = readPickedFile(quelle.pfad, b::e2eMaxBytes());
  if (const auto* fehler = std::get_if<PickedFileError>(&gelesen)) {
    if (*fehler == PickedFileError::TooLarge) return Abbruch{e2eZuGrossText(quelle.name, groesse)};
    return Abbruch{unlesbar};
  }
  return std::get<QByteArray>(std::move(gelesen));
}

std::string base64(const QByteArray& bytes) { return bytes.toBase64().toStdString(); }
std::string base64(const std::vector<std::uint8_t>& bytes) {
  return base64(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                           static_cast<qsizetype>(bytes.size())));
}

// A video shrunk when it is too large and converted when the server rule
// would refuse it; the files made on the way belong to `arbeit`.
class VideoVorbereitung {
 public:
  using Hinweis = std::function<void(std::optional<QString>)>;
  VideoVorbereitung(PrivateFolder* ordner, TemporaryFiles& arbeit, Hinweis hinweis)
      : ordner_(ordner), arbeit_(arbeit), hinweis_(std::move(hinweis)) {}

  std::variant<Quelle, Abbruch> vorbereiten(Quelle quelle, qint64 groesse,
                                            b::FfiSizeVerdict urteil) {
    if (urteil == b::FfiSizeVerdict::shrinkVideo) {
      hinweis_(QStringLiteral("Video wird verkleinert …"));
      const auto klein =
          ordner_ ? shrinkVideoForUpload(quelle.pfad, b::e2eMaxBytes(), *ordner_) : std::nullopt;
      if (!klein) return Abbruch{e2eZuGrossText(quelle.name, groesse)};
      arbeit_.add(*klein);
      quelle = {*klein, withExtensionOf(quelle.name, *klein), mimeTypeForName(*klein)};
    }
    if (b::serverAcceptsVideoFile(quelle.mime.toStdString(), quelle.name.toStdString()))
      return quelle;
    hinweis_(QStringLiteral("Video wird umgewandelt …"));
    const auto mp4 = ordner_ ? convertToMp4(quelle.pfad, *ordner_) : std::nullopt;
    if (!mp4) return Abbruch{kNichtUmwandelbar};
    arbeit_.removeNow(quelle.pfad);
    arbeit_.add(*mp4);
    // Whether the converted file still fits is for the read to say.
    return Quelle{*mp4, withExtensionOf(quelle.name, *mp4), mimeTypeForName(*mp4)};
  }

 private:
  PrivateFolder* ordner_;
  TemporaryFiles& arbeit_;
  Hinweis hinweis_;
};

// The payload members of a video and the bubble it is shown in.
Fertig alsVideo(e2e::E2EPayload payload, const Quelle& quelle, const QUrl& kopie,
                PrivateFolder* ordner) {
  const auto media = videoUploadMedia(quelle.pfad);
  std::optional<QUrl> poster;
  double dauer = 0;
  if (media) {
    if (media->duration) {
      payload.duration_secs = static_cast<double>(*media->duration);
      dauer = *payload.duration_secs;
    }
    payload.width = media->width;
    payload.height = media->height;
    if (media->poster) {
      payload.poster_b64 = base64(*media->poster);
      const QString name = QStringLiteral("e2e-echo-") +
                           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                           QStringLiteral("-thumb.jpg");
      const QByteArray jpeg(reinterpret_cast<const char*>(media->poster->data()),
                            static_cast<qsizetype>(media->poster->size()));
      const auto pfad =
          ordner ? ordner->storeInNewFolder(e2e::sichererName(name), jpeg) : std::nullopt;
      if (pfad) poster = QUrl::fromLocalFile(*pfad);
    }
  }
  return {std::move(payload), E2EChatService::Msg::Video{kopie, poster, dauer}};
}

Vorbereitung dateiVorbereiten(const QUrl& url, Quelle quelle, PrivateFolder* ordner,
                              const VideoVorbereitung::Hinweis& hinweis) {
  TemporaryFiles arbeit;
  const qint64 groesse = fileSize(quelle.pfad).value_or(0);
  const auto urteil = b::e2eSizeVerdict(groesse, quelle.mime.toStdString());
  if (urteil == b::FfiSizeVerdict::tooLarge) return Abbruch{e2eZuGrossText(quelle.name, groesse)};
  if (istVideo(quelle.mime)) {
    auto video = VideoVorbereitung(ordner, arbeit, hinweis).vorbereiten(quelle, groesse, urteil);
    if (auto* abbruch = std::get_if<Abbruch>(&video)) return *abbruch;
    quelle = std::get<Quelle>(std::move(video));
  }
  auto gelesen = lies(quelle, kUnlesbar);
  if (auto* abbruch = std::get_if<Abbruch>(&gelesen)) return *abbruch;
  const auto& bytes = std::get<QByteArray>(gelesen);
  e2e::E2EPayload payload{.kind = "file",
                          .body = quelle.name.toStdString(),
                          .data_b64 = base64(bytes),
                          .filename = quelle.name.toStdString(),
                          .mime_type = quelle.mime.toStdString(),
                          .waveform_b64 = std::nullopt,
                          .duration_secs = std::nullopt,
                          .poster_b64 = std::nullopt,
                          .width = std::nullopt,
                          .height = std::nullopt};
  const QUrl kopie = echo(ordner, quelle.name, bytes, url);
  if (istVideo(quelle.mime)) return alsVideo(std::move(payload), quelle, kopie, ordner);
  return Fertig{std::move(payload), E2EChatService::Msg::File{kopie, quelle.name, quelle.mime}};
}

void weiter(E2EChatService& self, CoreResult<Vorbereitung>& ergebnis, const QString& unlesbar) {
  self.setUploadHinweis(std::nullopt);
  if (!ergebnis.ok()) return self.versandAbbrechen(unlesbar);
  if (auto* abbruch = std::get_if<Abbruch>(&ergebnis.value()))
    return self.versandAbbrechen(abbruch->text);
  auto& fertig = std::get<Fertig>(ergebnis.value());
  self.sendPayload(fertig.payload, std::move(fertig.kind), {});
}

}  // namespace

void E2EChatService::setUploadHinweis(std::optional<QString> text) {
  if (uploadHinweis_ == text) return;
  uploadHinweis_ = std::move(text);
  emit uploadHinweisChanged();
}

void E2EChatService::sendFile(const QUrl& url) {
  if (phase_.art != Phase::Art::ready || !session_) return;
  const QString name = url.fileName();
  Quelle quelle{url.toLocalFile(), name, mimeTypeForName(name)};
  runCoreTask(
      session_->tasks(), this,
      [url, quelle = std::move(quelle), ordner = QPointer<PrivateFolder>(ordner_),
       self = QPointer<E2EChatService>(this)]() {
        const auto hinweis = [self](std::optional<QString> text) {
          publishToMain(self, [text](E2EChatService& s) { s.setUploadHinweis(text); });
        };
        return dateiVorbereiten(url, quelle, ordner, hinweis);
      },
      // The preparation holds the chat: a file the user sent goes out even
      // when the window closes meanwhile.
      [gehalten = halt()](E2EChatService& self, CoreResult<Vorbereitung> ergebnis) {
        weiter(self, ergebnis, kUnlesbar);
      });
}

void E2EChatService::sendVoice(const QUrl& fileURL, const QByteArray& waveform, double duration) {
  if (phase_.art != Phase::Art::ready || !session_) return;
  const QString name = fileURL.fileName();
  Quelle quelle{fileURL.toLocalFile(), name, mimeTypeForName(name)};
  runCoreTask(
      session_->tasks(), this,
      [fileURL, quelle = std::move(quelle), waveform, duration,
       ordner = QPointer<PrivateFolder>(ordner_)]() -> Vorbereitung {
        // Whatever keeps the recording from going, the user reads the same.
        auto gelesen = lies(quelle, kSpracheUnlesbar);
        if (std::holds_alternative<Abbruch>(gelesen)) return Abbruch{kSpracheUnlesbar};
        const auto& bytes = std::get<QByteArray>(gelesen);
        e2e::E2EPayload payload{
            .kind = "voice",
            .body =
                (QStringLiteral("Sprachnachricht ") + formatVoiceDuration(duration)).toStdString(),
            .data_b64 = base64(bytes),
            .filename = quelle.name.toStdString(),
            .mime_type = quelle.mime.toStdString(),
            .waveform_b64 = base64(waveform),
            .duration_secs = duration,
            .poster_b64 = std::nullopt,
            .width = std::nullopt,
            .height = std::nullopt};
        return Fertig{std::move(payload),
                      Msg::Voice{echo(ordner, quelle.name, bytes, fileURL), waveform, duration}};
      },
      [gehalten = halt()](E2EChatService& self, CoreResult<Vorbereitung> ergebnis) {
        weiter(self, ergebnis, kSpracheUnlesbar);
      });
}

}  // namespace tavrin_app
