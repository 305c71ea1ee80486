#include "conversations/conversation_list_model.hpp"

#include "chat/chat_values.hpp"

#include <QDateTime>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <utility>

#include "chat/server_dates.hpp"
#include "conversations/conversation_preview.hpp"
#include "session/friendly_message.hpp"
#include "session/session_model.hpp"
#include "tasks/core_task.hpp"
#include "tasks/overloaded.hpp"

namespace tavrin_app {
namespace {

using binding::FfiConversation;

constexpr std::int64_t kDistantPast = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kDistantFuture = std::numeric_limits<std::int64_t>::max();
// A conversation that a live message fetched in vain is not asked for again
// before this is over.
constexpr std::int64_t kFetchLockMs = 60'000;
// Only the newest rows name their attachment (about what a window shows):
// older ones keep the label their file name gives.
constexpr std::size_t kAnhangZeilen = 40;
constexpr std::int64_t kAnhangZeitSpiel = 2'000;

QVariant optionalText(const std::optional<std::string>& text) {
  return text ? QVariant(QString::fromStdString(*text)) : QVariant();
}

QVariant optionalNumber(const std::optional<std::int64_t>& number) {
  return number ? QVariant(static_cast<qint64>(*number)) : QVariant();
}

}  // namespace

ConversationListModel::ConversationListModel(QObject* parent)
    : QAbstractListModel(parent),
      anhangLookups_(std::make_unique<AttachmentPreviewLookups>(
          [this] { return now(); },
          [this](std::int64_t id, TimePoint time, const binding::FfiMessage& newest) {
            anhangEinsetzen(id, time, newest);
          })) {}

ConversationListModel::~ConversationListModel() = default;

// ---- QAbstractListModel

int ConversationListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count();
}

QVariant ConversationListModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
    return {};
  }
  const FfiConversation& row = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case TitleRole: return QString::fromStdString(row.title);
    case ConversationIdRole: return static_cast<qint64>(row.id);
    case KindRole: return QString::fromStdString(row.kind);
    case UnreadCountRole: return static_cast<qint64>(row.unreadCount);
    case LastMessageRole: return optionalText(row.lastMessage);
    case LastMessageAtRole: return optionalText(row.lastMessageAt);
    case PartnerIdRole: return optionalNumber(row.partnerId);
    case PartnerAvatarRole: return optionalText(row.partnerAvatar);
    case AvatarUrlRole: return optionalText(row.avatarUrl);
    case AvatarPathRole:
      return optionalText(row.kind == "direct" ? row.partnerAvatar : row.avatarUrl);
    case ThreadIdRole: return static_cast<qint64>(row.threadId);
    case MutedRole: return row.muted;
    case PinnedRole: return row.pinned;
    case IsOnlineRole:
      return row.kind == "direct" && row.partnerId && online_.count(*row.partnerId) > 0;
    default: return {};
  }
}

QHash<int, QByteArray> ConversationListModel::roleNames() const {
  return {{ConversationIdRole, "conversationId"},
          {KindRole, "kind"},
          {TitleRole, "title"},
          {UnreadCountRole, "unreadCount"},
          {LastMessageRole, "lastMessage"},
          {LastMessageAtRole, "lastMessageAt"},
          {PartnerIdRole, "partnerId"},
          {PartnerAvatarRole, "partnerAvatar"},
          {AvatarUrlRole, "avatarUrl"},
          {AvatarPathRole, "avatarPath"},
          {ThreadIdRole, "threadId"},
          {MutedRole, "muted"},
          {PinnedRole, "pinned"},
          {IsOnlineRole, "isOnline"}};
}

// ---- plain state

std::set<std::int64_t> ConversationListModel::existingDirectPartnerIds() const {
  std::set<std::int64_t> ids;
  for (const auto& row : rows_)
    if (row.kind == "direct" && row.partnerId) ids.insert(*row.partnerId);
  return ids;
}

std::set<std::int64_t> ConversationListModel::mutedThreadIds() const {
  std::set<std::int64_t> ids;
  for (const auto& row : rows_)
    if (row.muted) ids.insert(row.threadId);
  return ids;
}

void ConversationListModel::setSession(SessionModel* session) {
  if (session_ == session) return;
  session_ = session;
  emit sessionChanged();
}

