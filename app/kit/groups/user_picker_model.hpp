#pragma once
// The server's users as the pickers show them, filtered by the search field on
// every keystroke. The signed-in user is never offered, even when the server
// lists them. Loads are not guarded: the last answer to arrive wins, and a
// failed one keeps the list as it was.
#include <QtQml/qqmlregistration.h>
#include <QString>
#include <set>
#include <vector>

#include "groups/record_list.hpp"
#include "groups/sheet_model.hpp"
#include "groups/sheet_text.hpp"

namespace tavrin_app {

class UserPickerModel : public SheetModel {
  Q_OBJECT

  Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
  // Rows: id, name, email ("" when absent), selected.
  Q_PROPERTY(tavrin_app::RecordList* filteredUsers READ filteredList CONSTANT)
  Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)

 public:
  explicit UserPickerModel(QObject* parent = nullptr);

  QString searchText() const { return searchText_; }
  void setSearchText(const QString& text);
  RecordList* filteredList() const { return list_; }
  bool isLoading() const { return isLoading_; }
  const std::vector<PickableUser>& users() const { return users_; }
  // Ids of the rows shown, in order.
  std::vector<std::int64_t> filteredIds() const;

  Q_INVOKABLE void load();
  // A user list as the server sent it.
  void applyUsers(std::vector<binding::FfiUser> users);

 signals:
  void searchTextChanged();
  void isLoadingChanged();

 protected:
  virtual std::set<std::int64_t> excluded() const = 0;
  virtual bool isSelected(std::int64_t) const { return false; }
  // Shows the rows again after the filter or the selection changed.
  void refilter();

 private:
  RecordList* list_;
  QString searchText_;
  std::vector<PickableUser> users_;
  bool isLoading_ = false;
};

// The add-participant sheet's users: current members (as they were when the
// sheet opened) are not offered.
class AddParticipantModel : public UserPickerModel {
  Q_OBJECT
  QML_ELEMENT

  Q_PROPERTY(
      QVariantList excludedIds READ excludedIdList WRITE setExcludedIds NOTIFY excludedIdsChanged)

 public:
  using UserPickerModel::UserPickerModel;
  AddParticipantModel(SessionModel* session, std::set<std::int64_t> excludedIds,
                      QObject* parent = nullptr);

  QVariantList excludedIdList() const;
  void setExcludedIds(const QVariantList& ids);

 signals:
  void excludedIdsChanged();

 protected:
  std::set<std::int64_t> excluded() const override { return excluded_; }

 private:
  std::set<std::int64_t> excluded_;
};

std::set<std::int64_t> idSetOf(const QVariantList& ids);
QVariantList idListOf(const std::set<std::int64_t>& ids);

}  // namespace tavrin_app
