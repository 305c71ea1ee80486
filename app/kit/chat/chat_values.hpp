#pragma once
// The chat's records as QML sees them: maps keyed by the records' own field
// names, absent optional values as undefined, lists as arrays.
#include <QVariant>
#include <QVariantMap>

#include "xbind/app_types.hpp"

namespace tavrin_app::chat_values {

QVariant text(const std::string& value);
QVariant optionalText(const std::optional<std::string>& value);
QVariant optionalNumber(const std::optional<std::int64_t>& value);
// A map's value; absent, undefined or null: none (false for a flag).
std::optional<std::string> textAt(const QVariantMap& map, const char* key);
std::optional<std::int64_t> numberAt(const QVariantMap& map, const char* key);
bool flagAt(const QVariantMap& map, const char* key);

QVariant reactions(const std::vector<binding::FfiReaction>& list);
// A waveform travels as an array of its byte values (0 to 255).
QVariant attachments(const std::vector<binding::FfiAttachment>& list);
QVariant cloudCard(const std::optional<binding::FfiCloudCard>& card);
// Every field of the message.
QVariantMap message(const binding::FfiMessage& message);

QVariantMap conversation(const binding::FfiConversation& conversation);
// Missing keys take the record's defaults.
binding::FfiConversation conversationFromMap(const QVariantMap& map);

}  // namespace tavrin_app::chat_values
