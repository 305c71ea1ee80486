#pragma once
// Live events: what one pushed frame means (greeting, events batch or
// anything else) and the typed event of each of the 24 event type strings.
// Pure and stateless; nothing here fails outwards.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/limited.hpp"
#include "net/ws/payloads.hpp"

namespace tavrin_core::net::ws {

// One live event. The alternatives keep this order: the listener table of the
// foreign-call boundary is numbered by it.
struct WsEvent {
  struct Connected {
    friend bool operator==(const Connected&, const Connected&) = default;
  };
  struct Disconnected {
    friend bool operator==(const Disconnected&, const Disconnected&) = default;
  };
  struct Message : WsChatMessage {};
  struct Typing : WsTyping {};
  struct Read : WsRead {};
  struct Reaction : WsReaction {};
  struct MessageEdited : WsMessageEdit {};
  struct MessageDeleted : WsMessageDelete {};
  struct E2eMessage : WsE2eMessage {};
  struct Activity : WsActivity {};
  struct MessagePinned : WsMessagePin {};
  struct ThreadReply : WsThreadReply {};
  struct PresenceChanged {
    std::int64_t user_id = 0;
    bool online = false;
    friend bool operator==(const PresenceChanged&, const PresenceChanged&) = default;
  };
  struct ChannelChanged {
    std::int64_t group_id = 0;
    friend bool operator==(const ChannelChanged&, const ChannelChanged&) = default;
  };
  struct Delivered : WsDelivered {};
  struct ConversationUpdated : WsConversationUpdate {};
  struct ConversationDeleted : WsConversationDelete {};
  struct AccessRevoked : WsAccessRevoked {};
  struct UserProfileUpdated : WsUserProfileUpdate {};
  struct ParticipantLeft : WsParticipantLeft {};
  struct RoleChanged : WsRoleChanged {};
  struct AdminTransferred : WsAdminTransfer {};

  using Value = std::variant<Connected, Disconnected, Message, Typing, Read, Reaction,
                             MessageEdited, MessageDeleted, E2eMessage, Activity, MessagePinned,
                             ThreadReply, PresenceChanged, ChannelChanged, Delivered,
                             ConversationUpdated, ConversationDeleted, AccessRevoked,
                             UserProfileUpdated, ParticipantLeft, RoleChanged, AdminTransferred>;

  Value value;

  template <class Alternative>
  requires std::is_constructible_v<Value, Alternative&&> WsEvent(Alternative&& alternative)
      : value(std::forward<Alternative>(alternative)) {}  // NOLINT(google-explicit-constructor)

  // Position of the alternative in the order above.
  std::size_t index() const noexcept { return value.index(); }
  template <class Alternative>
  bool is() const noexcept {
    return std::holds_alternative<Alternative>(value);
  }
  template <class Alternative>
  const Alternative* get_if() const noexcept {
    return std::get_if<Alternative>(&value);
  }

  friend bool operator==(const WsEvent&, const WsEvent&) = default;
};

inline constexpr std::size_t kWsEventVariantCount = std::variant_size_v<WsEvent::Value>;
static_assert(kWsEventVariantCount == 22);

// Receives the events of one live connection, on that connection's thread.
class WsListener {
 public:
  virtual ~WsListener() = default;
  virtual void on_event(WsEvent event) = 0;
};

// What one text frame from the server is.
struct ServerFrame {
  struct Welcome {
    std::int64_t seq = 0;
    friend bool operator==(const Welcome&, const Welcome&) = default;
  };
  struct Events {
    std::optional<std::int64_t> seq;
    std::vector<WsEvent> events;
    friend bool operator==(const Events&, const Events&) = default;
  };
  struct Other {
    friend bool operator==(const Other&, const Other&) = default;
  };

  std::variant<Welcome, Events, Other> value;

  template <class Alternative>
  bool is() const noexcept {
    return std::holds_alternative<Alternative>(value);
  }
  template <class Alternative>
  const Alternative* get_if() const noexcept {
    return std::get_if<Alternative>(&value);
  }
  template <class Alternative>
  Alternative* get_if() noexcept {
    return std::get_if<Alternative>(&value);
  }

  friend bool operator==(const ServerFrame&, const ServerFrame&) = default;
};

// Arrays and objects nested deeper than this make a frame ServerFrame::Other.
// Real frames stay below ten; the bound keeps a hostile frame from building
// millions of nested values.
inline constexpr std::size_t kFrameDepthLimit = json::kServerJsonDepthLimit;

// A frame with more JSON values than this (containers included) is
// ServerFrame::Other as well: the frame is built whole before it is read, and
// one that is wide rather than deep would otherwise cost about a hundred bytes
// per value below the size limit. A message event has a few dozen values, so
// batches of thousands of events still pass.
inline constexpr std::size_t kFrameValueLimit = 500'000;

// Classifies one text frame and decodes the events of a batch; undecodable
// events are left out. Nothing in the text makes it fail: anything unusable is
// ServerFrame::Other. Only an allocation failure escapes.
ServerFrame parse_server_frame(std::string_view text);

// The event of one type text and its data; none for an unknown type or data
// that does not decode.
std::optional<WsEvent> decode_event(std::string_view type, const nlohmann::json& data);

// The 24 event type strings, in the order of the table they are matched by.
const std::vector<std::string_view>& known_event_types();

}  // namespace tavrin_core::net::ws
