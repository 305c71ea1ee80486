/*
 * Converts the cloud records into maps for QML and a file map back into a record. Going out,
 * 64-bit numbers pass through number() and absent values through the optional helpers. file() and
 * fileFromMap() are counterparts that share their keys, so a change to one has to be made in the
 * other.
 */
#include "cloud/cloud_values.hpp"

#include "chat/chat_values.hpp"

namespace tavrin_app::cloud_values {

namespace b = binding;
using chat_values::flagAt;
using chat_values::numberAt;
using chat_values::optionalNumber;
using chat_values::optionalText;
using chat_values::text;
using chat_values::textAt;

namespace {

// std::int64_t may be long on one platform and long long on another; the cast puts the same type
// into the variant everywhere.
QVariant number(std::int64_t value) { return QVariant::fromValue(static_cast<qint64>(value)); }

}  // namespace

QVariantMap status(const b::FfiCloudStatus& s) {
  // The rights nested in can become flat keys: can.share is read as canShare.
  QVariantMap map{{"available", s.available},
                  {"reason", optionalText(s.reason)},
                  {"canSave", s.can.save},
                  {"canShare", s.can.share},
                  {"canSendCopy", s.can.sendCopy}};
  // Without a quota the key is left out altogether, so QML reads undefined instead of a map with
  // zeros.
  if (s.quota)
    map.insert("quota", QVariantMap{{"usedBytes", number(s.quota->usedBytes)},
                                    {"quotaBytes", number(s.quota->quotaBytes)}});
  return map;
}

QVariantMap file(const b::FfiCloudFile& f) {
  // A key spelled differently here than in fileFromMap() raises no error; the field just comes
  // back as its default.
  return {{"id", number(f.id)},
          {"name", text(f.name)},
          {"folderId", optionalNumber(f.folderId)},
          {"mimeType", text(f.mimeType)},
          {"size", number(f.size)},
          {"width", optionalNumber(f.width)},
          {"height", optionalNumber(f.height)},
          {"hasThumbnail", f.hasThumbnail},
          {"createdAt", optionalText(f.createdAt)},
          {"updatedAt", optionalText(f.updatedAt)},
          {"mine", f.mine},
          {"sendableCopy", f.sendableCopy},
          {"sendableReason", optionalText(f.sendableReason)}};
}

QVariantMap folder(const b::FfiCloudFolder& f) {
  return {{"id", number(f.id)},
          {"name", text(f.name)},
          {"parentId", optionalNumber(f.parentId)},
          {"mine", f.mine}};
}

b::FfiCloudFile fileFromMap(const QVariantMap& map) {
  // Fields a record must have fall back to 0 or an empty string, while optional ones stay absent.
  // A map with only id 7 and name "a.txt" gives size 0, an empty mimeType and no folderId.
  return b::FfiCloudFile{.id = numberAt(map, "id").value_or(0),
                         .name = textAt(map, "name").value_or(""),
                         .folderId = numberAt(map, "folderId"),
                         .mimeType = textAt(map, "mimeType").value_or(""),
                         .size = numberAt(map, "size").value_or(0),
                         .width = numberAt(map, "width"),
                         .height = numberAt(map, "height"),
                         .hasThumbnail = flagAt(map, "hasThumbnail"),
                         .createdAt = textAt(map, "createdAt"),
                         .updatedAt = textAt(map, "updatedAt"),
                         .mine = flagAt(map, "mine"),
                         .sendableCopy = flagAt(map, "sendableCopy"),
                         .sendableReason = textAt(map, "sendableReason")};
}

}  // namespace tavrin_app::cloud_values