void ConversationListModel::setActivityUnread(qint64 count) {
  if (activityUnread_ == count) return;
  activityUnread_ = count;
  emit activityUnreadChanged();
}

QVariantList ConversationListModel::onlineUserIdList() const {
  QVariantList ids;
  for (auto id : online_) ids.append(static_cast<qint64>(id));
  return ids;
}

QVariant ConversationListModel::activeConversationIdValue() const {
  return activeId_ ? QVariant(static_cast<qint64>(*activeId_)) : QVariant();
}

qint64 ConversationListModel::unreadTotal() const {
  return std::accumulate(
      rows_.begin(), rows_.end(), qint64{0},
      [](qint64 sum, const FfiConversation& row) { return sum + row.unreadCount; });
}

QThreadPool& ConversationListModel::pool() {
  if (pool_) return *pool_;
  if (session_) return session_->tasks();
  return ownPool_;
}

std::int64_t ConversationListModel::now() const {
  return clock_ ? clock_() : QDateTime::currentMSecsSinceEpoch();
}

ConversationListModel::ClientPtr ConversationListModel::sessionClient() const {
  return session_ ? session_->client() : nullptr;
}

// ---- server operations

void ConversationListModel::load(ClientPtr client) {
  if (!client) return;
  setIsLoading(true);
  setErrorMessage(std::nullopt);
  nachladeSperre_.clear();
  // Loads run side by side on the pool and may answer out of order (a quick
  // edit then delete): an answer older than the one shown would bring back
  // what the newer one already replaced.
  const std::uint64_t asked = ++loadsAsked_;
  runCoreTask(
      pool(), this, [client] { return client->conversations(); },
      [asked](ConversationListModel& model, CoreResult<std::vector<FfiConversation>> result) {
        const bool newest = asked == model.loadsAsked_;
        if (asked > model.loadsShown_) {
          if (result.ok()) {
            model.loadsShown_ = asked;
            model.applyLoaded(std::move(result.value()));
          } else if (newest) {
            model.setErrorMessage(SessionModel::anfrageFehler(model.session_, result.error()));
          }
        }
        if (newest) model.setIsLoading(false);
      });
}

void ConversationListModel::applyLoaded(std::vector<FfiConversation> conversations) {
  for (auto& conversation : conversations) conversation = mitVorschau(std::move(conversation));
  if (const auto open = activeId_ ? rowOf(*activeId_) : -1; open >= 0) {
    const auto& row = rows_[static_cast<std::size_t>(open)];
    const bool stays = std::any_of(conversations.begin(), conversations.end(),
                                   [&](const FfiConversation& next) { return next.id == row.id; });
    if (!stays) vanishedOpen_ = VanishedOpenRow{row.id, row.threadId, row.title};
  }
  replaceAll(std::move(conversations));
  anhaengeNachfragen();
}

void ConversationListModel::start(SessionModel& events, std::int64_t currentUserId,
                                  ClientPtr client) {
  if (started_) return;
  started_ = true;
  currentUserId_ = currentUserId;
  liveClient_ = std::move(client);
  // The connection ends with the model, so late events never reach it.
  connect(&events, &SessionModel::chatEvents, this, &ConversationListModel::handle);
  emit startedChanged();
}

void ConversationListModel::loadOnline(ClientPtr client) {
  if (!client) return;
  runCoreTask(
      pool(), this, [client] { return client->onlineUserIds(); },
      [](ConversationListModel& model, CoreResult<std::vector<std::int64_t>> result) {
        if (result.ok()) model.setOnline({result.value().begin(), result.value().end()});
      });
}

void ConversationListModel::refreshActivityUnread(ClientPtr client) {
  if (!client) return;
  runCoreTask(
      pool(), this, [client] { return client->activity(std::nullopt, 1, std::nullopt); },
      [](ConversationListModel& model, CoreResult<binding::FfiActivityPage> result) {
        if (result.ok()) model.setActivityUnread(result.value().unreadCount);
      });
}

void ConversationListModel::ensureConversation(std::int64_t id, ClientPtr client) {
  if (!client) return;
  const bool listed = std::any_of(rows_.begin(), rows_.end(), [id](const FfiConversation& row) {
    return row.id == id || row.threadId == id;
  });
  if (listed) return;
  runCoreTask(
      pool(), this, [client, id] { return client->conversation(id); },
      [](ConversationListModel& model, CoreResult<FfiConversation> result) {
        if (result.ok()) model.prepend(std::move(result.value()));
      });
}

