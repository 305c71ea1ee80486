/*
 * A flat list model shows the stored messages, sorted by id, followed by the own sends that are
 * still pending or have failed. Row numbers run through both containers, so a send's row is its
 * position plus the number of messages. Changes go through the begin/end calls of Qt's model or
 * through dataChanged, and they also refresh rows that depend on the changed one: the next row for
 * its header and day divider, and replies for their quote. To find those replies, answered_ maps
 * an answered id to the ids of its replies and has to be updated with both containers.
 */
#include "chat/chat_timeline.hpp"

#include <algorithm>
#include <utility>

#include "chat/chat_dates.hpp"
#include "chat/chat_values.hpp"
#include "xbind/app_proxies.hpp"

namespace tavrin_app {

namespace b = binding;

namespace {

// Two messages of one sender this close together share one header.
constexpr std::int64_t kHeaderGapMillis = 300'000;

// These two order entries by id for the binary searches, which need messages_ sorted ascending.
bool idBefore(const ChatTimeline::Entry& entry, std::int64_t id) { return entry.message.id < id; }
bool idAfter(std::int64_t id, const ChatTimeline::Entry& entry) { return id < entry.message.id; }

// What a reply quotes of a message without text: its first attachment.
std::string attachmentDescription(const b::FfiMessage& message) {
  if (message.attachments.empty()) return "Nachricht";
  const auto& first = message.attachments.front();
  if (first.mimeType.starts_with("image/")) return "Bild";
  // Images are settled by MIME type above; the core tells voice from video, and anything else is
  // quoted by its file name, or as "Datei" when it has none.
  switch (b::attachmentKind(first.mimeType, first.waveform)) {
    case b::FfiAttachmentKind::voice: return "Sprachnachricht";
    case b::FfiAttachmentKind::video: return "Video";
    default: break;
  }
  return first.originalName.empty() ? "Datei" : first.originalName;
}

}  // namespace

// The tick role here and ChatModel::deliveryState both hand out these strings, so QML can compare
// them alike. Without a default case the compiler can warn about a new state that has no name.
QString deliveryStateName(DeliveryState state) {
  switch (state) {
    case DeliveryState::sent: return QStringLiteral("sent");
    case DeliveryState::delivered: return QStringLiteral("delivered");
    case DeliveryState::read: return QStringLiteral("read");
    case DeliveryState::none: break;
  }
  return QStringLiteral("none");
}

// The date is parsed on first use and the result is kept, an unreadable date included, so
// scrolling does not parse again. Code that changes createdAt has to build a new Entry, as a
// server upsert does.
std::optional<std::int64_t> ChatTimeline::Entry::created() const {
  if (!created_) created_ = chat_dates::parseServerMillis(message.createdAt);
  return *created_;
}

ChatTimeline::ChatTimeline(std::shared_ptr<ModelClock> clock, QObject* parent)
    : QAbstractListModel(parent), clock_(std::move(clock)) {}

int ChatTimeline::rowCount(const QModelIndex& parent) const {
  // Qt asks this for child rows too; a flat list has none.
  if (parent.isValid()) return 0;
  return static_cast<int>(messages_.size() + sends_.size());
}

// get() walks this table, so a role missing here is also missing from its map, and a role listed
// here needs a case in data().
QHash<int, QByteArray> ChatTimeline::roleNames() const {
  return {{IdRole, "id"},
          {ConversationIdRole, "conversationId"},
          {UserIdRole, "userId"},
          {UserNameRole, "userName"},
          {KindRole, "kind"},
          {BodyRole, "body"},
          {CreatedAtRole, "createdAt"},
          {EditedAtRole, "editedAt"},
          {ReplyToIdRole, "replyToId"},
          {IsDeletedRole, "isDeleted"},
          {ReactionsRole, "reactions"},
          {AttachmentsRole, "attachments"},
          {ThreadIdRole, "threadId"},
          {ThreadCountRole, "threadCount"},
          {IsPinnedRole, "isPinned"},
          {CloudCardRole, "cloudCard"},
          {IsOwnRole, "isOwn"},
          {IsPendingRole, "isPending"},
          {IsFailedRole, "isFailed"},
          {TickRole, "tick"},
          {ShowDayDividerRole, "showDayDivider"},
          {DayLabelRole, "dayLabel"},
          {ShowUnreadDividerRole, "showUnreadDivider"},
          {ShowsHeaderRole, "showsHeader"},
          {ReplyPreviewRole, "replyPreview"}};
}

QVariant ChatTimeline::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const Entry& entry = row(index.row());
  const b::FfiMessage& m = entry.message;
  const auto number = [](std::int64_t value) { return QVariant::fromValue(qint64{value}); };
  switch (role) {
    case IdRole: return number(m.id);
    case ConversationIdRole: return number(m.conversationId);
    case UserIdRole: return number(m.userId);
    case UserNameRole: return chat_values::text(m.userName);
    case KindRole: return chat_values::text(m.kind);
    case BodyRole: return chat_values::text(m.body);
    case CreatedAtRole: return chat_values::text(m.createdAt);
    case EditedAtRole: return chat_values::optionalText(m.editedAt);
    case ReplyToIdRole: return chat_values::optionalNumber(m.replyToId);
    case IsDeletedRole: return m.isDeleted;
    case ReactionsRole: return chat_values::reactions(m.reactions);
    case AttachmentsRole: return chat_values::attachments(m.attachments);
    case ThreadIdRole: return chat_values::optionalNumber(m.threadId);
    case ThreadCountRole: return number(m.threadCount);
    case IsPinnedRole: return m.isPinned;
    case CloudCardRole: return chat_values::cloudCard(m.cloudCard);
    case IsOwnRole: return m.userId == currentUserId_;
    case IsPendingRole: return entry.sending == Sending::pending;
    case IsFailedRole: return entry.sending == Sending::failed;
    case TickRole:
      // A send has no server id to compare with the tick marks, so it shows no tick; its state
      // comes from the pending and failed roles.
      return deliveryStateName(entry.sending == Sending::none ? deliveryState(m)
                                                              : DeliveryState::none);
    case ShowDayDividerRole: return showsDayDivider(index.row());
    case DayLabelRole: return dayLabelOf(entry);
    case ShowUnreadDividerRole: return entry.sending == Sending::none && firstUnreadId_ == m.id;
    case ShowsHeaderRole: return showsHeader(index.row());
    case ReplyPreviewRole: return replyPreviewValue(m);
    default: return {};
  }
}

