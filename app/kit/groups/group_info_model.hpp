#pragma once
// One group's members and the membership operations of the signed-in user:
// add, role, administrator handover, removal, leaving, deletion and the
// group picture. Rights come from the conversation record the sheet was
// opened with and are never re-read; the server enforces them. Leaving and
// deleting report success to their caller even after the sheet is gone.
#include <QtQml/qqmlregistration.h>
#include <QJSValue>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <set>
#include <vector>

#include "groups/record_list.hpp"
#include "groups/sheet_model.hpp"

namespace tavrin_app {

class GroupInfoModel : public SheetModel {
  Q_OBJECT
  QML_ELEMENT

  // The group's record as the chat holds it; taken once.
  Q_PROPERTY(QVariantMap conversation READ conversationMap WRITE setConversation NOTIFY
                 conversationChanged)
  Q_PROPERTY(qint64 currentUserId READ currentUser WRITE setCurrentUser NOTIFY conversationChanged)
  // Rows: userId, name, role, isSelf, badge, manageable, canMakeAdmin.
  Q_PROPERTY(tavrin_app::RecordList* participants READ participantList CONSTANT)
  Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
  Q_PROPERTY(bool working READ working NOTIFY stateChanged)
  Q_PROPERTY(bool uploadingAvatar READ uploadingAvatar NOTIFY stateChanged)
  Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY avatarUrlChanged)

 public:
  explicit GroupInfoModel(QObject* parent = nullptr);
  GroupInfoModel(SessionModel* session, binding::FfiConversation conversation,
                 std::int64_t currentUserId, QObject* parent = nullptr);

  QVariantMap conversationMap() const;
  void setConversation(const QVariantMap& map);
  qint64 currentUser() const { return currentUserId_; }
  void setCurrentUser(qint64 id);
  RecordList* participantList() const { return list_; }
  const std::vector<binding::FfiParticipant>& participants() const { return participants_; }
  bool isLoading() const { return isLoading_; }
  bool working() const { return working_; }
  bool uploadingAvatar() const { return uploadingAvatar_; }
  QString avatarUrl() const { return avatarUrl_; }

  bool canMakeAdmin(const binding::FfiParticipant& member) const;
  // A member's role badge in German; none for "member" or no role.
  static QString roleBadge(const QString& role);
  // Role menu and removal: a manager acting on a non-admin other member.
  bool isManageable(const binding::FfiParticipant& member) const;
  std::set<std::int64_t> existingIds() const;
  Q_INVOKABLE QVariantList existingIdList() const;

  Q_INVOKABLE void load();
  Q_INVOKABLE void add(qint64 userId);
  Q_INVOKABLE void setRole(qint64 userId, const QString& role);
  Q_INVOKABLE void makeAdmin(qint64 userId);
  Q_INVOKABLE void remove(qint64 userId);
  void leave(std::function<void()> done);
  void deleteGroup(std::function<void()> done);
  Q_INVOKABLE void leave(const QJSValue& done);
  Q_INVOKABLE void deleteGroup(const QJSValue& done);
  void uploadAvatar(QByteArray jpeg);
  // A picture the user chose: read and scaled off the main thread (a large
  // photo must not freeze the window), then uploaded. Nothing happens when it
  // cannot be read or is no picture.
  Q_INVOKABLE void uploadAvatarFrom(const QUrl& file);

 signals:
  void conversationChanged();
  void stateChanged();
  void avatarUrlChanged();

 private:
  using Operation = std::function<void(const binding::FfiClient&, std::int64_t)>;
  void runOperation(bool reload, std::function<void()> onSuccess, Operation operation);
  void showParticipants();
  void setBusy(bool& flag, bool value);

  RecordList* list_;
  binding::FfiConversation conversation_{};
  bool hasConversation_ = false;
  std::int64_t currentUserId_ = 0;
  std::vector<binding::FfiParticipant> participants_;
  bool isLoading_ = false;
  bool working_ = false;
  bool uploadingAvatar_ = false;
  QString avatarUrl_;
};

}  // namespace tavrin_app
