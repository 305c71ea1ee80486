/*
 * Fetches one of three account lists, maps its records to a common Row and exposes the rows to
 * QML. The value of art_ picks the server call, the texts and the row action, so load(), act() and
 * title() follow the same switch. Both load() and act() copy the client and the kind into a task
 * for the session's pool, and the answer comes back as a result that changes the rows or sets the
 * error text. Each change of rows, loading or error ends in refreshEmptyText(), which keeps the
 * derived empty-text flag in step.
 */
#include "account_list_model.hpp"

#include <QStringList>
#include <algorithm>
#include <utility>

#include "session/friendly_message.hpp"
#include "tasks/core_task.hpp"
#include "tasks/core_text.hpp"

namespace tavrin_app {

namespace b = binding;
using Row = AccountListModel::Row;

namespace {

// A device without a name still needs a title, hence the fixed fallback. Only this mapper sets
// isCurrent; user and conversation rows keep the default false and therefore always offer their
// action.
Row deviceRow(const b::FfiTokenInfo& token) {
  return {.id = token.id,
          .title = token.deviceName ? qt(*token.deviceName) : QStringLiteral("Gerät"),
          .info = AccountListModel::deviceInfo(token.platform, token.lastUsedAt),
          .isCurrent = token.isCurrent};
}

Row userRow(const b::FfiUser& user) {
  return {.id = user.id, .title = qt(user.name), .info = user.email ? qt(*user.email) : QString()};
}

Row conversationRow(const b::FfiConversation& conversation) {
  // A conversation row has no second line.
  return {.id = conversation.id, .title = qt(conversation.title), .info = QString()};
}

// Keeps the order of the records as the server call returned them. No records give an empty
// vector, which load() treats as a success.
template <class Record, class ToRow>
std::vector<Row> rowsOf(const std::vector<Record>& records, ToRow toRow) {
  std::vector<Row> rows;
  rows.reserve(records.size());
  std::transform(records.begin(), records.end(), std::back_inserter(rows), toRow);
  return rows;
}

// Called inside the task, so it takes the client and the kind as arguments and reads no member of
// the model.
std::vector<Row> fetchRows(const b::FfiClient& client, AccountListModel::Art art) {
  switch (art) {
    case AccountListModel::Art::Geraete: return rowsOf(client.tokens(), deviceRow);
    case AccountListModel::Art::Blockierte: return rowsOf(client.blockedUsers(), userRow);
    case AccountListModel::Art::Archiv:
      return rowsOf(client.archivedConversations(), conversationRow);
  }
  return {};
}

// The counterpart of fetchRows(): each kind undoes what put the row on its list. The word
// "unblock" and the false select the undoing direction of calls that take a direction.
void runAction(const b::FfiClient& client, AccountListModel::Art art, std::int64_t id) {
  switch (art) {
    case AccountListModel::Art::Geraete: client.revokeToken(id); return;
    case AccountListModel::Art::Blockierte: client.blockUser(id, "unblock"); return;
    case AccountListModel::Art::Archiv: client.conversationArchive(id, false); return;
  }
}

}  // namespace

AccountListModel::AccountListModel(QObject* parent) : QAbstractListModel(parent) {}

void AccountListModel::setSession(SessionModel* session) {
  if (session_ == session) return;
  session_ = session;
  emit sessionChanged();
}

// Title, empty text and action text all hang on artChanged, so this one signal refreshes them. The
// rows are not fetched here; load() uses the kind set at the time it is called.
void AccountListModel::setArt(Art art) {
  if (art_ == art) return;
  art_ = art;
  emit artChanged();
}

QString AccountListModel::title() const {
  switch (art_) {
    case Art::Geraete: return QStringLiteral("Verbundene Geräte");
    case Art::Blockierte: return QStringLiteral("Blockierte Nutzer");
    case Art::Archiv: return QStringLiteral("Archivierte Chats");
  }
  return {};
}

QString AccountListModel::emptyText() const {
  switch (art_) {
    case Art::Geraete: return QStringLiteral("Keine Geräte");
    case Art::Blockierte: return QStringLiteral("Keine blockierten Nutzer");
    case Art::Archiv: return QStringLiteral("Keine archivierten Chats");
  }
  return {};
}

QString AccountListModel::actionText() const {
  switch (art_) {
    case Art::Geraete: return QStringLiteral("Widerrufen");
    case Art::Blockierte: return QStringLiteral("Entsperren");
    case Art::Archiv: return QStringLiteral("Wiederherstellen");
  }
  return {};
}

// The separator stands only between parts that exist: platform "linux" and last use "T" give
// "linux · T", the platform alone gives "linux", and neither gives an empty text.
QString AccountListModel::deviceInfo(const std::optional<std::string>& platform,
                                     const std::optional<std::string>& lastUsedAt) {
  QStringList parts;
  if (platform) parts << qt(*platform);
  if (lastUsedAt) parts << qt(*lastUsedAt);
  return parts.join(QStringLiteral(" \u00B7 "));
}

// A flat list: rows have no children, so a valid parent must answer 0.
int AccountListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count();
}

