#pragma once
// A read-only list of records for the sheets: each row a map of named fields,
// each field a role of the same name. The sheets' lists are replaced whole
// when an answer arrives, so one reset per answer is all the change they see.
#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QByteArrayList>
#include <QList>
#include <QVariantMap>

namespace tavrin_app {

class RecordList : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Owned by a sheet's model")

  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  RecordList(QByteArrayList fields, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  int count() const { return static_cast<int>(rows_.size()); }
  const QList<QVariantMap>& rows() const { return rows_; }
  void setRows(QList<QVariantMap> rows);
  // The row as a map; empty outside the list.
  Q_INVOKABLE QVariantMap get(int row) const;

 signals:
  void countChanged();

 private:
  QByteArrayList fields_;
  QList<QVariantMap> rows_;
};

}  // namespace tavrin_app