void ConversationListModel::archive(std::int64_t id, ClientPtr client) {
  remove(id);
  nachladeSperre_[id] = kDistantFuture;
  if (!client) return;
  // Nothing is restored when the server refuses, so the task needs no model.
  pool().start([client, id] {
    try {
      client->conversationArchive(id, true);
    } catch (...) {
    }
  });
}

void ConversationListModel::load() { load(sessionClient()); }

void ConversationListModel::start() {
  if (!session_ || !session_->user() || !session_->client()) return;
  start(*session_, session_->user()->id, session_->client());
}

void ConversationListModel::loadOnline() { loadOnline(sessionClient()); }

void ConversationListModel::refreshActivityUnread() { refreshActivityUnread(sessionClient()); }

void ConversationListModel::ensureConversation(qint64 id) {
  ensureConversation(id, sessionClient());
}

void ConversationListModel::archive(qint64 id) { archive(id, sessionClient()); }

// ---- live events

void ConversationListModel::handle(const ChatEvent& event) {
  namespace ev = chat_events;
  const auto reload = [this] {
    if (liveClient_) load(liveClient_);
  };
  std::visit(
      Overloaded{
          [&](const ev::Message& e) { applyIncoming(e.message); },
          [&](const ev::Presence& e) {
            auto online = online_;
            if (e.online) {
              online.insert(e.userId);
            } else {
              online.erase(e.userId);
            }
            setOnline(std::move(online));
          },
          // Only the server knows whether it was the last message, and what
          // comes before a deleted one: its list says what the preview shows.
          [&](const ev::Edited& e) {
            if (listsThread(e.conversationId)) reload();
          },
          [&](const ev::Deleted& e) {
            if (listsThread(e.conversationId)) reload();
          },
          [&](const ev::ConversationDeleted& e) {
            if (e.reason == "removed") announceRemovalFromOpen(e.conversationId);
            reload();
          },
          [&](const ev::ConversationUpdated&) { reload(); },
          [&](const ev::UserProfileUpdated&) { reload(); },
          [&](const ev::ParticipantLeft&) { reload(); },
          [&](const ev::RoleChanged&) { reload(); },
          [&](const ev::AdminTransferred&) { reload(); },
          [&](const ev::AccessRevoked& e) {
            if (std::find(e.userIds.begin(), e.userIds.end(), currentUserId_) != e.userIds.end())
              emit accessRevoked();
          },
          [](const auto&) {},
      },
      event);
}

bool ConversationListModel::listsThread(std::int64_t threadId) const {
  return std::any_of(rows_.begin(), rows_.end(),
                     [&](const FfiConversation& row) { return row.threadId == threadId; });
}

void ConversationListModel::applyIncoming(const binding::FfiWsMessage& message, bool counted) {
  const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const FfiConversation& row) {
    return row.threadId == message.conversationId;
  });
  if (message.kind == "system") {
    // A server notice for a conversation not listed yet (added to a group,
    // for one) is best answered by the whole list.
    if (found == rows_.end() && liveClient_) load(liveClient_);
    return;
  }
  if (found == rows_.end()) {
    holeUnbekannte(message);
    return;
  }
  const auto from = static_cast<std::size_t>(found - rows_.begin());
  FfiConversation row = *found;
  std::string preview = vorschau::fuerEreignis(message);
  const TimePoint time = sortierZeit(message.createdAt);
  if (preview != message.body && time != kDistantPast) {
    vorschauGedaechtnis_[row.id] = {time, preview};
  } else {
    vorschauGedaechtnis_.erase(row.id);
  }
  row.lastMessage = std::move(preview);
  row.lastMessageAt = message.createdAt;
  if (!counted && message.userId != currentUserId_ && activeId_ != row.id) ++row.unreadCount;

  // The rest of the list stays sorted, so the row only has to find its place.
  const std::size_t to = placeFor(row, time, from);
  if (to != from) {
    const int destination = static_cast<int>(to > from ? to + 1 : to);
    beginMoveRows(QModelIndex(), static_cast<int>(from), static_cast<int>(from), QModelIndex(),
                  destination);
    const auto first = rows_.begin();
    const auto firstTime = sortTimes_.begin();
    const auto f = static_cast<std::ptrdiff_t>(from);
    const auto t = static_cast<std::ptrdiff_t>(to);
    if (to > from) {
      std::rotate(first + f, first + f + 1, first + t + 1);
      std::rotate(firstTime + f, firstTime + f + 1, firstTime + t + 1);
    } else {
      std::rotate(first + t, first + f, first + f + 1);
      std::rotate(firstTime + t, firstTime + f, firstTime + f + 1);
    }
    rows_[to] = std::move(row);
    sortTimes_[to] = time;
    endMoveRows();
  } else {
    rows_[to] = std::move(row);
    sortTimes_[to] = time;
  }
  announceRow(to);
  boundTimeCache();
  emit conversationsChanged();
}