// The index check guards the access to rows_ below, as a view may ask with a stale or foreign
// index. Such an index, like an unknown role, gets an invalid QVariant.
QVariant AccountListModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return {};
  const Row& row = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case IdRole: return QVariant::fromValue(row.id);
    case TitleRole:
    case Qt::DisplayRole: return row.title;
    case InfoRole: return row.info;
    case IsCurrentRole: return row.isCurrent;
    case CanActRole: return !row.isCurrent;
  }
  return {};
}

QHash<int, QByteArray> AccountListModel::roleNames() const {
  return {{IdRole, "rowId"},
          {TitleRole, "title"},
          {InfoRole, "info"},
          {IsCurrentRole, "isCurrent"},
          {CanActRole, "canAct"}};
}

// The task holds its own copies of the client and the kind, so a change of session or art while it
// runs does not alter the request.
void AccountListModel::load() {
  const auto client = session_ ? session_->client() : nullptr;
  if (!client) return;
  setLoading(true);
  runCoreTask(
      session_->tasks(), this, [client, art = art_] { return fetchRows(*client, art); },
      [](AccountListModel& model, CoreResult<std::vector<Row>> result) {
        if (result.ok())
          model.replaceRows(std::move(result.value()));
        else
          model.setErrorText(friendlyMessage(result.error()));
        // Has to come after the rows or the error are in place. With an empty first result,
        // replaceRows() still sees loading_ as true and keeps the empty text hidden, then this
        // call shows it. The other way round, the empty text would flash before the rows or the
        // error arrive.
        model.setLoading(false);
      });
}

void AccountListModel::act(qint64 id) {
  const auto client = session_ ? session_->client() : nullptr;
  if (!client) return;
  // The session answers, not the page: a restored conversation must reach the
  // conversation list even when the page closed in the meantime.
  runCoreTask(
      session_->tasks(), session_.data(), [client, art = art_, id] { runAction(*client, art, id); },
      [id, art = art_, page = QPointer<AccountListModel>(this)](SessionModel& session,
                                                                CoreResult<std::monostate> result) {
        // The page is only a QPointer here and may be null by now, so both page updates test it.
        // The conversation signal below depends on the session alone.
        if (page && result.ok()) page->removeRow(id);
        if (page && !result.ok()) page->setErrorText(friendlyMessage(result.error()));
        if (result.ok() && art == Art::Archiv) emit session.conversationsChanged();
      });
}

void AccountListModel::setLoading(bool loading) {
  if (loading_ == loading) return;
  loading_ = loading;
  emit loadingChanged();
  refreshEmptyText();
}

void AccountListModel::setErrorText(const QString& text) {
  errorText_ = text;
  emit errorTextChanged();
  refreshEmptyText();
}

// The reset tells views to drop their indexes, so the assignment must stay between the begin and
// end calls.
void AccountListModel::replaceRows(std::vector<Row> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
  emit countChanged();
  refreshEmptyText();
}

// Removes every row with this id and announces each one separately, because positions shift after
// an erase. With ids 4, 7, 9 and id 7, at is 1; erase() then returns the iterator to 9, now at
// position 1, and the loop goes on there. The position must be taken before the erase, which
// invalidates the old iterator.
void AccountListModel::removeRow(std::int64_t id) {
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (it->id != id) {
      ++it;
      continue;
    }
    const int at = static_cast<int>(it - rows_.begin());
    beginRemoveRows({}, at, at);
    it = rows_.erase(it);
    endRemoveRows();
  }
  emit countChanged();
  refreshEmptyText();
}

// showsEmptyText_ holds the value last announced, so the signal goes out only on a real flip. Call
// this after changing rows_, loading_ or errorText_.
void AccountListModel::refreshEmptyText() {
  const bool shows = showsEmptyText();
  if (shows == showsEmptyText_) return;
  showsEmptyText_ = shows;
  emit showsEmptyTextChanged();
}

}  // namespace tavrin_app
