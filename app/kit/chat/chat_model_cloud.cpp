// The chat's side of the file cloud: the status (loaded once), posting a
// cloud file as a copy, sharing a cloud item, saving an attachment into the
// cloud, and the thumbnails of the cloud cards in the bubbles. Whether a save
// is allowed is the core's verdict; a refused save never reaches the server.
#include <QVariantMap>

#include "chat/chat_model.hpp"
#include "chat/chat_values.hpp"
#include "cloud/cloud_thumbnail.hpp"
#include "cloud/cloud_values.hpp"
#include "session/friendly_message.hpp"

namespace tavrin_app {

namespace b = binding;

namespace {

// Gives the text to show for a verdict, or nullopt when the save may go ahead, so cloudSave can
// test the result directly. confirmLeavesE2e counts as a refusal here: nothing asks the user to
// confirm.
std::optional<QString> saveRefusal(b::FfiCloudSaveVerdict verdict) {
  switch (verdict) {
    case b::FfiCloudSaveVerdict::ok: return std::nullopt;
    case b::FfiCloudSaveVerdict::confirmLeavesE2e:
      return QStringLiteral("Aus einem verschlüsselten Chat wird noch nicht gesichert.");
    case b::FfiCloudSaveVerdict::noPermission:
      return QStringLiteral("Zum Sichern in die File-Cloud fehlt dir die Berechtigung.");
    case b::FfiCloudSaveVerdict::tooLarge:
      return QStringLiteral("Diese Datei ist grösser, als die File-Cloud annimmt.");
    case b::FfiCloudSaveVerdict::quotaExceeded:
      return QStringLiteral("Der Speicher deiner File-Cloud reicht dafür nicht mehr aus.");
    case b::FfiCloudSaveVerdict::unavailable:
      return QStringLiteral("Die File-Cloud steht hier nicht zur Verfügung.");
  }
  // Reached only by a value outside the listed cases. The switch has no default, so a compiler
  // with switch warnings on can point out a verdict that was added without a text.
  return QStringLiteral("Die File-Cloud steht hier nicht zur Verfügung.");
}

// Expects withoutRight to be at least 1, which cloudShare checks before it calls. One participant
// needs the singular verbs; 3 gives "3 Teilnehmer können nicht … zugreifen und sehen nur den
// Hinweis."
QString shareNotice(const QString& name, std::size_t withoutRight) {
  const QString lead = name + QStringLiteral(" wurde freigegeben — aber ");
  if (withoutRight == 1)
    return lead + QStringLiteral(
                      "1 Teilnehmer kann nicht auf die File-Cloud zugreifen und sieht nur den "
                      "Hinweis.");
  return lead + QString::number(withoutRight) +
         QStringLiteral(
             " Teilnehmer können nicht auf die File-Cloud zugreifen und sehen nur den Hinweis.");
}

}  // namespace

// An invalid QVariant means that no status has been loaded so far.
QVariant ChatModel::cloudStatusValue() const {
  return cloudStatus_ ? QVariant(cloud_values::status(*cloudStatus_)) : QVariant();
}

// Signals on each call without comparing, unlike the two setters below.
void ChatModel::setCloudStatus(std::optional<b::FfiCloudStatus> status) {
  cloudStatus_ = std::move(status);
  emit cloudStatusChanged();
}

// Setting the text that is already there emits nothing, so two identical notices in a row produce
// one signal.
void ChatModel::setCloudMeldung(std::optional<QString> text) {
  if (cloudMeldung_ == text) return;
  cloudMeldung_ = std::move(text);
  emit cloudMeldungChanged();
}

void ChatModel::clearCloudMeldung() { setCloudMeldung(std::nullopt); }

void ChatModel::setIsUploading(bool uploading) {
  if (isUploading_ == uploading) return;
  isUploading_ = uploading;
  emit isUploadingChanged();
}

// Needed before any save: cloudSave does nothing while cloudStatus_ is empty. Once a status is
// stored, further calls return at once, and later quota changes come from the answers to saves.
void ChatModel::ladeCloudStatus() {
  if (cloudStatus_ || !ready()) return;
  // A failure stays silent; the next call tries again.
  runTask([client = client_] { return client->cloudStatus(); },
          [](ChatModel& model, CoreResult<b::FfiCloudStatus> result) {
            if (result.ok()) model.setCloudStatus(std::move(result.value()));
          });
}

void ChatModel::cloudAttach(const b::FfiCloudFile& file, std::optional<QString> caption) {
  if (!ready()) return;
  setIsUploading(true);
  std::optional<std::string> text;
  if (caption) text = caption->toStdString();
  runTask([client = client_, id = file.id, thread = conversation_.threadId,
           text] { return client->cloudAttach(id, thread, text); },
          [](ChatModel& model, CoreResult<b::FfiMessage> result) {
            // Cleared before the result is looked at, so a failed post ends the uploading state
            // just as a successful one does.
            model.setIsUploading(false);
            if (result.ok())
              model.upsert(std::move(result.value()), ChatTimeline::Source::server);
            else
              model.setErrorMessageValue(model.fehlerText(result.error()));
          });
}

// Turns the variants into typed values for cloudAttach. An invalid, null or empty caption becomes
// nullopt; a caption of spaces only is passed on, since nothing is trimmed here.
void ChatModel::cloudAttachFile(const QVariant& file, const QVariant& caption) {
  const auto record = cloud_values::fileFromMap(file.toMap());
  std::optional<QString> text;
  if (caption.isValid() && !caption.isNull() && !caption.toString().isEmpty())
    text = caption.toString();
  cloudAttach(record, text);
}

void ChatModel::cloudShare(const QString& itemType, qint64 itemId, const QString& name) {
  if (!ready()) return;
  runTask(
      [client = client_, type = itemType.toStdString(), itemId, thread = conversation_.threadId] {
        return client->cloudShare(type, itemId, thread, std::nullopt, std::nullopt);
      },
      [name](ChatModel& model, CoreResult<b::FfiCloudShareResult> result) {
        if (!result.ok()) {
          model.setErrorMessageValue(model.fehlerText(result.error()));
          return;
        }
        auto& shared = result.value();
        const std::size_t withoutRight = shared.withoutRight.size();
        // The share has succeeded at this point, so its message joins the timeline even if some
        // participants cannot open the item. With a count of 0 no notice is set and an earlier one
        // stays as it is.
        model.upsert(std::move(shared.message), ChatTimeline::Source::server);
        if (withoutRight > 0) model.setCloudMeldung(shareNotice(name, withoutRight));
      });
}

// Saves the first attachment only. An id the timeline does not find, or a message without
// attachments, does nothing and shows no text.
void ChatModel::cloudSaveMessage(qint64 messageId) {
  const b::FfiMessage* message = timeline_.find(messageId);
  if (message && !message->attachments.empty()) cloudSave(message->attachments.front());
}

// The verdict is computed from the stored status, so without one there is nothing to decide on and
// the call returns silently. A refusal shows its text and returns before any task starts.
void ChatModel::cloudSave(const b::FfiAttachment& attachment) {
  if (!cloudStatus_ || !ready()) return;
  const auto verdict = b::cloudSaveVerdict(attachment.size, false, *cloudStatus_, false);
  if (const auto refusal = saveRefusal(verdict)) {
    setErrorMessageValue(*refusal);
    return;
  }
  runTask([client = client_,
           id = attachment.id] { return client->cloudSave(id, std::nullopt, std::nullopt); },
          [](ChatModel& model, CoreResult<b::FfiCloudSaveResult> result) {
            if (!result.ok()) {
              model.setErrorMessageValue(model.fehlerText(result.error()));
              return;
            }
            const auto& saved = result.value();
            model.setCloudMeldung(QString::fromStdString(saved.file.name) +
                                  QStringLiteral(" liegt jetzt in deiner File-Cloud."));
            // The answer may carry the quota after the save. Putting it into a copy of the status
            // and setting that lets the next verdict count with the new figure and emits
            // cloudStatusChanged. The status is tested again because this runs later than the
            // check at the top; without a quota in the answer the old one stays.
            if (saved.quota && model.cloudStatus_) {
              auto status = *model.cloudStatus_;
              status.quota = saved.quota;
              model.setCloudStatus(std::move(status));
            }
          });
}

// Fills the thumbnail cache, keyed by file id; a file that already has an image is not fetched
// again. Fetching and decoding both happen inside the task, so the callback only has to store a
// finished image.
void ChatModel::ladeKartenVorschau(qint64 fileId) {
  if (kartenVorschau_.contains(fileId) || !ready()) return;
  runTask(
      [client = client_, fileId] { return cloud_thumbnail::decode(client->cloudThumb(fileId)); },
      [fileId](ChatModel& model, CoreResult<std::optional<QImage>> result) {
        // Failures and empty answers leave no entry: the next call asks again.
        if (!result.ok() || !result.value()) return;
        model.kartenVorschau_.insert(fileId, *result.value());
        // Goes up by one for each stored image, and before the signal, so whoever reacts to the
        // signal already sees the new number.
        ++model.kartenVorschauStand_;
        emit model.kartenVorschauChanged();
      });
}

// Only reads the cache and never starts a load: a miss gives an invalid QVariant, and
// ladeKartenVorschau has to be called for the image to arrive.
QVariant ChatModel::kartenVorschau(qint64 fileId) const {
  const auto it = kartenVorschau_.constFind(fileId);
  if (it == kartenVorschau_.constEnd()) return {};
  return QVariant::fromValue(*it);
}

}  // namespace tavrin_app
