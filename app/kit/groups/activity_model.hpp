#pragma once
// The activity feed: the newest 50 entries of the signed-in user, opened with
// a tap (marked read on the way, whatever the server says) and marked read
// all at once. Every unread count the server reports goes to `onUnreadChanged`,
// also after the sheet has closed; a failed mark-all reports 0 and the reload
// that follows reports the real count.
#include <QtQml/qqmlregistration.h>
#include <functional>

#include "groups/record_list.hpp"
#include "groups/sheet_model.hpp"

namespace tavrin_app {

class ConversationListModel;

class ActivityModel : public SheetModel {
  Q_OBJECT
  QML_ELEMENT

  // Rows: id, kind, verb, actorName, messageBody ("" when absent),
  // conversationId, conversationName, time, isUnread.
  Q_PROPERTY(tavrin_app::RecordList* activities READ activityList CONSTANT)
  Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
  Q_PROPERTY(bool hasUnread READ hasUnread NOTIFY stateChanged)
  // Where the views send the unread count: the list model's activityUnread.
  Q_PROPERTY(tavrin_app::ConversationListModel* unreadTarget READ unreadTarget WRITE setUnreadTarget
                 NOTIFY unreadTargetChanged)

 public:
  static constexpr std::int64_t kPageSize = 50;
  using UnreadCallback = std::function<void(std::int64_t)>;

  explicit ActivityModel(QObject* parent = nullptr);
  ActivityModel(SessionModel* session, UnreadCallback onUnreadChanged, QObject* parent = nullptr);

  RecordList* activityList() const { return list_; }
  bool isLoading() const { return isLoading_; }
  bool hasUnread() const;
  ConversationListModel* unreadTarget() const;
  void setUnreadTarget(ConversationListModel* target);

  static QString verb(const QString& kind);

  Q_INVOKABLE void load();
  // Marks the entry read in the background; the caller opens its
  // conversation at once.
  Q_INVOKABLE void markOpened(qint64 activityId);
  Q_INVOKABLE void markAll();

 signals:
  void stateChanged();
  void unreadTargetChanged();

 private:
  RecordList* list_;
  bool isLoading_ = false;
  UnreadCallback onUnreadChanged_;
  QPointer<ConversationListModel> unreadTarget_;
};

}  // namespace tavrin_app