QVariantMap ChatTimeline::get(int index) const {
  QVariantMap out;
  if (index < 0 || index >= rowCount()) return out;
  const auto names = roleNames();
  for (auto it = names.begin(); it != names.end(); ++it)
    out.insert(QString::fromLatin1(it.value()), data(this->index(index), it.key()));
  return out;
}

int ChatTimeline::indexOfId(qint64 id) const {
  // Messages are searched first, so an id found in both parts would give the message's row.
  if (const int found = messageRow(id); found >= 0) return found;
  if (const int found = sendRow(id); found >= 0) return static_cast<int>(messages_.size()) + found;
  return -1;
}

// Looks at stored messages and not at sends. The pointer leads into messages_, so use it before
// the list next changes.
const b::FfiMessage* ChatTimeline::find(std::int64_t id) const {
  const int found = messageRow(id);
  return found < 0 ? nullptr : &messages_[static_cast<std::size_t>(found)].message;
}

// The input must be sorted ascending by id, since later searches rely on it. Sends stay in place
// after the new messages.
void ChatTimeline::replaceAll(std::vector<b::FfiMessage> sorted) {
  const int before = rowCount();
  beginResetModel();
  // Takes out the links of the old messages one by one; clearing answered_ would also lose those
  // of the sends that remain.
  for (const auto& entry : messages_) track(entry.message, -1);
  messages_.clear();
  for (auto& message : sorted) {
    // The link is recorded before the move, which may leave the message empty.
    track(message, +1);
    messages_.emplace_back(std::move(message));
  }
  endResetModel();
  if (rowCount() != before) emit countChanged();
  emit messagesChanged();
}

