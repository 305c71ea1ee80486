#pragma once
// The timeline of one open conversation as a list model: the server's
// messages in ascending id (deleted ones stay, marked), followed by the user's
// sends still in flight or failed. Its roles are the message's fields by name
// plus what a row needs to draw itself: whose it is, its tick, its dividers,
// its sender header and the quote of the message it answers.
#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tasks/model_clock.hpp"
#include "xbind/app_types.hpp"

namespace tavrin_app {

// The tick of a message: none for messages of others.
enum class DeliveryState { none, sent, delivered, read };
QString deliveryStateName(DeliveryState state);

// The quote drawn above a reply.
struct ReplyPreview {
  std::int64_t messageId = 0;
  std::string userName;
  std::string body;
  friend bool operator==(const ReplyPreview&, const ReplyPreview&) = default;
};

class ChatTimeline : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Every chat model has its own timeline.")
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role {
    // The message's fields.
    IdRole = Qt::UserRole + 1,
    ConversationIdRole,
    UserIdRole,
    UserNameRole,
    KindRole,
    BodyRole,
    CreatedAtRole,
    EditedAtRole,
    ReplyToIdRole,
    IsDeletedRole,
    ReactionsRole,
    AttachmentsRole,
    ThreadIdRole,
    ThreadCountRole,
    IsPinnedRole,
    CloudCardRole,
    // What the row derives.
    IsOwnRole,
    IsPendingRole,
    IsFailedRole,
    TickRole,
    ShowDayDividerRole,
    DayLabelRole,
    ShowUnreadDividerRole,
    ShowsHeaderRole,
    ReplyPreviewRole,
  };

  enum class Source { server, live };
  enum class Sending { none, pending, failed };

  struct Entry {
    explicit Entry(binding::FfiMessage shown, Sending state = Sending::none)
        : message(std::move(shown)), sending(state) {}

    binding::FfiMessage message;
    Sending sending = Sending::none;
    // createdAt in milliseconds since 1970, read on first use.
    std::optional<std::int64_t> created() const;

   private:
    mutable std::optional<std::optional<std::int64_t>> created_;
  };

  // moc takes the nested struct's private section for the class's own: without
  // this, QML cannot call get and indexOfId.
 public:
  explicit ChatTimeline(std::shared_ptr<ModelClock> clock, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  int count() const { return rowCount(); }
  // Every role of a row, by role name.
  Q_INVOKABLE QVariantMap get(int row) const;
  // The row of a message id (local ids of sends included), -1 when not shown.
  Q_INVOKABLE int indexOfId(qint64 id) const;

  void setCurrentUserId(std::int64_t id) { currentUserId_ = id; }

  // The server's messages, ascending id.
  const std::deque<Entry>& messages() const { return messages_; }
  const binding::FfiMessage* find(std::int64_t id) const;
  // The sends of this session that have no server copy yet.
  const std::vector<Entry>& sends() const { return sends_; }

  // The whole list at once (a sorted page); the sends stay.
  void replaceAll(std::vector<binding::FfiMessage> sorted);
  // Older messages (a sorted page without ids already shown) in front.
  void putInFront(std::vector<binding::FfiMessage> older);
  // The one way a single message enters: a live copy of a shown message only
  // brings its sender name and kind; a server copy replaces it; a new message
  // lands at its id position.
  void upsert(binding::FfiMessage message, Source source);
  // Changes the shown message with that id; false when it is not shown.
  bool change(std::int64_t id, const std::function<void(binding::FfiMessage&)>& edit);

  // A send in flight, shown at the end under its (negative) local id.
  void addSend(binding::FfiMessage message);
  void removeSend(std::int64_t localId);
  void markSendFailed(std::int64_t localId);
  // The first send in the given state with exactly this text, or 0.
  std::int64_t sendWithBody(const std::string& body, Sending state) const;
  // The first failed send with exactly this text started at or after
  // `sinceMillis` (since 1970), or 0.
  std::int64_t failedSendSince(const std::string& body, std::int64_t sinceMillis) const;

  void setTicks(std::int64_t lastRead, std::int64_t lastDelivered);
  void setFirstUnreadId(std::optional<std::int64_t> id);
  DeliveryState deliveryState(const binding::FfiMessage& message) const;
  // The quote above a reply, absent when the message answers none.
  std::optional<ReplyPreview> replyPreview(const binding::FfiMessage& message) const;
  // The same for the row showing `id` (sends included), as a map or undefined.
  QVariant replyPreviewOf(std::int64_t id) const;

 signals:
  void countChanged();
  // After every change of the server's messages.
  void messagesChanged();

 private:
  const Entry& row(int index) const;
  int messageRow(std::int64_t id) const;
  int sendRow(std::int64_t localId) const;
  bool showsDayDivider(int index) const;
  QString dayLabelOf(const Entry& entry) const;
  bool showsHeader(int index) const;
  QVariant replyPreviewValue(const binding::FfiMessage& message) const;
  // The rows whose divider or header depend on the row before them.
  void neighbourChanged(int index);
  // Rows answering a message with an id from `first` to `last`.
  void repliesChanged(std::int64_t first, std::int64_t last);
  // Keeps the index of replies up to date: +1 when a message is shown, -1
  // when it goes.
  void track(const binding::FfiMessage& message, int delta);
  void rowChanged(int index);

  std::shared_ptr<ModelClock> clock_;
  std::int64_t currentUserId_ = 0;
  std::deque<Entry> messages_;
  std::vector<Entry> sends_;
  std::int64_t lastRead_ = 0;
  std::int64_t lastDelivered_ = 0;
  std::optional<std::int64_t> firstUnreadId_;
  // Answered message id -> id of a shown reply.
  std::multimap<std::int64_t, std::int64_t> answered_;
};

}  // namespace tavrin_app
