/*
 * Serves rows of named fields under numbered roles: role Qt::UserRole + i means fields_[i], so
 * data() and roleNames() must count alike.
 */
#include "groups/record_list.hpp"

#include <utility>

namespace tavrin_app {

RecordList::RecordList(QByteArrayList fields, QObject* parent)
    : QAbstractListModel(parent), fields_(std::move(fields)) {}

int RecordList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant RecordList::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return {};
  const int field = role - Qt::UserRole;
  // Roles below Qt::UserRole, such as Qt::DisplayRole, land here and give an invalid value.
  if (field < 0 || field >= fields_.size()) return {};
  return rows_[index.row()].value(QString::fromLatin1(fields_[field]));
}

QHash<int, QByteArray> RecordList::roleNames() const {
  QHash<int, QByteArray> names;
  for (int i = 0; i < fields_.size(); ++i) names.insert(Qt::UserRole + i, fields_[i]);
  return names;
}

void RecordList::setRows(QList<QVariantMap> rows) {
  // Compared before the move replaces rows_. The signal waits until after the reset, so that
  // listeners read the new count from a settled model.
  const bool countChanges = rows.size() != rows_.size();
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
  if (countChanges) emit countChanged();
}

QVariantMap RecordList::get(int row) const {
  return row >= 0 && row < rows_.size() ? rows_[row] : QVariantMap();
}

}  // namespace tavrin_app
