#pragma once
// The sidebar's list of the signed-in user's conversations: previews, times
// and unread counts kept current from the session's live events, the users
// online now and the activity feed's unread count.
//
// Rows are always in display order: pinned first, then newest message first,
// rows without a readable time last in their block, equal times by higher id.
// A live message updates its row in place and moves it; a message for an
// unlisted conversation fetches that one; structural events reload the list.
//
// Everything runs on the main thread; server calls run on the session's pool
// (tasks/core_task.hpp) and drop their result when the model is gone.
#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "conversations/attachment_preview_lookups.hpp"
#include "session/chat_event.hpp"
#include "session/session_model.hpp"
#include "xbind/app_proxies.hpp"
#include "xbind/app_types.hpp"

namespace tavrin_app {

class ConversationListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT

  Q_PROPERTY(tavrin_app::SessionModel* session READ session WRITE setSession NOTIFY sessionChanged)
  Q_PROPERTY(int count READ count NOTIFY countChanged)
  Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
  Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
  Q_PROPERTY(bool hasErrorMessage READ hasErrorMessage NOTIFY errorMessageChanged)
  Q_PROPERTY(qint64 activityUnread READ activityUnread WRITE setActivityUnread NOTIFY
                 activityUnreadChanged)
  Q_PROPERTY(QVariantList onlineUserIds READ onlineUserIdList NOTIFY onlineUserIdsChanged)
  Q_PROPERTY(QVariant activeConversationId READ activeConversationIdValue NOTIFY
                 activeConversationIdChanged)
  Q_PROPERTY(bool started READ started NOTIFY startedChanged)
  // Sum of every row's unread count (the window's badge).
  Q_PROPERTY(qint64 unreadTotal READ unreadTotal NOTIFY conversationsChanged)

 public:
  using ClientPtr = std::shared_ptr<const binding::FfiClient>;
  using Clock = std::function<std::int64_t()>;  // milliseconds since the epoch

  enum Role {
    ConversationIdRole = Qt::UserRole + 1,
    KindRole,
    TitleRole,
    UnreadCountRole,
    LastMessageRole,
    LastMessageAtRole,
    PartnerIdRole,
    PartnerAvatarRole,
    AvatarUrlRole,
    AvatarPathRole,  // the partner's picture for direct chats, else the group's
    ThreadIdRole,
    MutedRole,
    PinnedRole,
    IsOnlineRole,  // a direct chat whose partner is online
  };
  Q_ENUM(Role)

  explicit ConversationListModel(QObject* parent = nullptr);
  ~ConversationListModel() override;

  // QAbstractListModel
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // Typed state.
  const std::vector<binding::FfiConversation>& conversations() const { return rows_; }
  const std::set<std::int64_t>& onlineUserIds() const { return online_; }
  std::optional<std::int64_t> activeConversationId() const { return activeId_; }
  std::set<std::int64_t> existingDirectPartnerIds() const;
  std::set<std::int64_t> mutedThreadIds() const;

  SessionModel* session() const { return session_; }
  void setSession(SessionModel* session);
  int count() const { return static_cast<int>(rows_.size()); }
  bool isLoading() const { return isLoading_; }
  QString errorMessage() const { return errorMessage_.value_or(QString()); }
  bool hasErrorMessage() const { return errorMessage_.has_value(); }
  qint64 activityUnread() const { return activityUnread_; }
  void setActivityUnread(qint64 count);
  QVariantList onlineUserIdList() const;
  QVariant activeConversationIdValue() const;
  bool started() const { return started_; }
  qint64 unreadTotal() const;

  // Tests and benchmarks set the clock and the pool; by default the system
  // clock and the session's pool (or the model's own without a session).
  void setClock(Clock clock) { clock_ = std::move(clock); }
  void setTaskPool(QThreadPool* pool) { pool_ = pool; }

  // The operations, each with the client it works with.
  void load(ClientPtr client);
  void start(SessionModel& events, std::int64_t currentUserId, ClientPtr client);
  void loadOnline(ClientPtr client);
  void refreshActivityUnread(ClientPtr client);
  void ensureConversation(std::int64_t id, ClientPtr client);
  void archive(std::int64_t id, ClientPtr client);
  // One live event, as the subscription delivers it.
  void handle(const ChatEvent& event);

  // The same with the session's client and user, for the views.
  Q_INVOKABLE void load();
  Q_INVOKABLE void start();
  Q_INVOKABLE void loadOnline();
  Q_INVOKABLE void refreshActivityUnread();
  Q_INVOKABLE void ensureConversation(qint64 id);
  Q_INVOKABLE void archive(qint64 id);