void ConversationListModel::holeUnbekannte(const binding::FfiWsMessage& message) {
  const std::int64_t key = message.conversationId;
  const auto lock = nachladeSperre_.find(key);
  if (lock != nachladeSperre_.end() && lock->second > now()) return;
  if (!liveClient_) return;
  nachladeSperre_[key] = now() + kFetchLockMs;
  const ClientPtr client = liveClient_;
  runCoreTask(
      pool(), this, [client, key] { return client->conversation(key); },
      [key, message](ConversationListModel& model, CoreResult<FfiConversation> result) {
        if (!result.ok()) return;  // the lock runs out by itself
        if (result.value().kind == "channel") {
          // Channels are reached through their group, never listed by a message.
          model.nachladeSperre_[key] = kDistantFuture;
          return;
        }
        // A conversation whose messages travel under another id keeps its
        // lock: applying the message again would find no row and fetch anew,
        // without end.
        if (result.value().threadId == key) model.nachladeSperre_.erase(key);
        model.prepend(std::move(result.value()));
        // The server stored the message before it sent the event, so the
        // count it just gave already holds it.
        model.applyIncoming(message, /*counted=*/true);
      });
}

// ---- listing single conversations

void ConversationListModel::prependRecord(const QVariantMap& conversation) {
  prepend(chat_values::conversationFromMap(conversation));
}

QVariantList ConversationListModel::existingDirectPartnerIdList() const {
  QVariantList ids;
  for (const auto id : existingDirectPartnerIds()) ids.append(QVariant::fromValue<qint64>(id));
  return ids;
}

void ConversationListModel::prepend(FfiConversation conversation) {
  FfiConversation row = mitVorschau(std::move(conversation));
  for (std::size_t i = rows_.size(); i-- > 0;)
    if (rows_[i].id == row.id) removeRowAt(i);
  insertSorted(std::move(row));
  boundTimeCache();
  anhaengeNachfragen();
  emit countChanged();
  emit conversationsChanged();
}

qint64 ConversationListModel::zeile(qint64 id) const {
  for (const auto& row : rows_) {
    if (row.id == id) return id;
    if (row.threadId == id) return row.id;
  }
  return id;
}

int ConversationListModel::rowOf(qint64 id) const {
  const auto found = std::find_if(rows_.begin(), rows_.end(),
                                  [id](const FfiConversation& row) { return row.id == id; });
  return found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
}

QVariantMap ConversationListModel::conversationById(qint64 id) const {
  const int row = rowOf(id);
  if (row < 0) return {};
  return chat_values::conversation(rows_[static_cast<std::size_t>(row)]);
}

QVariantList ConversationListModel::mutedThreadIdList() const {
  QVariantList ids;
  for (const auto id : mutedThreadIds()) ids.push_back(QVariant::fromValue(qint64{id}));
  return ids;
}

void ConversationListModel::markOpened(qint64 id) {
  setActive(id);
  const int row = rowOf(id);
  if (row < 0 || rows_[static_cast<std::size_t>(row)].unreadCount == 0) return;
  rows_[static_cast<std::size_t>(row)].unreadCount = 0;
  announceRow(static_cast<std::size_t>(row), {UnreadCountRole});
  emit conversationsChanged();
}

void ConversationListModel::clearActiveConversation() { setActive(std::nullopt); }

