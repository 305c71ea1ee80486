#pragma once
// The file rows of the cloud picker: one row per file with everything the
// view draws, the core's send verdict included. A row's verdict is computed
// once when the rows are rebuilt (new files, a new status, another chat
// kind), never while the view draws; a thumbnail arriving changes one row.
#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QVariantMap>
#include <optional>
#include <vector>

#include "xbind/app_types.hpp"

namespace tavrin_app {

class CloudFileRows : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Rows of a CloudBrowserModel")
  Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

 public:
  enum Role {
    FileIdRole = Qt::UserRole + 1,
    NameRole,
    SizeTextRole,
    MineRole,
    SymbolRole,
    // "copy", "share", "blocked", or "" without a status
    ModeRole,
    ReasonTextRole,  // empty for a copy or without a reason
    LeavesE2eRole,
    HasPictureRole,
    PictureRole,
    RecordRole,  // the file as a map, for the picker's callbacks
  };

  struct Row {
    binding::FfiCloudFile file;
    QString sizeText;
    QString symbol;
    QString mode;
    QString reasonText;
    bool leavesE2e = false;
    QImage picture;
  };

  explicit CloudFileRows(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // Replaces every row; `pictures` holds the thumbnails known so far.
  void rebuild(const std::vector<binding::FfiCloudFile>& files,
               const std::optional<binding::FfiCloudStatus>& status, bool chatEncrypted,
               const QHash<qint64, QImage>& pictures);
  // The thumbnail of the file arrived: the rows showing it change.
  void setPicture(qint64 fileId, const QImage& picture);
  const std::vector<Row>& rows() const { return rows_; }

 signals:
  void countChanged();

 private:
  std::vector<Row> rows_;
};

}  // namespace tavrin_app
