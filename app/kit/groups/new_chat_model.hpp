#pragma once
// The new-chat sheet: a direct chat with one user, or a named group with at
// least one member. Direct mode leaves out users the signed-in user already
// has a direct chat with. The group name is trimmed only to decide whether
// the button acts; it is sent as typed. The created conversation reaches the
// caller even when the sheet has closed meanwhile.
#include <QtQml/qqmlregistration.h>
#include <QJSValue>
#include <functional>
#include <set>

#include "groups/user_picker_model.hpp"

namespace tavrin_app {

class NewChatModel : public UserPickerModel {
  Q_OBJECT
  QML_ELEMENT

  Q_PROPERTY(QVariantList existingDirectPartnerIds READ partnerIdList WRITE setPartnerIds NOTIFY
                 modeChanged)
  Q_PROPERTY(bool isGroup READ isGroup WRITE setIsGroup NOTIFY modeChanged)
  Q_PROPERTY(QString groupName READ groupName WRITE setGroupName NOTIFY modeChanged)
  Q_PROPERTY(QVariantList selected READ selectedList NOTIFY selectionChanged)
  Q_PROPERTY(bool isCreating READ isCreating NOTIFY isCreatingChanged)
  Q_PROPERTY(bool canCreate READ canCreate NOTIFY canCreateChanged)

 public:
  using UserPickerModel::UserPickerModel;
  NewChatModel(SessionModel* session, std::set<std::int64_t> existingDirectPartnerIds,
               QObject* parent = nullptr);

  QVariantList partnerIdList() const { return idListOf(partners_); }
  void setPartnerIds(const QVariantList& ids);
  bool isGroup() const { return isGroup_; }
  void setIsGroup(bool group);
  QString groupName() const { return groupName_; }
  void setGroupName(const QString& name);
  const std::set<std::int64_t>& selected() const { return selected_; }
  QVariantList selectedList() const { return idListOf(selected_); }
  bool isCreating() const { return isCreating_; }
  bool canCreate() const;

  Q_INVOKABLE void toggle(qint64 id);
  // Does nothing unless it may act and no creation runs.
  void create(std::function<void(binding::FfiConversation)> onCreated);
  // For the views: `onCreated(conversation as a map)`.
  Q_INVOKABLE void create(const QJSValue& onCreated);

 signals:
  void modeChanged();
  void selectionChanged();
  void isCreatingChanged();
  void canCreateChanged();

 protected:
  std::set<std::int64_t> excluded() const override;
  bool isSelected(std::int64_t id) const override { return selected_.count(id) > 0; }

 private:
  std::set<std::int64_t> partners_;
  bool isGroup_ = false;
  QString groupName_;
  std::set<std::int64_t> selected_;
  bool isCreating_ = false;
};

}  // namespace tavrin_app
