#pragma once
// The engine's listener in front of the application's: every live event
// becomes exactly one listener call (activity events none), on the
// connection's thread and in the engine's order.
#include <memory>

#include "net/ws/events.hpp"
#include "xbind/core_listener.hpp"
#include "xbind/core_types.hpp"

namespace tavrin_core::ffi {

class ForeignListener : public net::ws::WsListener {
 public:
  explicit ForeignListener(std::unique_ptr<FfiWsListener> listener)
      : listener_(std::move(listener)) {}

  // A failing callback ends the connection's thread: its text goes to the
  // standard error output and the failure on to the engine.
  void on_event(net::ws::WsEvent event) override;

 private:
  std::unique_ptr<FfiWsListener> listener_;
};

FfiWsMessage to_ffi(net::ws::WsChatMessage message);

}  // namespace tavrin_core::ffi
