// Scheduled messages of the conversation: the list (ascending by send time,
// equal times in their previous order), the attachments staged for the next
// one, scheduling the draft, and cancelling, moving or rewriting an entry.
// The server sends a scheduled message; the client only keeps the plan.
#include <QFileInfo>
#include <QVariantMap>
#include <algorithm>
#include <variant>

#include "chat/chat_model.hpp"
#include "chat/chat_values.hpp"
#include "chat/schedule_texts.hpp"
#include "media/bounded_file.hpp"
#include "media/file_names.hpp"
#include "session/friendly_message.hpp"

namespace tavrin_app {

namespace b = binding;

namespace {

// The server's upload limit; a larger file is never read into memory.
constexpr qint64 kStagingLimit = 26'214'400;

// The sort has to be stable to keep equal times in their order: entries A at 300, B at 100 and C
// at 300 become B, A, C, never B, C, A.
void sortByTime(std::vector<b::FfiScheduledMessage>& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const b::FfiScheduledMessage& l, const b::FfiScheduledMessage& r) {
                     // Must stay a strict comparison; with <= two equal times would each come
                     // before the other, which std::stable_sort does not allow.
                     return l.scheduledAt < r.scheduledAt;
                   });
}

// Only the size error names the file and the limit; the other read errors share one general text.
// The 25,0 MB in the text is kStagingLimit divided by 1024 twice (26,214,400 / 1,048,576 = 25), so
// the two have to change together.
QString readFailure(PickedFileError error, const QString& name) {
  if (error == PickedFileError::TooLarge)
    return QStringLiteral("„") + name +
           QStringLiteral("“ ist zu gross. Der Server nimmt höchstens 25,0 MB.");
  return QStringLiteral("Datei konnte nicht gelesen werden.");
}

}  // namespace

// Rows follow the order of scheduled_, which setScheduled has already sorted. Each carries the raw
// body and time next to the finished display texts. The casts fix the stored number type to
// qint64, whatever integer type the record uses.
QVariantList ChatModel::scheduledValue() const {
  QVariantList rows;
  rows.reserve(static_cast<qsizetype>(scheduled_.size()));
  for (const auto& entry : scheduled_)
    rows.append(
        QVariantMap{{"id", QVariant::fromValue(static_cast<qint64>(entry.id))},
                    {"body", QString::fromStdString(entry.body)},
                    {"attachmentCount", static_cast<int>(entry.attachments.size())},
                    {"scheduledAt", QVariant::fromValue(static_cast<qint64>(entry.scheduledAt))},
                    {"status", QString::fromStdString(entry.status)},
                    {"displayBody", schedule_texts::displayBody(entry)},
                    {"zeit", schedule_texts::formatSchedule(entry.scheduledAt)}});
  return rows;
}

QVariantList ChatModel::scheduleStagedValue() const {
  QVariantList rows;
  for (const auto& staged : staged_)
    rows.append(QVariantMap{{"originalName", QString::fromStdString(staged.originalName)},
                            {"mimeType", QString::fromStdString(staged.mimeType)},
                            {"size", QVariant::fromValue(static_cast<qint64>(staged.size))}});
  return rows;
}

// Depends on the draft and on the number of staged files, which is why setStaged emits
// canScheduleChanged as well as its own signal.
bool ChatModel::canSchedule() const { return schedule_texts::canSchedule(draft_, staged_.size()); }

// Sorts whatever it is given, so callers can copy scheduled_, append to or change the copy and
// pass it in without caring about positions. Writing to scheduled_ directly would skip both the
// sorting and the signal.
void ChatModel::setScheduled(std::vector<b::FfiScheduledMessage> list) {
  sortByTime(list);
  scheduled_ = std::move(list);
  emit scheduledChanged();
}

void ChatModel::setStaged(std::vector<b::FfiStagedAttachment> list) {
  staged_ = std::move(list);
  emit scheduleStagedChanged();
  emit canScheduleChanged();
}

void ChatModel::setIsStaging(bool staging) {
  if (isStaging_ == staging) return;
  isStaging_ = staging;
  emit isStagingChanged();
}

void ChatModel::loadScheduled() {
  if (!ready()) return;
  runTask([client = client_,
           thread = conversation_.threadId] { return client->scheduledMessages(thread); },
          [](ChatModel& model, CoreResult<std::vector<b::FfiScheduledMessage>> result) {
            // A failed load shows an empty list, without a text.
            model.setScheduled(result.ok() ? std::move(result.value())
                                           : std::vector<b::FfiScheduledMessage>{});
          });
}

// Schedules the trimmed draft together with the staged files. Either one is enough: files without
// text go through, while an empty draft without files returns with nothing changed, as does an
// invalid time.
void ChatModel::scheduleSend(const QDateTime& at) {
  const QString text = draft_.trimmed();
  auto staged = staged_;
  if ((text.isEmpty() && staged.empty()) || !ready() || !at.isValid()) return;
  const std::int64_t scheduledAt = schedule_texts::wholeSeconds(at.toMSecsSinceEpoch());
  const auto replyTarget =
      replyingTo_ ? std::optional<std::int64_t>(replyingTo_->id) : std::nullopt;
  // Text, files and reply target were copied above, because these three calls empty the composer
  // before the request has been answered. A running edit is handed back to setContext, so only the
  // reply ends here.
  setDraft(QString());
  setContext(std::nullopt, editingMessage_);
  setStaged({});
  runTask(
      [client = client_, thread = conversation_.threadId, scheduledAt, body = text.toStdString(),
       replyTarget,
       staged] { return client->scheduleCreate(thread, scheduledAt, body, replyTarget, staged); },
      [text, staged](ChatModel& model, CoreResult<b::FfiScheduledMessage> result) {
        if (result.ok()) {
          // Taken from the model when the answer arrives, so changes made to the list meanwhile
          // are kept. The new entry goes to the end first; after the stable sort it stands behind
          // existing entries with the same time.
          auto list = model.scheduled_;
          list.push_back(std::move(result.value()));
          model.setScheduled(std::move(list));
          return;
        }
        // The composer gets the text and the files back, not the reply target.
        model.setErrorMessageValue(model.fehlerText(result.error()));
        model.setDraft(text);
        model.setStaged(staged);
      });
}

