#include "models/conversation.hpp"

namespace tavrin_core::models {
namespace {

ConversationType kind_of(std::string_view text) {
  if (text == "direct") return ConversationType::Direct;
  if (text == "group") return ConversationType::Group;
  if (text == "channel") return ConversationType::Channel;
  return ConversationType::Unknown;
}

}  // namespace

std::string_view wire_name(ConversationType type) {
  switch (type) {
    case ConversationType::Direct: return "direct";
    case ConversationType::Group: return "group";
    case ConversationType::Channel: return "channel";
    case ConversationType::Unknown: return "unknown";
  }
  return "unknown";
}

json::Decoded<ConversationType> read_conversation_type(const json::Json& value) {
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
