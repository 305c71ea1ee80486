/*
 * Turns the core's records into the variants and maps QML reads, and a conversation map back into
 * its record. Small helpers convert single values; the list and record functions build on them, so
 * a message carries its reactions, attachments and cloud card as nested lists and maps. An absent
 * optional becomes an invalid variant, which QML sees as undefined. On the way back, textAt,
 * numberAt and flagAt read one key each and conversationFromMap assembles the result. No state is
 * kept, so calls may come in any order, but key names must agree between writer and reader.
 */
#include "chat/chat_values.hpp"

#include <QVariantList>

namespace tavrin_app::chat_values {

namespace b = binding;

// The string is read as UTF-8.
QVariant text(const std::string& value) { return QString::fromStdString(value); }

// An empty string is still a value: it arrives in QML as "", and only an absent one as undefined.
QVariant optionalText(const std::optional<std::string>& value) {
  return value ? text(*value) : QVariant();
}

// The cast pins the variant's type to qint64, also on platforms where std::int64_t is a different
// type of the same width.
QVariant optionalNumber(const std::optional<std::int64_t>& value) {
  return value ? QVariant::fromValue(static_cast<qint64>(*value)) : QVariant();
}

namespace {

QVariant number(std::int64_t value) { return QVariant::fromValue(static_cast<qint64>(value)); }

// Each byte is widened to int so that QML gets plain numbers: 0xFF becomes 255. No waveform gives
// undefined, an empty one an empty array.
QVariant bytes(const std::optional<std::vector<std::uint8_t>>& data) {
  if (!data) return {};
  QVariantList list;
  list.reserve(static_cast<qsizetype>(data->size()));
  for (const auto byte : *data) list.append(static_cast<int>(byte));
  return list;
}

QVariantMap attachment(const b::FfiAttachment& a) {
  return {{"id", number(a.id)},
          {"filename", text(a.filename)},
          {"originalName", text(a.originalName)},
          {"mimeType", text(a.mimeType)},
          {"size", number(a.size)},
          {"width", optionalNumber(a.width)},
          {"height", optionalNumber(a.height)},
          {"duration", optionalNumber(a.duration)},
          {"waveform", bytes(a.waveform)},
          {"fileUrl", optionalText(a.fileUrl)},
          {"thumbUrl", optionalText(a.thumbUrl)},
          {"caption", optionalText(a.caption)}};
}

}  // namespace

// A missing key yields an invalid variant, and a null from QML counts as absent too. Other types
// are converted, so the number 5 reads as "5".
std::optional<std::string> textAt(const QVariantMap& map, const char* key) {
  const auto value = map.value(QString::fromLatin1(key));
  if (!value.isValid() || value.isNull()) return std::nullopt;
  return value.toString().toStdString();
}

// Only a missing or null value is absent. Text is parsed, so "42" gives 42, while text that is no
// number gives 0 rather than nothing.
std::optional<std::int64_t> numberAt(const QVariantMap& map, const char* key) {
  const auto value = map.value(QString::fromLatin1(key));
  if (!value.isValid() || value.isNull()) return std::nullopt;
  return value.toLongLong();
}

// An invalid variant converts to false, so a missing key needs no check of its own.
bool flagAt(const QVariantMap& map, const char* key) {
  return map.value(QString::fromLatin1(key)).toBool();
}

// Order is kept, for the reactions and for the users within each. An empty list stays an empty
// array, not undefined.
QVariant reactions(const std::vector<b::FfiReaction>& list) {
  QVariantList out;
  out.reserve(static_cast<qsizetype>(list.size()));
  for (const auto& reaction : list) {
    QVariantList users;
    for (const auto id : reaction.userIds) users.append(number(id));
    out.append(QVariantMap{{"emoji", text(reaction.emoji)}, {"userIds", users}});
  }
  return out;
}

QVariant attachments(const std::vector<b::FfiAttachment>& list) {
  QVariantList out;
  out.reserve(static_cast<qsizetype>(list.size()));
  for (const auto& a : list) out.append(attachment(a));
  return out;
}

// The view can test the whole card for undefined; within a present card only mimeType, size and
// expiresAt may be missing.
QVariant cloudCard(const std::optional<b::FfiCloudCard>& card) {
  if (!card) return {};
  return QVariantMap{{"itemType", text(card->itemType)},
                     {"itemId", number(card->itemId)},
                     {"name", text(card->name)},
                     {"ownerId", number(card->ownerId)},
                     {"mimeType", optionalText(card->mimeType)},
                     {"size", optionalNumber(card->size)},
                     {"hasThumbnail", card->hasThumbnail},
                     {"shareKind", text(card->shareKind)},
                     {"permission", text(card->permission)},
                     {"expiresAt", optionalText(card->expiresAt)}};
}

// MessageList::data picks its values out of this map by name, so a key renamed here but not in
// that list's name table leaves the role undefined.
QVariantMap message(const b::FfiMessage& m) {
  return {{"id", number(m.id)},
          {"conversationId", number(m.conversationId)},
          {"userId", number(m.userId)},
          {"userName", text(m.userName)},
          {"kind", text(m.kind)},
          {"body", text(m.body)},
          {"createdAt", text(m.createdAt)},
          {"editedAt", optionalText(m.editedAt)},
          {"replyToId", optionalNumber(m.replyToId)},
          {"isDeleted", m.isDeleted},
          {"reactions", reactions(m.reactions)},
          {"attachments", attachments(m.attachments)},
          {"threadId", optionalNumber(m.threadId)},
          {"threadCount", number(m.threadCount)},
          {"isPinned", m.isPinned},
          {"cloudCard", cloudCard(m.cloudCard)}};
}

// The keys are read back by conversationFromMap, so a field added or renamed here has to change
// there as well. Unlike a message's, the conversation's threadId is a plain number and is never
// undefined.
QVariantMap conversation(const b::FfiConversation& c) {
  return {{"id", number(c.id)},
          {"kind", text(c.kind)},
          {"title", text(c.title)},
          {"unreadCount", number(c.unreadCount)},
          {"lastMessage", optionalText(c.lastMessage)},
          {"lastMessageAt", optionalText(c.lastMessageAt)},
          {"partnerId", optionalNumber(c.partnerId)},
          {"partnerAvatar", optionalText(c.partnerAvatar)},
          {"avatarUrl", optionalText(c.avatarUrl)},
          {"canSend", c.canSend},
          {"myRole", optionalText(c.myRole)},
          {"canManageParticipants", c.canManageParticipants},
          {"canDeleteGroup", c.canDeleteGroup},
          {"channelsEnabled", c.channelsEnabled},
          {"groupId", optionalNumber(c.groupId)},
          {"isMaster", c.isMaster},
          {"threadId", number(c.threadId)},
          {"muted", c.muted},
          {"pinned", c.pinned}};
}

// Plain fields fall back to 0, "" or false, while optional ones stay absent: a map holding only id
// 7 gives a record with id 7, an empty title, canSend false and no partnerId. The designated
// initialisers must follow the order in which the record declares its fields.
b::FfiConversation conversationFromMap(const QVariantMap& map) {
  return b::FfiConversation{.id = numberAt(map, "id").value_or(0),
                            .kind = textAt(map, "kind").value_or(""),
                            .title = textAt(map, "title").value_or(""),
                            .unreadCount = numberAt(map, "unreadCount").value_or(0),
                            .lastMessage = textAt(map, "lastMessage"),
                            .lastMessageAt = textAt(map, "lastMessageAt"),
                            .partnerId = numberAt(map, "partnerId"),
                            .partnerAvatar = textAt(map, "partnerAvatar"),
                            .avatarUrl = textAt(map, "avatarUrl"),
                            .canSend = flagAt(map, "canSend"),
                            .myRole = textAt(map, "myRole"),
                            .canManageParticipants = flagAt(map, "canManageParticipants"),
                            .canDeleteGroup = flagAt(map, "canDeleteGroup"),
                            .channelsEnabled = flagAt(map, "channelsEnabled"),
                            .groupId = numberAt(map, "groupId"),
                            .isMaster = flagAt(map, "isMaster"),
                            .threadId = numberAt(map, "threadId").value_or(0),
                            .muted = flagAt(map, "muted"),
                            .pinned = flagAt(map, "pinned")};
}

}  // namespace tavrin_app::chat_values