void ChatTimeline::putInFront(std::vector<b::FfiMessage> older) {
  if (older.empty()) return;
  // Only the page's last id is compared, so the page itself must be sorted ascending. With 50 as
  // the first shown id, a page 30 to 49 goes in as one block, while a page 30 to 50 overlaps and
  // is merged by id.
  const bool inOrder = messages_.empty() || older.back().id < messages_.front().message.id;
  if (!inOrder) {
    // A page that reaches past the shown messages: each at its place.
    for (auto& message : older) upsert(std::move(message), Source::server);
    return;
  }
  const int added = static_cast<int>(older.size());
  const std::int64_t oldest = older.front().id, newest = older.back().id;
  beginInsertRows({}, 0, added - 1);
  // Walking backwards while inserting at the front keeps the page's order: 30, 31, 32 goes in as
  // 32, 31, 30.
  for (auto it = older.rbegin(); it != older.rend(); ++it) {
    track(*it, +1);
    messages_.emplace_front(std::move(*it));
  }
  endInsertRows();
  // The row that used to be first now has a predecessor, so its day divider and header may go.
  neighbourChanged(added);
  // Replies already shown may have quoted one of these messages with the placeholder; now the real
  // text can be found.
  repliesChanged(oldest, newest);
  emit countChanged();
  emit messagesChanged();
}

// Inserts an unknown id at its sorted place, or updates the entry that has it, so an id is not
// entered twice.
void ChatTimeline::upsert(b::FfiMessage message, Source source) {
  const auto found = std::lower_bound(messages_.begin(), messages_.end(), message.id, idBefore);
  const int index = static_cast<int>(found - messages_.begin());
  const std::int64_t id = message.id;
  if (found != messages_.end() && found->message.id == id) {
    // A live event for a known message refreshes just the name and kind; body, reactions, ticks
    // and the rest keep what is stored. replyToId stays too, so the links need no update.
    if (source == Source::live) {
      found->message.userName = std::move(message.userName);
      found->message.kind = std::move(message.kind);
    } else {
      // The new version may answer another message or none, so the old link goes before the new
      // one is added.
      track(found->message, -1);
      track(message, +1);
      *found = Entry{std::move(message)};
    }
    rowChanged(index);
  } else {
    const auto place = std::upper_bound(messages_.begin(), messages_.end(), id, idAfter);
    const int at = static_cast<int>(place - messages_.begin());
    beginInsertRows({}, at, at);
    track(message, +1);
    messages_.insert(place, Entry{std::move(message)});
    endInsertRows();
    // The row after the new one may be a message or the first send; either way its predecessor has
    // changed.
    neighbourChanged(at + 1);
    emit countChanged();
  }
  repliesChanged(id, id);
  emit messagesChanged();
}

// Edits a stored message in place and returns false if the id is not among them; sends are not
// searched. The edit must leave the id alone, because the list is sorted by it.
bool ChatTimeline::change(std::int64_t id, const std::function<void(b::FfiMessage&)>& edit) {
  const int index = messageRow(id);
  if (index < 0) return false;
  auto& message = messages_[static_cast<std::size_t>(index)].message;
  // The link is removed while the old replyToId is still readable and added again after the edit,
  // which may have changed it.
  track(message, -1);
  edit(message);
  track(message, +1);
  rowChanged(index);
  repliesChanged(id, id);
  emit messagesChanged();
  return true;
}

// Sends keep the order in which they were added and stand below the messages. The message needs a
// local id that later finds it for removeSend and markSendFailed.
void ChatTimeline::addSend(b::FfiMessage message) {
  const int at = rowCount();
  beginInsertRows({}, at, at);
  track(message, +1);
  sends_.emplace_back(std::move(message), Sending::pending);
  endInsertRows();
  emit countChanged();
}

