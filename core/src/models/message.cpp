#include "models/message.hpp"

namespace tavrin_core::models {
namespace {

MessageType kind_of(std::string_view text) {
  if (text == "text") return MessageType::Text;
  if (text == "file") return MessageType::File;
  if (text == "system") return MessageType::System;
  return MessageType::Unknown;
}

}  // namespace

std::string_view wire_name(MessageType type) {
  switch (type) {
    case MessageType::Text: return "text";
    case MessageType::File: return "file";
    case MessageType::System: return "system";
    case MessageType::Unknown: return "unknown";
  }
  return "unknown";
}

json::Decoded<MessageType> read_message_type(const json::Json& value) {
  if (value.is_string()) return kind_of(value.get_ref<const std::string&>());
  if (value.is_object()) {
    if (value.size() != 1) return fail(json::invalid_value(value, "map with a single key"));
    const auto only = value.begin();
    if (!only.value().is_null()) return fail(json::invalid_type(only.value(), "unit"));
    return kind_of(only.key());
  }
  return fail(json::invalid_type(value, "string or map"));
}

}  // namespace tavrin_core::models

namespace tavrin_core::json {

Decoded<models::Reaction> Record<models::Reaction>::decode(const Json& value) {
  models::Reaction reaction;
  if (!value.is_object()) return reaction;
  if (const auto emoji = value.find("emoji"); emoji != value.end() && emoji->is_string())
    reaction.emoji = emoji->get<std::string>();
  const auto users = value.find("users");
  if (users == value.end() || !users->is_array()) return reaction;
  reaction.users.reserve(users->size());
  for (const auto& entry : *users) {
    // A user is an identifier or an object carrying one under "id".
    const Json* candidate = &entry;
    if (entry.is_object()) {
      if (const auto id = entry.find("id"); id != entry.end()) candidate = &*id;
    }
    if (const auto user = flex_i64(*candidate)) reaction.users.push_back(*user);
  }
  return reaction;
}

}  // namespace tavrin_core::json