// Reads one picked file, uploads it and adds the server's record to the staged list. It reaches a
// scheduled message only when scheduleSend passes that list on. An earlier error text is cleared
// at the start, so a text seen afterwards belongs to a newer action.
void ChatModel::stageScheduleAttachment(const QUrl& file) {
  if (!ready()) return;
  setIsStaging(true);
  setErrorMessageValue(std::nullopt);
  // A URL that is not a local file keeps its full text as the path. The name is the part after the
  // last slash: /tmp/plan.pdf gives plan.pdf, which also decides the MIME type.
  const QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
  const QString name = QFileInfo(path).fileName();
  using Outcome = std::variant<b::FfiStagedAttachment, QString>;
  // Failures come back in two ways. A file that cannot be read is a normal outcome holding a
  // finished QString; a failed upload is an error in the CoreResult and gets its text from
  // fehlerText. The callback has to check the CoreResult first, since only a successful one holds
  // an Outcome.
  runTask(
      [client = client_, thread = conversation_.threadId, path, name]() -> Outcome {
        auto read = readPickedFile(path, kStagingLimit);
        if (const auto* error = std::get_if<PickedFileError>(&read))
          return readFailure(*error, name);
        const auto& bytes = std::get<QByteArray>(read);
        // The upload call is given a byte vector, so the content is held twice until the task
        // ends; kStagingLimit bounds both copies.
        const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
        return client->scheduleUploadFile(thread, data, name.toStdString(),
                                          mimeTypeForName(name).toStdString(), std::nullopt,
                                          std::nullopt);
      },
      [](ChatModel& model, CoreResult<Outcome> result) {
        model.setIsStaging(false);
        if (!result.ok()) {
          model.setErrorMessageValue(model.fehlerText(result.error()));
          return;
        }
        if (const auto* refusal = std::get_if<QString>(&result.value())) {
          model.setErrorMessageValue(*refusal);
          return;
        }
        auto list = model.staged_;
        list.push_back(std::get<b::FfiStagedAttachment>(std::move(result.value())));
        model.setStaged(std::move(list));
      });
}

// An index outside the list is ignored: with two files staged, 0 and 1 remove one, while -1 and 2
// do nothing.
void ChatModel::removeStaged(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= staged_.size()) return;
  auto list = staged_;
  list.erase(list.begin() + index);
  setStaged(std::move(list));
}

// Skips the signals when the list is already empty. Only the local list is dropped; no request
// goes to the server.
void ChatModel::clearStaged() {
  if (!staged_.empty()) setStaged({});
}

void ChatModel::cancelScheduled(qint64 id) {
  if (!ready()) return;
  // The entry goes whatever the server says; a later load brings it back if
  // the server still has it.
  runTask([client = client_, id] { return client->scheduleCancel(id); },
          [id](ChatModel& model, CoreResult<bool>) {
            auto list = model.scheduled_;
            // Finding no entry with this id is fine: a reload may have removed it already, and the
            // list then stays the same.
            std::erase_if(list, [id](const b::FfiScheduledMessage& e) { return e.id == id; });
            model.setScheduled(std::move(list));
          });
}

// An invalid or null variant becomes nullopt, meaning no value for that part. A non-null empty
// string is different: it is passed on as an empty body.
void ChatModel::rescheduleOrEdit(qint64 id, const QVariant& at, const QVariant& body) {
  std::optional<QDateTime> time;
  if (at.isValid() && !at.isNull()) time = at.toDateTime();
  std::optional<QString> text;
  if (body.isValid() && !body.isNull()) text = body.toString();
  rescheduleOrEditValues(id, time, text);
}

void ChatModel::rescheduleOrEditValues(std::int64_t id, std::optional<QDateTime> at,
                                       std::optional<QString> body) {
  if (!ready()) return;
  std::optional<std::int64_t> scheduledAt;
  // An invalid time is dropped rather than ending the call, so a new body given with it is still
  // sent. Times take the same helper as in scheduleSend.
  if (at && at->isValid()) scheduledAt = schedule_texts::wholeSeconds(at->toMSecsSinceEpoch());
  std::optional<std::string> text;
  if (body) text = body->toStdString();
  runTask([client = client_, id, scheduledAt,
           text] { return client->scheduleUpdate(id, scheduledAt, text); },
          [id](ChatModel& model, CoreResult<b::FfiScheduledMessage> result) {
            if (!result.ok()) {
              model.setErrorMessageValue(model.fehlerText(result.error()));
              return;
            }
            auto list = model.scheduled_;
            const auto it =
                std::find_if(list.begin(), list.end(),
                             [id](const b::FfiScheduledMessage& e) { return e.id == id; });
            // The server's copy replaces the whole entry, and setScheduled then sorts again, since
            // a new time can move it. If the entry left the list while the request ran, it is not
            // added back.
            if (it != list.end()) *it = std::move(result.value());
            model.setScheduled(std::move(list));
          });
}

}  // namespace tavrin_app