void ConversationListModel::remove(qint64 id) {
  bool removed = false;
  for (std::size_t i = rows_.size(); i-- > 0;) {
    if (rows_[i].id != id) continue;
    removeRowAt(i);
    removed = true;
  }
  if (!removed) return;
  emit countChanged();
  emit conversationsChanged();
}

// ---- previews and order

FfiConversation ConversationListModel::mitVorschau(FfiConversation conversation) {
  const TimePoint time = sortierZeit(conversation.lastMessageAt);
  const auto remembered = vorschauGedaechtnis_.find(conversation.id);
  if (remembered != vorschauGedaechtnis_.end()) {
    // The server still names the message whose richer live preview we kept.
    if (time != kDistantPast && remembered->second.zeit == time) {
      conversation.lastMessage = remembered->second.text;
      return conversation;
    }
    vorschauGedaechtnis_.erase(remembered);
  }
  if (conversation.lastMessage && !conversation.lastMessage->empty()) {
    if (time != kDistantPast && vorschau::istDateiname(*conversation.lastMessage))
      anhangKandidaten_[conversation.id] = time;
    if (auto label = vorschau::ausDateiname(*conversation.lastMessage))
      conversation.lastMessage = std::move(label);
  }
  return conversation;
}

void ConversationListModel::anhaengeNachfragen() {
  const ClientPtr client = liveClient_ ? liveClient_ : sessionClient();
  const std::size_t shown = std::min(rows_.size(), kAnhangZeilen);
  for (std::size_t at = 0; client && at < shown; ++at) {
    const auto candidate = anhangKandidaten_.find(rows_[at].id);
    if (candidate == anhangKandidaten_.end() || candidate->second != sortTimes_[at]) continue;
    anhangLookups_->ask(client, rows_[at].id, rows_[at].threadId, sortTimes_[at]);
  }
  // The next load names its own.
  anhangKandidaten_.clear();
}

void ConversationListModel::anhangEinsetzen(std::int64_t id, TimePoint time,
                                            const binding::FfiMessage& newest) {
  // Only while the row still shows that very message. The list and the
  // message may give its time apart by a second (rounded, or written
  // differently); a message more than the allowance apart is a newer one.
  const TimePoint sent = sortierZeit(newest.createdAt);
  if (sent == kDistantPast || std::llabs(sent - time) > kAnhangZeitSpiel) return;
  const int at = rowOf(id);
  if (at < 0 || sortTimes_[static_cast<std::size_t>(at)] != time) return;
  FfiConversation& row = rows_[static_cast<std::size_t>(at)];
  // A text that only looks like a file name keeps its label, and is not asked
  // for again while it is the newest.
  const std::string text = vorschau::fuerAnhangVon(newest).value_or(row.lastMessage.value_or(""));
  vorschauGedaechtnis_[id] = {time, text};
  if (row.lastMessage == text) return;
  row.lastMessage = text;
  announceRow(static_cast<std::size_t>(at), {LastMessageRole});
  emit conversationsChanged();
}

ConversationListModel::TimePoint ConversationListModel::sortierZeit(
    const std::optional<std::string>& text) {
  if (!text || text->empty()) return kDistantPast;
  const auto cached = zeitGedaechtnis_.find(*text);
  if (cached != zeitGedaechtnis_.end()) return cached->second;
  const auto parsed = parseServerDate(QString::fromStdString(*text));
  const TimePoint time = parsed ? parsed->toMSecsSinceEpoch() : kDistantPast;
  zeitGedaechtnis_.emplace(*text, time);
  return time;
}

void ConversationListModel::boundTimeCache() {
  const std::size_t bound = 4 * std::max<std::size_t>(rows_.size(), 8);
  if (zeitGedaechtnis_.size() <= bound) return;
  std::unordered_map<std::string, TimePoint> kept;
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].lastMessageAt) kept.emplace(*rows_[i].lastMessageAt, sortTimes_[i]);
  zeitGedaechtnis_ = std::move(kept);
}

bool ConversationListModel::before(const FfiConversation& a, TimePoint ta, const FfiConversation& b,
                                   TimePoint tb) const {
  if (a.pinned != b.pinned) return a.pinned;
  if (ta == tb) return a.id > b.id;
  return ta > tb;
}