void ChatTimeline::removeSend(std::int64_t localId) {
  const int found = sendRow(localId);
  if (found < 0) return;
  const int at = static_cast<int>(messages_.size()) + found;
  beginRemoveRows({}, at, at);
  track(sends_[static_cast<std::size_t>(found)].message, -1);
  sends_.erase(sends_.begin() + found);
  endRemoveRows();
  // After the removal this index belongs to the row that followed; if the last row was removed,
  // the call does nothing.
  neighbourChanged(at);
  emit countChanged();
}

void ChatTimeline::markSendFailed(std::int64_t localId) {
  const int found = sendRow(localId);
  if (found < 0) return;
  sends_[static_cast<std::size_t>(found)].sending = Sending::failed;
  rowChanged(static_cast<int>(messages_.size()) + found);
}

// Gives the local id of the earliest added match, or 0 for none, so 0 cannot serve as a local id.
std::int64_t ChatTimeline::sendWithBody(const std::string& body, Sending state) const {
  for (const auto& send : sends_)
    if (send.sending == state && send.message.body == body) return send.message.id;
  return 0;
}

std::int64_t ChatTimeline::failedSendSince(const std::string& body,
                                           std::int64_t sinceMillis) const {
  for (const auto& send : sends_) {
    const auto created = send.created();
    // A send whose date cannot be read never matches, as its age is unknown.
    if (send.sending == Sending::failed && send.message.body == body && created &&
        *created >= sinceMillis)
      return send.message.id;
  }
  return 0;
}

void ChatTimeline::setTicks(std::int64_t lastRead, std::int64_t lastDelivered) {
  if (lastRead_ == lastRead && lastDelivered_ == lastDelivered) return;
  lastRead_ = lastRead;
  lastDelivered_ = lastDelivered;
  // One mark can move the tick of many messages, so the role is refreshed over all of them; sends
  // carry no tick and are left out.
  if (!messages_.empty())
    emit dataChanged(index(0), index(static_cast<int>(messages_.size()) - 1), {TickRole});
}

void ChatTimeline::setFirstUnreadId(std::optional<std::int64_t> id) {
  if (firstUnreadId_ == id) return;
  const auto old = firstUnreadId_;
  firstUnreadId_ = id;
  // Both the row that loses the divider and the one that gains it are redrawn; an id that is not
  // loaded has no row to redraw.
  for (const auto& changed : {old, id}) {
    if (!changed) continue;
    if (const int at = messageRow(*changed); at >= 0)
      emit dataChanged(index(at), index(at), {ShowUnreadDividerRole});
  }
}

// The two marks are ids up to which own messages count as read or delivered. With lastRead_ 40 and
// lastDelivered_ 45, message 38 is read, 43 delivered and 47 sent. Read is tested first because it
// outranks delivered.
DeliveryState ChatTimeline::deliveryState(const b::FfiMessage& message) const {
  if (message.userId != currentUserId_) return DeliveryState::none;
  if (lastRead_ >= message.id) return DeliveryState::read;
  if (lastDelivered_ >= message.id) return DeliveryState::delivered;
  return DeliveryState::sent;
}

std::optional<ReplyPreview> ChatTimeline::replyPreview(const b::FfiMessage& message) const {
  if (!message.replyToId) return std::nullopt;
  const b::FfiMessage* answered = find(*message.replyToId);
  // The answered message is not loaded, so a placeholder stands in until putInFront or upsert
  // brings it and refreshes the reply.
  if (!answered) return ReplyPreview{*message.replyToId, "Nachricht", "…"};
  // Deletion is tested first, so a body still stored with a deleted message is not quoted.
  std::string body = answered->isDeleted       ? std::string("Nachricht gelöscht")
                     : !answered->body.empty() ? answered->body
                                               : attachmentDescription(*answered);
  return ReplyPreview{*message.replyToId, answered->userName, std::move(body)};
}

QVariant ChatTimeline::replyPreviewOf(std::int64_t id) const {
  const int at = indexOfId(id);
  return at < 0 ? QVariant() : replyPreviewValue(row(at).message);
}

// The index is not checked here; callers must pass one below rowCount().
const ChatTimeline::Entry& ChatTimeline::row(int index) const {
  const auto at = static_cast<std::size_t>(index);
  return at < messages_.size() ? messages_[at] : sends_[at - messages_.size()];
}

