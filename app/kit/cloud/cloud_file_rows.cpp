/*
 * Keeps one finished row per file, in the order given, so that data() only reads stored values.
 * CloudBrowserModel feeds it in two ways: rebuild() replaces all rows through a model reset, and
 * setPicture() patches the thumbnail of existing ones. Size text, symbol and verdict are fixed in
 * makeRow(), so a change in what they depend on needs a rebuild.
 */
#include "cloud/cloud_file_rows.hpp"

#include "cloud/cloud_texts.hpp"
#include "cloud/cloud_values.hpp"
#include "media/byte_count.hpp"
#include "xbind/app_proxies.hpp"

namespace tavrin_app {

namespace b = binding;

namespace {

QString modeName(b::FfiCloudSendMode mode) {
  switch (mode) {
    case b::FfiCloudSendMode::copy: return QStringLiteral("copy");
    case b::FfiCloudSendMode::share: return QStringLiteral("share");
    case b::FfiCloudSendMode::blocked: break;
  }
  // Shared by blocked and any value outside the enum, so an unexpected mode offers no sending.
  return QStringLiteral("blocked");
}

CloudFileRows::Row makeRow(const b::FfiCloudFile& file,
                           const std::optional<b::FfiCloudStatus>& status, bool chatEncrypted,
                           const QHash<qint64, QImage>& pictures) {
  CloudFileRows::Row row{
      .file = file,
      .sizeText = byteCount(file.size),
      .symbol = cloud_texts::symbolForMime(QString::fromStdString(file.mimeType)),
      .mode = {},
      .reasonText = {},
      .leavesE2e = false,
      .picture = pictures.value(file.id)};
  // Without a status there is no verdict: the row offers nothing.
  if (!status) return row;
  const auto verdict = b::cloudSendMode(file, *status, chatEncrypted);
  row.mode = modeName(verdict.mode);
  row.leavesE2e = verdict.leavesE2e;
  // A copy needs no explanation, so its reason is dropped. A share with reason tooLarge, for
  // example, shows "zu gross für einen Anhang".
  if (verdict.mode != b::FfiCloudSendMode::copy && verdict.reason)
    row.reasonText = cloud_texts::reasonText(*verdict.reason);
  return row;
}

}  // namespace

CloudFileRows::CloudFileRows(QObject* parent) : QAbstractListModel(parent) {}

int CloudFileRows::rowCount(const QModelIndex& parent) const {
  // The list is flat: a valid parent is a row, and rows have no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant CloudFileRows::data(const QModelIndex& index, int role) const {
  // Refuses indexes of another model or outside the current rows; the unchecked access below
  // relies on it.
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return {};
  const Row& row = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case NameRole: return QString::fromStdString(row.file.name);
    case FileIdRole: return QVariant::fromValue(static_cast<qint64>(row.file.id));
    case SizeTextRole: return row.sizeText;
    case MineRole: return row.file.mine;
    case SymbolRole: return row.symbol;
    case ModeRole: return row.mode;
    case ReasonTextRole: return row.reasonText;
    case LeavesE2eRole: return row.leavesE2e;
    case HasPictureRole: return !row.picture.isNull();
    case PictureRole: return row.picture;
    case RecordRole: return cloud_values::file(row.file);
  }
  return {};
}

QHash<int, QByteArray> CloudFileRows::roleNames() const {
  return {{FileIdRole, "fileId"},         {NameRole, "name"},
          {SizeTextRole, "sizeText"},     {MineRole, "mine"},
          {SymbolRole, "symbol"},         {ModeRole, "mode"},
          {ReasonTextRole, "reasonText"}, {LeavesE2eRole, "leavesE2e"},
          {HasPictureRole, "hasPicture"}, {PictureRole, "picture"},
          {RecordRole, "record"}};
}

void CloudFileRows::rebuild(const std::vector<b::FfiCloudFile>& files,
                            const std::optional<b::FfiCloudStatus>& status, bool chatEncrypted,
                            const QHash<qint64, QImage>& pictures) {
  std::vector<Row> next;
  next.reserve(files.size());
  // The new rows are complete before the reset begins, so if building one throws, the model still
  // holds its old rows and no reset is left open.
  for (const auto& file : files) next.push_back(makeRow(file, status, chatEncrypted, pictures));
  // Compared before the move replaces rows_; the signal itself waits until after the reset, when
  // rowCount() gives the new number.
  const bool countChanges = next.size() != rows_.size();
  beginResetModel();
  rows_ = std::move(next);
  endResetModel();
  if (countChanges) emit countChanged();
}

void CloudFileRows::setPicture(qint64 fileId, const QImage& picture) {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    // There is no break after a match, so a file listed twice gets its picture in both rows.
    // Without a match nothing happens, as when the user has moved to another folder meanwhile.
    if (rows_[i].file.id != fileId) continue;
    rows_[i].picture = picture;
    const QModelIndex at = index(static_cast<int>(i));
    // Naming the two picture roles lets a view leave the row's other bindings alone.
    emit dataChanged(at, at, {HasPictureRole, PictureRole});
  }
}

}  // namespace tavrin_app