std::size_t ConversationListModel::placeFor(const FfiConversation& row, TimePoint time,
                                            std::size_t skip) const {
  // After every row that comes before it, ahead of its equals (as a stable
  // sort of the row put on top would place it). `skip` is the row's own old
  // place, which does not count.
  const std::size_t size = rows_.size() - (skip < rows_.size() ? 1 : 0);
  const auto at = [&](std::size_t k) { return k < skip ? k : k + 1; };
  std::size_t low = 0;
  std::size_t high = size;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (before(rows_[at(middle)], sortTimes_[at(middle)], row, time)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

void ConversationListModel::insertSorted(FfiConversation row) {
  const TimePoint time = sortierZeit(row.lastMessageAt);
  const std::size_t at = placeFor(row, time);
  beginInsertRows(QModelIndex(), static_cast<int>(at), static_cast<int>(at));
  rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
  sortTimes_.insert(sortTimes_.begin() + static_cast<std::ptrdiff_t>(at), time);
  endInsertRows();
}

void ConversationListModel::removeRowAt(std::size_t index) {
  beginRemoveRows(QModelIndex(), static_cast<int>(index), static_cast<int>(index));
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
  sortTimes_.erase(sortTimes_.begin() + static_cast<std::ptrdiff_t>(index));
  endRemoveRows();
}

void ConversationListModel::replaceAll(std::vector<FfiConversation> rows) {
  std::vector<TimePoint> times;
  times.reserve(rows.size());
  for (const auto& row : rows) times.push_back(sortierZeit(row.lastMessageAt));
  std::vector<std::size_t> order(rows.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return before(rows[a], times[a], rows[b], times[b]);
  });
  beginResetModel();
  rows_.clear();
  sortTimes_.clear();
  rows_.reserve(rows.size());
  sortTimes_.reserve(rows.size());
  for (auto index : order) {
    rows_.push_back(std::move(rows[index]));
    sortTimes_.push_back(times[index]);
  }
  endResetModel();
  boundTimeCache();
  emit countChanged();
  emit conversationsChanged();
}

void ConversationListModel::announceRow(std::size_t index, const QList<int>& roles) {
  const QModelIndex at = this->index(static_cast<int>(index));
  emit dataChanged(at, at, roles);
}

void ConversationListModel::setOnline(std::set<std::int64_t> online) {
  if (online == online_) return;
  std::swap(online_, online);
  // `online` now holds the old set: rows whose partner came or went redraw.
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const auto& row = rows_[i];
    if (row.kind != "direct" || !row.partnerId) continue;
    if ((online_.count(*row.partnerId) > 0) != (online.count(*row.partnerId) > 0))
      announceRow(i, {IsOnlineRole});
  }
  emit onlineUserIdsChanged();
}

void ConversationListModel::setIsLoading(bool loading) {
  if (isLoading_ == loading) return;
  isLoading_ = loading;
  emit isLoadingChanged();
}

void ConversationListModel::setErrorMessage(std::optional<QString> text) {
  if (errorMessage_ == text) return;
  errorMessage_ = std::move(text);
  emit errorMessageChanged();
}

void ConversationListModel::announceRemovalFromOpen(std::int64_t conversationId) {
  const auto names = [conversationId](std::int64_t id, std::int64_t threadId) {
    return id == conversationId || threadId == conversationId;
  };
  // The title as it is now, before the reload drops the row.
  if (const auto open = activeId_ ? rowOf(*activeId_) : -1; open >= 0) {
    const auto& row = rows_[static_cast<std::size_t>(open)];
    if (names(row.id, row.threadId))
      emit removedFromOpenConversation(row.id, QString::fromStdString(row.title));
    return;
  }
  if (vanishedOpen_ && names(vanishedOpen_->id, vanishedOpen_->threadId)) {
    const auto row = *std::exchange(vanishedOpen_, std::nullopt);
    emit removedFromOpenConversation(row.id, QString::fromStdString(row.title));
  }
}

void ConversationListModel::setActive(std::optional<std::int64_t> id) {
  if (activeId_ == id) return;
  // Another conversation opened: a vanished one is no longer the open one.
  if (id) vanishedOpen_.reset();
  activeId_ = id;
  emit activeConversationIdChanged();
}

}  // namespace tavrin_app
