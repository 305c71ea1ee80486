/*
 * Maps conversation kinds to their wire names and back. Reading goes through kind_of, which
 * searches by wire_name, so both directions share one set of spellings.
 */
#include "models/conversation.hpp"

namespace tavrin_core::models {
namespace {

ConversationType kind_of(std::string_view text) {
  // Exact, case-sensitive match; a new kind must be added to this list as well as to wire_name, or
  // its text reads as Unknown.
  for (const auto kind :
       {ConversationType::Direct, ConversationType::Group, ConversationType::Channel}) {
    if (wire_name(kind) == text) return kind;
  }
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
  return json::decode_unit_variant(value, &kind_of);
}

}  // namespace tavrin_core::models