  // A full load's answer, in the server's order.
  void applyLoaded(std::vector<binding::FfiConversation> conversations);
  // Puts a conversation at its place in the list, replacing a row of the same id.
  void prepend(binding::FfiConversation conversation);
  // The same for a record the views hold as a map (a new chat's).
  Q_INVOKABLE void prependRecord(const QVariantMap& conversation);
  // The partners of the listed direct chats, for the new-chat sheet.
  Q_INVOKABLE QVariantList existingDirectPartnerIdList() const;
  // The row id for a conversation id or thread id; the number itself when no
  // row has it.
  Q_INVOKABLE qint64 zeile(qint64 id) const;
  // The conversation open in the chat pane: its unread count is cleared.
  Q_INVOKABLE void markOpened(qint64 id);
  Q_INVOKABLE void clearActiveConversation();
  // A conversation left or deleted from the chat pane.
  Q_INVOKABLE void remove(qint64 id);
  Q_INVOKABLE bool isUserOnline(qint64 userId) const { return online_.count(userId) > 0; }
  Q_INVOKABLE int rowOf(qint64 id) const;
  // The listed conversation with this id as a map of its record's fields (what
  // the chat pane takes); empty when no row has it.
  Q_INVOKABLE QVariantMap conversationById(qint64 id) const;
  // The thread ids of the muted rows (the notifier's mute set).
  Q_INVOKABLE QVariantList mutedThreadIdList() const;

 signals:
  void sessionChanged();
  void countChanged();
  void isLoadingChanged();
  void errorMessageChanged();
  void activityUnreadChanged();
  void onlineUserIdsChanged();
  void activeConversationIdChanged();
  void startedChanged();
  // Every change of the rows (the badge and the mute set follow it).
  void conversationsChanged();
  // A live event revoked the signed-in user's access: the session should end.
  void accessRevoked();
  // The signed-in user was removed from the open conversation; `title` is its
  // title when the event arrived.
  void removedFromOpenConversation(qint64 conversationId, const QString& title);

 private:
  using TimePoint = std::int64_t;  // ms since the epoch; kDistantPast when unknown

  struct Remembered {
    TimePoint zeit;
    std::string text;
  };

  // The open conversation's row as it was when a reload dropped it.
  struct VanishedOpenRow {
    std::int64_t id;
    std::int64_t threadId;
    std::string title;
  };

  QThreadPool& pool();
  std::int64_t now() const;
  ClientPtr sessionClient() const;

  // A listed row has this thread id.
  bool listsThread(std::int64_t threadId) const;
  // `counted`: the row's unread count already includes the message.
  void applyIncoming(const binding::FfiWsMessage& message, bool counted = false);
  void holeUnbekannte(const binding::FfiWsMessage& message);
  binding::FfiConversation mitVorschau(binding::FfiConversation conversation);
  // The newest rows the server lists by an attachment's stored name ask for
  // that message, to name it as the chat does.
  void anhaengeNachfragen();
  void anhangEinsetzen(std::int64_t id, TimePoint time, const binding::FfiMessage& newest);
  TimePoint sortierZeit(const std::optional<std::string>& text);
  void boundTimeCache();
  bool before(const binding::FfiConversation& a, TimePoint ta, const binding::FfiConversation& b,
              TimePoint tb) const;
  // Where a row with this sort time belongs in the (sorted) list.
  std::size_t placeFor(const binding::FfiConversation& row, TimePoint time,
                       std::size_t skip = static_cast<std::size_t>(-1)) const;
  void insertSorted(binding::FfiConversation row);
  void removeRowAt(std::size_t index);
  void replaceAll(std::vector<binding::FfiConversation> rows);
  void announceRow(std::size_t index, const QList<int>& roles = {});
  void setOnline(std::set<std::int64_t> online);
  void setIsLoading(bool loading);
  void setErrorMessage(std::optional<QString> text);
  void setActive(std::optional<std::int64_t> id);
  void announceRemovalFromOpen(std::int64_t conversationId);

  QPointer<SessionModel> session_;
  QThreadPool ownPool_;
  QThreadPool* pool_ = nullptr;
  Clock clock_;

  std::vector<binding::FfiConversation> rows_;
  std::vector<TimePoint> sortTimes_;  // beside rows_, same order
  bool isLoading_ = false;
  std::optional<QString> errorMessage_;
  qint64 activityUnread_ = 0;
  std::set<std::int64_t> online_;
  std::optional<std::int64_t> activeId_;
  // A removal event may come after the reload that already dropped the open
  // row (and after the window let go of it): it still names that row.
  std::optional<VanishedOpenRow> vanishedOpen_;
  // Loads in the order they were asked: the last asked, and the newest whose
  // answer replaced the rows.
  std::uint64_t loadsAsked_ = 0;
  std::uint64_t loadsShown_ = 0;
  std::int64_t currentUserId_ = 0;
  bool started_ = false;
  ClientPtr liveClient_;
  std::unordered_map<std::int64_t, TimePoint> nachladeSperre_;
  std::unordered_map<std::int64_t, Remembered> vorschauGedaechtnis_;
  // Rows of the last load listed by a stored file name, with their time.
  std::unordered_map<std::int64_t, TimePoint> anhangKandidaten_;
  std::unordered_map<std::string, TimePoint> zeitGedaechtnis_;
  // Last: gone before anything its answers reach.
  std::unique_ptr<AttachmentPreviewLookups> anhangLookups_;
};

}  // namespace tavrin_app
