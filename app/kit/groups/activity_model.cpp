/*
 * Loads one page of activity entries into a RecordList and passes the unread counts that come back
 * to a callback. A load or mark-all copies that callback when it starts, so its answer can still
 * deliver a count after the model is gone, while rows, errors and the loading flag are touched
 * only if the model still lives. Mark-all ends in a fresh load, or in a bare count request when no
 * model is left to fill. Without a client from the session these operations return at once.
 */
#include "groups/activity_model.hpp"

#include <utility>

#include "chat/server_dates.hpp"
#include "conversations/conversation_list_model.hpp"

namespace tavrin_app {

namespace b = binding;

namespace {

// The keys are the nine names the constructor gives to the RecordList, so a change here needs the
// same change there. Ids go through fromValue<qint64> because std::int64_t can be a different C++
// type of the same width, and the variant should hold one fixed type.
QList<QVariantMap> activityRows(const std::vector<b::FfiActivity>& activities) {
  QList<QVariantMap> rows;
  for (const auto& a : activities) {
    const QString kind = QString::fromStdString(a.kind);
    rows.append({{"id", QVariant::fromValue<qint64>(a.id)},
                 {"kind", kind},
                 {"verb", ActivityModel::verb(kind)},
                 {"actorName", QString::fromStdString(a.actorName)},
                 {"messageBody", QString::fromStdString(a.messageBody.value_or(""))},
                 {"conversationId", QVariant::fromValue<qint64>(a.conversationId)},
                 {"conversationName", QString::fromStdString(a.conversationName)},
                 {"time", listenZeitLang(QString::fromStdString(a.createdAt))},
                 {"isUnread", a.isUnread}});
  }
  return rows;
}

}  // namespace

ActivityModel::ActivityModel(QObject* parent)
    : SheetModel(parent),
      list_(new RecordList({"id", "kind", "verb", "actorName", "messageBody", "conversationId",
                            "conversationName", "time", "isUnread"},
                           this)) {}

ActivityModel::ActivityModel(SessionModel* session, UnreadCallback onUnreadChanged, QObject* parent)
    : ActivityModel(parent) {
  setSession(session);
  onUnreadChanged_ = std::move(onUnreadChanged);
}

// Looks only at the rows loaded so far, at most one page, and not at the count the server reports.
bool ActivityModel::hasUnread() const {
  for (const auto& row : list_->rows())
    if (row.value("isUnread").toBool()) return true;
  return false;
}

ConversationListModel* ActivityModel::unreadTarget() const { return unreadTarget_; }

// Replaces a callback passed to the constructor. The lambda holds the target weakly, so a count
// arriving after the list model is destroyed is dropped. Requests already under way keep the
// callback they started with.
void ActivityModel::setUnreadTarget(ConversationListModel* target) {
  if (unreadTarget_ == target) return;
  unreadTarget_ = target;
  onUnreadChanged_ = [target = QPointer<ConversationListModel>(target)](std::int64_t count) {
    if (target) target->setActivityUnread(count);
  };
  emit unreadTargetChanged();
}

// An unknown kind comes back unchanged, so its row shows the raw word instead of an empty verb.
QString ActivityModel::verb(const QString& kind) {
  if (kind == u"mention") return QStringLiteral("hat dich erwähnt");
  if (kind == u"reply") return QStringLiteral("hat geantwortet");
  if (kind == u"reaction") return QStringLiteral("hat reagiert");
  if (kind == u"thread_reply") return QStringLiteral("im Thread geantwortet");
  return kind;
}

void ActivityModel::load() {
  const auto client = this->client();
  if (!client) return;
  isLoading_ = true;
  emit stateChanged();
  clearError();
  runOutliving(
      this, [client] { return client->activity(std::nullopt, kPageSize, std::nullopt); },
      [report = onUnreadChanged_](ActivityModel* model, CoreResult<b::FfiActivityPage> result) {
        if (model) {
          if (result.ok())
            model->list_->setRows(activityRows(result.value().activities));
          else
            model->showError(result.error());
          // Cleared after the rows are in place: stateChanged also announces hasUnread, which
          // reads those rows.
          model->isLoading_ = false;
          emit model->stateChanged();
        }
        // Outside the model check on purpose, so the count arrives even when the sheet has closed.
        if (result.ok() && report) report(result.value().unreadCount);
      });
}

void ActivityModel::markOpened(qint64 activityId) {
  const auto client = this->client();
  if (!client) return;
  // The answer is not used, so the row keeps its isUnread value until the next load.
  run(
      this, [client, activityId] { return client->markActivityRead(activityId); },
      [](ActivityModel&, CoreResult<std::int64_t>) {});
}

void ActivityModel::markAll() {
  const auto client = this->client();
  if (!client) return;
  // The server has changed by then: the dot learns the new count also when
  // the sheet closed before the answer came.
  runOutliving(
      this, [client] { return client->markAllActivitiesRead(); },
      [client, report = onUnreadChanged_, session = QPointer<SessionModel>(session())](
          ActivityModel* model, CoreResult<std::int64_t> result) {
        if (report) report(result.ok() ? result.value() : 0);
        if (model) {
          model->load();
        } else if (session && report) {
          // With the model gone the application object serves as the receiver, and only the count
          // is taken from the page.
          runCoreTask(
              session->tasks(), QCoreApplication::instance(),
              [client] { return client->activity(std::nullopt, kPageSize, std::nullopt); },
              [report](QCoreApplication&, CoreResult<b::FfiActivityPage> page) {
                if (page.ok()) report(page.value().unreadCount);
              });
        }
      });
}

}  // namespace tavrin_app
