#include "net/ws/events.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "json/flex.hpp"
#include "json/limited.hpp"
#include "json/record.hpp"

namespace tavrin_core::net::ws {
namespace {

using Json = nlohmann::json;

// Wraps a decoded payload into its variant; any failure drops the event.
template <class Alternative, class Record>
std::optional<WsEvent> wrap(const Json& data) {
  auto record = json::de_lenient_opt<Record>(data);
  if (!record) return std::nullopt;
  return WsEvent{Alternative{std::move(*record)}};
}

std::optional<WsEvent> presence(const Json& data, bool online) {
  auto record = json::de_lenient_opt<WsPresence>(data);
  if (!record) return std::nullopt;
  return WsEvent{WsEvent::PresenceChanged{record->user_id, online}};
}

std::optional<WsEvent> channel(const Json& data) {
  auto record = json::de_lenient_opt<WsGroupRef>(data);
  if (!record) return std::nullopt;
  return WsEvent{WsEvent::ChannelChanged{record->group_id}};
}

using Decoder = std::optional<WsEvent> (*)(const Json&);

struct EventKind {
  std::string_view type;
  Decoder decode;
};

constexpr std::array<EventKind, 24> kEventKinds{{
    {"messenger-message", wrap<WsEvent::Message, WsChatMessage>},
    {"messenger-typing", wrap<WsEvent::Typing, WsTyping>},
    {"messenger-read", wrap<WsEvent::Read, WsRead>},
    {"messenger-reaction", wrap<WsEvent::Reaction, WsReaction>},
    {"messenger-message-edit", wrap<WsEvent::MessageEdited, WsMessageEdit>},
    {"messenger-message-delete", wrap<WsEvent::MessageDeleted, WsMessageDelete>},
    {"messenger-e2e-message", wrap<WsEvent::E2eMessage, WsE2eMessage>},
    {"messenger-activity", wrap<WsEvent::Activity, WsActivity>},
    {"messenger-message-pin", wrap<WsEvent::MessagePinned, WsMessagePin>},
    {"messenger-thread-reply", wrap<WsEvent::ThreadReply, WsThreadReply>},
    {"messenger-user-online", [](const Json& data) { return presence(data, true); }},
    {"messenger-user-offline", [](const Json& data) { return presence(data, false); }},
    {"messenger-channel-created", channel},
    {"messenger-channel-deleted", channel},
    {"messenger-channel-updated", channel},
    {"messenger-channels-enabled", channel},
    {"messenger-delivered", wrap<WsEvent::Delivered, WsDelivered>},
    {"messenger-conversation-update", wrap<WsEvent::ConversationUpdated, WsConversationUpdate>},
    {"messenger-conversation-delete", wrap<WsEvent::ConversationDeleted, WsConversationDelete>},
    {"messenger-access-revoked", wrap<WsEvent::AccessRevoked, WsAccessRevoked>},
    {"messenger-user-profile-update", wrap<WsEvent::UserProfileUpdated, WsUserProfileUpdate>},
    {"messenger-participant-left", wrap<WsEvent::ParticipantLeft, WsParticipantLeft>},
    {"messenger-role-changed", wrap<WsEvent::RoleChanged, WsRoleChanged>},
    {"messenger-admin-transfer", wrap<WsEvent::AdminTransferred, WsAdminTransfer>},
}};

// Every type shares the "messenger-" prefix, so the length settles most
// comparisons before any byte is compared.
const EventKind* find_kind(std::string_view type) {
  for (const auto& kind : kEventKinds) {
    if (kind.type.size() == type.size() && kind.type == type) return &kind;
  }
  return nullptr;
}

// Standard JSON, nothing but white space after the value; discarded when
// unreadable, nested too deep or too wide.
Json parse_frame_json(std::string_view text) {
  auto value =
      json::parse_limited(text, {.max_depth = kFrameDepthLimit, .max_values = kFrameValueLimit});
  if (!value) return Json(Json::value_t::discarded);
  return std::move(value).value();
}

void append_events(const Json& elements, std::vector<WsEvent>& events) {
  events.reserve(elements.size());
  for (const auto& element : elements) {
    if (!element.is_object()) continue;
    const auto type = element.find("type");
    if (type == element.end() || !type->is_string()) continue;
    const auto data = element.find("data");
    if (data == element.end()) continue;
    auto event = decode_event(type->get_ref<const std::string&>(), *data);
    if (event) events.push_back(std::move(*event));
  }
}

}  // namespace

std::optional<WsEvent> decode_event(std::string_view type, const nlohmann::json& data) {
  const EventKind* kind = find_kind(type);
  if (kind == nullptr) return std::nullopt;
  return kind->decode(data);
}

ServerFrame parse_server_frame(std::string_view text) {
  const Json frame = parse_frame_json(text);
  if (!frame.is_object()) return {ServerFrame::Other{}};  // discarded parses land here too

  if (const auto type = frame.find("type"); type != frame.end() && type->is_string() &&
                                            type->get_ref<const std::string&>() == "welcome") {
    const auto seq = frame.find("seq");
    const auto value = seq == frame.end() ? std::nullopt : json::flex_i64(*seq);
    return {ServerFrame::Welcome{value.value_or(0)}};
  }

  const auto elements = frame.find("events");
  if (elements == frame.end() || !elements->is_array()) return {ServerFrame::Other{}};
  ServerFrame::Events batch;
  if (const auto seq = frame.find("seq"); seq != frame.end()) batch.seq = json::flex_i64(*seq);
  append_events(*elements, batch.events);
  return {std::move(batch)};
}

const std::vector<std::string_view>& known_event_types() {
  static const std::vector<std::string_view> types = [] {
    std::vector<std::string_view> list;
    for (const auto& kind : kEventKinds) list.push_back(kind.type);
    return list;
  }();
  return types;
}

}  // namespace tavrin_core::net::ws
