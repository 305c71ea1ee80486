/*
 * Turns the text of one server frame into typed events. parse_server_frame parses the text under
 * the depth and value limits, then sorts it into a welcome, a batch or anything else. For a batch,
 * append_events looks up each element's type text in kEventKinds and calls the decoder found
 * there, which appends at most one event. decode_event takes the same path for a single type and
 * its data. The only state is the constant table, plus the list that known_event_types builds from
 * it once.
 */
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

// Each decoder appends the event its data gives to `events` and says whether
// there was one; any failure drops the event. The data is given up: the
// event takes its texts.

// Decoded where it ends up, so the record is not moved through results.
template <class Alternative, class Record>
bool append_record(Json& data, std::vector<WsEvent>& events) {
  // The event is appended before it is decoded, so `event` refers into the vector; nothing else
  // may be appended until decoding ends.
  auto& event = events.emplace_back(Alternative{});
  // decode_into gives something that tests true on failure, hence the negation. Alternative
  // derives from Record, so the decoder fills the base part of the stored event.
  if (!json::decode_into<Record>(std::get<Alternative>(event.value), data)) return true;
  // Takes back the half-filled event, leaving the vector as it was before the call.
  events.pop_back();
  return false;
}

// The payload names only the user, so the table row supplies `online`. Only the id is used, so the
// data can stay const.
bool append_presence(const Json& data, bool online, std::vector<WsEvent>& events) {
  auto record = json::de_lenient_opt<WsPresence>(data);
  if (!record) return false;
  events.emplace_back(WsEvent::PresenceChanged{record->user_id, online});
  return true;
}

// Shared by four type texts. The resulting event holds the group id alone and does not tell which
// of the four arrived.
bool append_channel(Json& data, std::vector<WsEvent>& events) {
  auto record = json::de_lenient_opt<WsGroupRef>(data);
  if (!record) return false;
  events.emplace_back(WsEvent::ChannelChanged{record->group_id});
  return true;
}

using Decoder = bool (*)(Json& data, std::vector<WsEvent>& events);

// One row of the type table. The views point at string literals, so they stay valid for the whole
// run.
struct EventKind {
  std::string_view type;
  Decoder decode;
};

// The 24 rows lead to 20 alternatives: two presence types share one and four channel types share
// another. Connected and Disconnected have no row because the engine creates them itself. Keep the
// array size equal to the number of rows: a missing row would leave an entry with an empty type
// and a null decoder, which an event of type "" would match.
constexpr std::array<EventKind, 24> kEventKinds{{
    {"messenger-message", append_record<WsEvent::Message, WsChatMessage>},
    {"messenger-typing", append_record<WsEvent::Typing, WsTyping>},
    {"messenger-read", append_record<WsEvent::Read, WsRead>},
    {"messenger-reaction", append_record<WsEvent::Reaction, WsReaction>},
    {"messenger-message-edit", append_record<WsEvent::MessageEdited, WsMessageEdit>},
    {"messenger-message-delete", append_record<WsEvent::MessageDeleted, WsMessageDelete>},
    {"messenger-e2e-message", append_record<WsEvent::E2eMessage, WsE2eMessage>},
    {"messenger-activity", append_record<WsEvent::Activity, WsActivity>},
    {"messenger-message-pin", append_record<WsEvent::MessagePinned, WsMessagePin>},
    {"messenger-thread-reply", append_record<WsEvent::ThreadReply, WsThreadReply>},
    {"messenger-user-online",
     [](Json& data, std::vector<WsEvent>& events) { return append_presence(data, true, events); }},
    {"messenger-user-offline",
     [](Json& data, std::vector<WsEvent>& events) { return append_presence(data, false, events); }},
    {"messenger-channel-created", append_channel},
    {"messenger-channel-deleted", append_channel},
    {"messenger-channel-updated", append_channel},
    {"messenger-channels-enabled", append_channel},
    {"messenger-delivered", append_record<WsEvent::Delivered, WsDelivered>},
    {"messenger-conversation-update",
     append_record<WsEvent::ConversationUpdated, WsConversationUpdate>},
    {"messenger-conversation-delete",
     append_record<WsEvent::ConversationDeleted, WsConversationDelete>},
    {"messenger-access-revoked", append_record<WsEvent::AccessRevoked, WsAccessRevoked>},
    {"messenger-user-profile-update",
     append_record<WsEvent::UserProfileUpdated, WsUserProfileUpdate>},
    {"messenger-participant-left", append_record<WsEvent::ParticipantLeft, WsParticipantLeft>},
    {"messenger-role-changed", append_record<WsEvent::RoleChanged, WsRoleChanged>},
    {"messenger-admin-transfer", append_record<WsEvent::AdminTransferred, WsAdminTransfer>},
}};

