/*
 * Presents a vector of messages to QML as a flat list model. Roles are numbered from a table of
 * field names, and data turns a role back into a name to fetch the value from the message's map.
 * Each method that alters the vector also sends the matching model signal, so views stay in step
 * as long as changes go through them.
 */
#include "chat/message_list.hpp"

#include <algorithm>
#include <utility>

#include "chat/chat_values.hpp"

namespace tavrin_app {

namespace b = binding;

namespace {

// The message's fields first, in the record's order, then what a row derives.
const QList<QByteArray>& fieldNames() {
  // A name's position fixes its role number, and each name must be a key of chat_values::message.
  static const QList<QByteArray> names{"id",        "conversationId", "userId",    "userName",
                                       "kind",      "body",           "createdAt", "editedAt",
                                       "replyToId", "isDeleted",      "reactions", "attachments",
                                       "threadId",  "threadCount",    "isPinned",  "cloudCard"};
  return names;
}

// Lies well beyond the field roles, which take UserRole + 1 to UserRole + 16, so the table can
// grow without a clash.
constexpr int kIsOwnRole = Qt::UserRole + 100;

}  // namespace

MessageList::MessageList(QObject* parent) : QAbstractListModel(parent) {}

// A valid parent is a row, and rows of a flat list have no children.
int MessageList::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(messages_.size());
}

QHash<int, QByteArray> MessageList::roleNames() const {
  QHash<int, QByteArray> roles;
  const auto& names = fieldNames();
  for (int i = 0; i < names.size(); ++i) roles.insert(Qt::UserRole + 1 + i, names[i]);
  roles.insert(kIsOwnRole, "isOwn");
  return roles;
}

QVariant MessageList::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const b::FfiMessage& m = messages_[static_cast<std::size_t>(index.row())];
  // Compared when read. setCurrentUserId sends no signal, so set the id before the rows are shown.
  if (role == kIsOwnRole) return m.userId == currentUserId_;
  // Undoes the numbering of roleNames: UserRole + 6 gives field 5, "body".
  const int field = role - Qt::UserRole - 1;
  if (field < 0 || field >= fieldNames().size()) return {};
  return chat_values::message(m).value(QString::fromLatin1(fieldNames()[field]));
}

QVariantMap MessageList::get(int row) const {
  QVariantMap out;
  if (row < 0 || row >= rowCount()) return out;
  const auto names = roleNames();
  for (auto it = names.begin(); it != names.end(); ++it)
    out.insert(QString::fromLatin1(it.value()), data(index(row), it.key()));
  return out;
}

int MessageList::indexOfId(qint64 id) const {
  const auto found = std::find_if(messages_.begin(), messages_.end(),
                                  [&](const b::FfiMessage& m) { return m.id == id; });
  return found == messages_.end() ? -1 : static_cast<int>(found - messages_.begin());
}

const b::FfiMessage* MessageList::find(std::int64_t id) const {
  const int row = indexOfId(id);
  // The pointer holds only until the list is next replaced or appended to.
  return row < 0 ? nullptr : &messages_[static_cast<std::size_t>(row)];
}

void MessageList::replaceAll(std::vector<b::FfiMessage> messages) {
  // Taken before the move, which empties the argument.
  const bool countChanges = messages.size() != messages_.size();
  beginResetModel();
  messages_ = std::move(messages);
  endResetModel();
  if (countChanges) emit countChanged();
}

void MessageList::append(b::FfiMessage message) {
  // The new row's index is the old count, and it must be announced before the vector grows.
  const int at = rowCount();
  beginInsertRows({}, at, at);
  messages_.push_back(std::move(message));
  endInsertRows();
  emit countChanged();
}

bool MessageList::change(std::int64_t id, const std::function<void(b::FfiMessage&)>& edit) {
  const int row = indexOfId(id);
  if (row < 0) return false;
  edit(messages_[static_cast<std::size_t>(row)]);
  // Naming no roles tells views to reread them all, since the edit may have touched any field.
  emit dataChanged(index(row), index(row));
  return true;
}

}  // namespace tavrin_app
