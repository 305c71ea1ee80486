// Any text the server could push: classifying and decoding it never crashes,
// and a greeting never carries events.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/ws/events.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tavrin_core::net::ws::ServerFrame;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ServerFrame frame = tavrin_core::net::ws::parse_server_frame(text);
  if (const auto* batch = frame.get_if<ServerFrame::Events>()) {
    for (const auto& event : batch->events) {
      // Connected and Disconnected are made by the engine, never decoded.
      if (event.index() < 2) std::abort();
      if (const auto* update = event.get_if<tavrin_core::net::ws::WsEvent::ConversationUpdated>())
        (void)update->change_list();
    }
  }
  return 0;
}
