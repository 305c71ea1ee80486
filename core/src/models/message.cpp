/*
 * Supplies the hand-written parts of message JSON: kind names both ways, the mentions of an
 * outgoing request, and reactions, which are read leniently instead of through a field table. Odd
 * reaction input leaves parts empty and gives no error.
 */
#include "models/message.hpp"

namespace tavrin_core::models {
namespace {

MessageType kind_of(std::string_view text) {
  // Unknown is not searched for; the text "unknown" reaches it by matching none of these.
  for (const auto kind : {MessageType::Text, MessageType::File, MessageType::System}) {
    if (wire_name(kind) == text) return kind;
  }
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
  return json::decode_unit_variant(value, &kind_of);
}

json::Json to_json(const std::vector<Mention>& mentions) {
  // Starts as an array, so no mentions gives [] where a default Json would be null.
  json::Json list = json::Json::array();
  for (const auto& mention : mentions) {
    json::Json entry = {{"type", mention.type}};
    // An absent user leaves the key out: type "user" with user 7 gives
    // {"type":"user","user_id":7}, without a user just {"type":"user"}.
    if (mention.user_id) entry["user_id"] = *mention.user_id;
    list.push_back(std::move(entry));
  }
  return list;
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
    // [3,{"id":5}] gives users 3 and 5; an object without "id" stays its own candidate.
    if (entry.is_object()) {
      if (const auto id = entry.find("id"); id != entry.end()) candidate = &*id;
    }
    // Entries that yield no number are skipped, so users can end up shorter than the array sent;
    // duplicates stay.
    if (const auto user = flex_i64(*candidate)) reaction.users.push_back(*user);
  }
  return reaction;
}

}  // namespace tavrin_core::json
