// Uploads of the open conversation: a picked file (videos shrunk or converted
// first when the server would not take them), and the recorded voice message
// that waits until the user sends or discards it.
//
// A picked file is measured before anything is read: a folder, FIFO or device
// is refused as unreadable, and a file over the limit is refused with its size,
// so nothing of it ever reaches memory. Every temporary file of a task is
// deleted when the task ends, also when the model is gone by then.
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <variant>

#include "chat/chat_model.hpp"
#include "media/bounded_file.hpp"
#include "media/file_names.hpp"
#include "media/private_folder.hpp"
#include "media/temporary_files.hpp"
#include "session/friendly_message.hpp"
#include "video/upload_texts.hpp"
#include "video/video_prep.hpp"
#include "voice/voice_format.hpp"
#include "voice/voice_recorder.hpp"

namespace tavrin_app {
namespace b = binding;

namespace {

const QString kUnreadable = QStringLiteral("Datei konnte nicht gelesen werden.");
const QString kNotConvertible =
    QStringLiteral("Dieses Video lässt sich nicht in ein Format bringen, das der Server annimmt.");
const QString kVoiceUnreadable = QStringLiteral("Aufnahme konnte nicht gelesen werden.");

// Reads a file the rules let through, bounded by the core's limit.
std::variant<QByteArray, QString> readForUpload(const QString& path, const QString& name) {
  auto read = readPickedFile(path, b::uploadMaxBytes());
  if (const auto* error = std::get_if<PickedFileError>(&read)) {
    if (*error == PickedFileError::TooLarge) return zuGrossText(name, fileSize(path).value_or(0));
    return kUnreadable;
  }
  return std::get<QByteArray>(std::move(read));
}

std::vector<std::uint8_t> bytesOf(const QByteArray& bytes) {
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace

void ChatModel::setUploadHinweis(std::optional<QString> text) {
  if (uploadHinweis_ == text) return;
  uploadHinweis_ = std::move(text);
  emit uploadHinweisChanged();
}

void ChatModel::setPendingVoice(std::optional<PendingVoice> voice) {
  pendingVoice_ = std::move(voice);
  emit pendingVoiceChanged();
}

void ChatModel::setVoiceLocked(bool locked) {
  if (voiceLocked_ == locked) return;
  voiceLocked_ = locked;
  emit voiceLockedChanged();
}

QVariant ChatModel::pendingVoiceValue() const {
  if (!pendingVoice_) return {};
  return QVariantMap{{QStringLiteral("url"), QUrl::fromLocalFile(pendingVoice_->path)},
                     {QStringLiteral("waveform"), pendingVoice_->waveform},
                     {QStringLiteral("duration"), pendingVoice_->duration}};
}

VoiceRecorder* ChatModel::voiceRecorder() {
  if (!voiceRecorder_) {
    voiceRecorder_ = new VoiceRecorder(clock_, this);
    // A recording that broke off or did not end whole says so, whoever
    // stopped it.
    connect(voiceRecorder_, &VoiceRecorder::failed, this,
            [this](const QString& text) { setErrorMessageValue(text); });
  }
  return voiceRecorder_;
}

void ChatModel::applyUploadOutcome(CoreResult<UploadOutcome> result) {
  setIsUploading(false);
  if (!result.ok()) {
    setErrorMessageValue(fehlerText(result.error()));
    return;
  }
  if (const auto* refusal = std::get_if<QString>(&result.value())) {
    setErrorMessageValue(*refusal);
    return;
  }
  upsert(std::get<b::FfiMessage>(std::move(result.value())), ChatTimeline::Source::server);
}

void ChatModel::uploadFile(const QUrl& file) {
  uploadPath(file.isLocalFile() ? file.toLocalFile() : file.toString());
}

void ChatModel::uploadRecordedVideo(const QUrl& file) {
  if (file.isLocalFile())
    uploadPath(file.toLocalFile(), std::make_shared<OwnedFile>(file.toLocalFile()));
}

void ChatModel::retryRecordedVideo() {
  if (!retryVideo_) return;
  auto video = std::exchange(retryVideo_, nullptr);
  emit canRetryVideoChanged();
  const QString path = video->path();
  uploadPath(path, std::move(video));
}

void ChatModel::clearErrorMessage() {
  setErrorMessageValue(std::nullopt);
  // The kept recording goes with the error that offered it again.
  if (retryVideo_) {
    retryVideo_.reset();
    emit canRetryVideoChanged();
  }
}

void ChatModel::uploadPath(const QString& path, std::shared_ptr<OwnedFile> owned) {
  if (!ready()) return;
  setIsUploading(true);
  setErrorMessageValue(std::nullopt);
  PrivateFolder* folder = PrivateFolder::ofApplication();
  runTask(
      [client = client_, thread = conversation_.threadId, path, owned, folder,
       owner = QPointer<ChatModel>(this)]() -> UploadOutcome {
        TemporaryFiles temporary;
        const auto hint = [&owner](std::optional<QString> text) {
          publishToMain(owner, [text](ChatModel& model) { model.setUploadHinweis(text); });
        };
        QString name = QFileInfo(path).fileName();
        QString type = mimeTypeForName(name);
        QString toSend = path;
        if (!isRegularFile(path) && QFileInfo::exists(path)) return kUnreadable;
        const qint64 size = fileSize(path).value_or(0);
        switch (b::sizeVerdict(size, type.toStdString())) {
          case b::FfiSizeVerdict::tooLarge: return zuGrossText(name, size);
          case b::FfiSizeVerdict::shrinkVideo: {
            hint(QStringLiteral("Video wird verkleinert …"));
            const auto shrunk =
                folder ? shrinkVideoForUpload(path, std::nullopt, *folder) : std::nullopt;
            if (!shrunk) {
              hint(std::nullopt);
              return zuGrossText(name, size);
            }
            temporary.add(*shrunk);
            toSend = *shrunk;
            name = withExtensionOf(name, *shrunk);
            type = QStringLiteral("video/mp4");
            break;
          }
          case b::FfiSizeVerdict::ok: break;
        }
        if (type.startsWith(QLatin1String("video/"))) {
          if (!b::serverAcceptsVideoFile(mimeTypeForName(toSend).toStdString(),
                                         name.toStdString())) {
            hint(QStringLiteral("Video wird umgewandelt …"));
            const auto converted = folder ? convertToMp4(toSend, *folder) : std::nullopt;
            if (!converted) {
              hint(std::nullopt);
              return kNotConvertible;
            }
            if (toSend != path) temporary.removeNow(toSend);
            temporary.add(*converted);
            toSend = *converted;
          }
          if (toSend != path) {
            type = mimeTypeForName(toSend);
            name = withExtensionOf(name, toSend);
          }
        }
        hint(std::nullopt);
        auto read = readForUpload(toSend, name);
        if (const auto* refusal = std::get_if<QString>(&read)) return *refusal;
        std::optional<b::FfiUploadMedia> media;
        if (type.startsWith(QLatin1String("video/"))) media = videoUploadMedia(toSend);
        return client->uploadFile(thread, bytesOf(std::get<QByteArray>(read)), name.toStdString(),
                                  type.toStdString(), std::nullopt, media);
      },
      [owned](ChatModel& model, CoreResult<UploadOutcome> result) {
        model.setUploadHinweis(std::nullopt);
        // A failed upload of the model's own recording keeps it for a retry;
        // a refusal (too large, not convertible) would fail again.
        if (owned && !result.ok()) {
          model.retryVideo_ = owned;
          emit model.canRetryVideoChanged();
        }
        model.applyUploadOutcome(std::move(result));
      });
}

void ChatModel::voiceRecorded(const QUrl& file, const QByteArray& waveform, double duration) {
  takeRecording(
      PendingVoice{file.isLocalFile() ? file.toLocalFile() : file.toString(), waveform, duration});
  setVoiceLocked(false);
}

void ChatModel::voiceStopFromLock() {
  if (!voiceLocked_) return;
  setVoiceLocked(false);
  // The recorder is the model's own: its answer never outlives the model.
  voiceRecorder()->stop([this](std::optional<VoiceRecording> recording) {
    if (recording)
      takeRecording(PendingVoice{recording->path, recording->waveform, recording->duration});
  });
}

// The model owns the recording from now on; one it replaces was never sent.
void ChatModel::takeRecording(PendingVoice voice) {
  if (voiceRecorder_ && voiceRecorder_->keptRecording() == voice.path) {
    voiceRecorder_->releaseRecording();
  }
  if (pendingVoice_ && pendingVoice_->path != voice.path) QFile::remove(pendingVoice_->path);
  setPendingVoice(std::move(voice));
}

void ChatModel::discardPendingVoice() {
  if (pendingVoice_) QFile::remove(pendingVoice_->path);
  setPendingVoice(std::nullopt);
}

void ChatModel::sendPendingVoice() {
  if (!pendingVoice_ || !ready()) return;
  const PendingVoice voice = *pendingVoice_;
  setPendingVoice(std::nullopt);
  setIsUploading(true);
  setErrorMessageValue(std::nullopt);
  const QString name = generateVoiceFilename(QDateTime::currentSecsSinceEpoch());
  runTask(
      [client = client_, thread = conversation_.threadId, voice, name]() -> UploadOutcome {
        // The recording goes whatever happens, unless it could not be read.
        const QString mime = QStringLiteral("audio/mp4");
        const qint64 size = fileSize(voice.path).value_or(0);
        if (b::sizeVerdict(size, mime.toStdString()) != b::FfiSizeVerdict::ok) {
          QFile::remove(voice.path);
          return zuGrossText(name, size);
        }
        auto read = readPickedFile(voice.path, b::uploadMaxBytes());
        if (!std::holds_alternative<QByteArray>(read)) return kVoiceUnreadable;
        TemporaryFiles recording;
        recording.add(voice.path);
        b::FfiUploadMedia media;
        media.waveform = bytesOf(voice.waveform);
        try {
          return client->uploadFile(thread, bytesOf(std::get<QByteArray>(read)), name.toStdString(),
                                    mime.toStdString(), std::nullopt, media);
        } catch (const std::exception& error) {
          // This path shows the error's own description.
          return QString::fromUtf8(error.what());
        }
      },
      [](ChatModel& model, CoreResult<UploadOutcome> result) {
        model.applyUploadOutcome(std::move(result));
      });
}

}  // namespace tavrin_app
