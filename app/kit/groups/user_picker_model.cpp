/*
 * Keeps the loaded users in converted form and builds the shown rows from them. load() fetches,
 * applyUsers() drops the signed-in user and converts, and refilter() writes the rows, asking the
 * subclass through excluded() and isSelected(). The rows are copies, so a change to the search
 * text, the users, the exclusions or the picks shows only after refilter().
 */
#include "groups/user_picker_model.hpp"

#include <QVariantMap>
#include <algorithm>
#include <utility>

namespace tavrin_app {

namespace b = binding;

UserPickerModel::UserPickerModel(QObject* parent)
    : SheetModel(parent), list_(new RecordList({"id", "name", "email", "selected"}, this)) {}

void UserPickerModel::setSearchText(const QString& text) {
  if (searchText_ == text) return;
  searchText_ = text;
  emit searchTextChanged();
  refilter();
}

std::vector<std::int64_t> UserPickerModel::filteredIds() const {
  std::vector<std::int64_t> ids;
  // The same filter as in refilter(), so the ids match the rows as long as each change is followed
  // by a refilter.
  for (const auto* user : filterUsers(users_, excluded(), searchText_)) ids.push_back(user->id);
  return ids;
}

void UserPickerModel::refilter() {
  QList<QVariantMap> rows;
  for (const auto* user : filterUsers(users_, excluded(), searchText_)) {
    rows.append({{"id", QVariant::fromValue<qint64>(user->id)},
                 {"name", user->name},
                 {"email", user->email.value_or(QString())},
                 {"selected", isSelected(user->id)}});
  }
  list_->setRows(std::move(rows));
}

void UserPickerModel::load() {
  const auto client = this->client();
  if (!client) return;
  // The signal goes out only when the flag flips; a load during another one still sends its
  // request.
  if (!isLoading_) {
    isLoading_ = true;
    emit isLoadingChanged();
  }
  clearError();
  run(
      this, [client] { return client->users(); },
      [](UserPickerModel& model, CoreResult<std::vector<b::FfiUser>> result) {
        if (result.ok()) {
          model.applyUsers(std::move(result.value()));
        } else {
          model.showError(result.error());
        }
        model.isLoading_ = false;
        emit model.isLoadingChanged();
      });
}

void UserPickerModel::applyUsers(std::vector<b::FfiUser> users) {
  // Read when the answer is applied, not when the load began. With no known user nobody is
  // removed.
  const auto self = currentUserId();
  // Done before the conversion, so that users(), filteredIds() and the rows all lack this user.
  std::erase_if(users, [&](const b::FfiUser& user) { return self && user.id == *self; });
  users_ = pickableUsers(users);
  refilter();
}

AddParticipantModel::AddParticipantModel(SessionModel* session, std::set<std::int64_t> excludedIds,
                                         QObject* parent)
    : UserPickerModel(parent), excluded_(std::move(excludedIds)) {
  setSession(session);
}

QVariantList AddParticipantModel::excludedIdList() const { return idListOf(excluded_); }

void AddParticipantModel::setExcludedIds(const QVariantList& ids) {
  // Stored before refilter(), which reads it back through excluded().
  excluded_ = idSetOf(ids);
  emit excludedIdsChanged();
  refilter();
}

// Duplicates collapse, and a value that is no number becomes 0, as toLongLong() gives.
std::set<std::int64_t> idSetOf(const QVariantList& ids) {
  std::set<std::int64_t> set;
  for (const auto& id : ids) set.insert(id.toLongLong());
  return set;
}

// Ids come out in ascending order, whatever order they went in: [7, 3, 7] passed through idSetOf()
// reads back as [3, 7].
QVariantList idListOf(const std::set<std::int64_t>& ids) {
  QVariantList list;
  for (const auto id : ids) list.append(QVariant::fromValue<qint64>(id));
  return list;
}

}  // namespace tavrin_app