int ChatTimeline::messageRow(std::int64_t id) const {
  const auto found = std::lower_bound(messages_.begin(), messages_.end(), id, idBefore);
  if (found == messages_.end() || found->message.id != id) return -1;
  return static_cast<int>(found - messages_.begin());
}

// A linear search, since sends are not sorted by id. The result counts within sends_; callers add
// messages_.size() to get the row.
int ChatTimeline::sendRow(std::int64_t localId) const {
  const auto found = std::find_if(sends_.begin(), sends_.end(),
                                  [localId](const Entry& e) { return e.message.id == localId; });
  return found == sends_.end() ? -1 : static_cast<int>(found - sends_.begin());
}

bool ChatTimeline::showsDayDivider(int index) const {
  const auto created = row(index).created();
  // Without a readable date there is no day to compare, so neither this row nor the one after it
  // gets a divider, unless that date is missing only on a row before the first.
  if (!created) return false;
  if (index == 0) return true;
  const auto previous = row(index - 1).created();
  if (!previous) return false;
  return !chat_dates::sameLocalDay(*created, *previous);
}

QString ChatTimeline::dayLabelOf(const Entry& entry) const {
  const auto created = entry.created();
  if (!created) return {};
  // The label is worked out against the current time at each request, so it is not stored with the
  // entry.
  return chat_dates::dayLabel(*created, clock_->now());
}

// A header appears on the first row, on a change of sender, after a system message, when a date is
// unreadable, or after a long gap. The gap is measured to the row directly before, not to the last
// header: messages at 0, 4 and 8 minutes share one header.
bool ChatTimeline::showsHeader(int index) const {
  if (index == 0) return true;
  const Entry& current = row(index);
  const Entry& previous = row(index - 1);
  if (previous.message.userId != current.message.userId) return true;
  if (previous.message.kind == "system") return true;
  const auto from = previous.created(), to = current.created();
  if (!from || !to) return true;
  return *to - *from > kHeaderGapMillis;
}

QVariant ChatTimeline::replyPreviewValue(const b::FfiMessage& message) const {
  const auto preview = replyPreview(message);
  if (!preview) return {};
  return QVariantMap{{"messageId", QVariant::fromValue(qint64{preview->messageId})},
                     {"userName", chat_values::text(preview->userName)},
                     {"body", chat_values::text(preview->body)}};
}

// Refreshes the roles that depend on the row before. An index outside the list is ignored, so
// callers can pass the next row without checking for the end.
void ChatTimeline::neighbourChanged(int index) {
  if (index < 0 || index >= rowCount()) return;
  emit dataChanged(this->index(index), this->index(index),
                   {ShowDayDividerRole, DayLabelRole, ShowsHeaderRole});
}

void ChatTimeline::track(const b::FfiMessage& message, int delta) {
  if (!message.replyToId) return;
  if (delta > 0) {
    answered_.emplace(*message.replyToId, message.id);
    return;
  }
  // Several replies can answer the same message, so the one pair with this reply's id is removed
  // and the others stay.
  const auto [first, last] = answered_.equal_range(*message.replyToId);
  for (auto it = first; it != last; ++it) {
    if (it->second != message.id) continue;
    answered_.erase(it);
    return;
  }
}

// Both ends of the id range are included. Replies among the sends are refreshed as well, because
// indexOfId searches both parts.
void ChatTimeline::repliesChanged(std::int64_t firstId, std::int64_t lastId) {
  const auto end = answered_.upper_bound(lastId);
  for (auto it = answered_.lower_bound(firstId); it != end; ++it) {
    if (const int at = indexOfId(it->second); at >= 0)
      emit dataChanged(index(at), index(at), {ReplyPreviewRole});
  }
}

void ChatTimeline::rowChanged(int index) {
  // No role list means that all roles of the row may have changed.
  emit dataChanged(this->index(index), this->index(index));
  neighbourChanged(index + 1);
}

}  // namespace tavrin_app