// Every type shares the "messenger-" prefix, so the length settles most
// comparisons before any byte is compared.
const EventKind* find_kind(std::string_view type) {
  for (const auto& kind : kEventKinds) {
    // The match is exact and case-sensitive.
    if (kind.type.size() == type.size() && kind.type == type) return &kind;
  }
  return nullptr;
}

// Standard JSON, nothing but white space after the value; discarded when
// unreadable, nested too deep or too wide.
Json parse_frame_json(std::string_view text) {
  auto value =
      json::parse_limited(text, {.max_depth = kFrameDepthLimit, .max_values = kFrameValueLimit});
  // A discarded value is not an object, so the caller's one is_object test covers unreadable text
  // as well.
  if (!value) return Json(Json::value_t::discarded);
  return std::move(value).value();
}

// Skips an element that is no object, has no string "type", lacks "data", has an unknown type or
// fails to decode. The others keep their order.
void append_events(Json& elements, std::vector<WsEvent>& events) {
  // An upper bound, since each element adds at most one event.
  events.reserve(elements.size());
  for (auto& element : elements) {
    if (!element.is_object()) continue;
    const auto type = element.find("type");
    if (type == element.end() || !type->is_string()) continue;
    const auto data = element.find("data");
    if (data == element.end()) continue;
    // The decoder's answer is not needed here: a failed one has left the vector unchanged.
    if (const EventKind* kind = find_kind(type->get_ref<const std::string&>()))
      kind->decode(*data, events);
  }
}

}  // namespace

// The type is looked up first, so an unknown one costs no copy of the data.
std::optional<WsEvent> decode_event(std::string_view type, const nlohmann::json& data) {
  const EventKind* kind = find_kind(type);
  if (kind == nullptr) return std::nullopt;
  // Decoders may move texts out of what they are given, so they work on a copy and the caller's
  // value stays intact.
  Json copy = data;
  std::vector<WsEvent> events;
  if (!kind->decode(copy, events)) return std::nullopt;
  // A decoder that returns true has appended exactly one event, so front() exists.
  return std::move(events.front());
}

ServerFrame parse_server_frame(std::string_view text) {
  Json frame = parse_frame_json(text);
  if (!frame.is_object()) return {ServerFrame::Other{}};  // discarded parses land here too

  // Tested before "events", so a welcome that also has an events array is still a welcome and its
  // events are not read.
  if (const auto type = frame.find("type"); type != frame.end() && type->is_string() &&
                                            type->get_ref<const std::string&>() == "welcome") {
    const auto seq = frame.find("seq");
    // A missing or unreadable seq becomes 0. A resuming engine with a cursor above 0 takes that as
    // a restarted log and asks for a replay from 0.
    const auto value = seq == frame.end() ? std::nullopt : json::flex_i64(*seq);
    return {ServerFrame::Welcome{value.value_or(0)}};
  }

  const auto elements = frame.find("events");
  if (elements == frame.end() || !elements->is_array()) return {ServerFrame::Other{}};
  ServerFrame::Events batch;
  // Stays none when absent or unreadable, and the engine then leaves its cursor alone. It is read
  // apart from the elements, so a batch moves the cursor even when some of its events are dropped.
  if (const auto seq = frame.find("seq"); seq != frame.end()) batch.seq = json::flex_i64(*seq);
  append_events(*elements, batch.events);
  return {std::move(batch)};
}

// Built on the first call, which the language makes safe across threads; the reference stays valid
// afterwards.
const std::vector<std::string_view>& known_event_types() {
  static const std::vector<std::string_view> types = [] {
    std::vector<std::string_view> list;
    for (const auto& kind : kEventKinds) list.push_back(kind.type);
    return list;
  }();
  return types;
}

}  // namespace tavrin_core::net::ws
