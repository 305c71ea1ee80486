#pragma once
// The channels of one group. Rights come from the group record the sheet was
// opened with: an admin may turn channels on, a participant manager may create
// and delete them (never the master channel). While channels are off nothing
// is loaded, also not on a live change; with channels on, a live change of
// this group (and only this one) reloads the list.
#include <QtQml/qqmlregistration.h>
#include <QVariantMap>

#include "groups/record_list.hpp"
#include "groups/sheet_model.hpp"
#include "session/chat_event.hpp"

namespace tavrin_app {

class ChannelsModel : public SheetModel {
  Q_OBJECT
  QML_ELEMENT

  Q_PROPERTY(QVariantMap group READ groupMap WRITE setGroup NOTIFY groupChanged)
  // Rows: id, title, unreadCount, isMaster, deletable.
  Q_PROPERTY(tavrin_app::RecordList* channels READ channelList CONSTANT)
  Q_PROPERTY(bool channelsEnabled READ channelsEnabled NOTIFY stateChanged)
  Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
  Q_PROPERTY(bool working READ working NOTIFY stateChanged)
  Q_PROPERTY(bool canEnable READ canEnable NOTIFY groupChanged)
  Q_PROPERTY(bool canManage READ canManage NOTIFY groupChanged)

 public:
  explicit ChannelsModel(QObject* parent = nullptr);
  ChannelsModel(SessionModel* session, binding::FfiConversation group, QObject* parent = nullptr);

  QVariantMap groupMap() const;
  void setGroup(const QVariantMap& map);
  RecordList* channelList() const { return list_; }
  bool channelsEnabled() const { return channelsEnabled_; }
  bool isLoading() const { return isLoading_; }
  bool working() const { return working_; }
  bool canEnable() const;
  bool canManage() const { return hasGroup_ && group_.canManageParticipants; }

  Q_INVOKABLE void load();
  Q_INVOKABLE void enableChannels();
  // The name trimmed of spaces; a blank name sends nothing.
  Q_INVOKABLE void create(const QString& name);
  // A refusal is not shown: the reload shows the channel still there.
  Q_INVOKABLE void deleteChannel(qint64 channelId);

 signals:
  void groupChanged();
  void stateChanged();

 private:
  void takeGroup(binding::FfiConversation group);
  void handle(const ChatEvent& event);
  void setWorking(bool working);

  RecordList* list_;
  binding::FfiConversation group_{};
  bool hasGroup_ = false;
  bool channelsEnabled_ = false;
  bool isLoading_ = false;
  bool working_ = false;
};

}  // namespace tavrin_app
