#pragma once
// Turns one request into one answer: redirect hops, scripted overrides, the
// entry script's actions with bearer check and envelope, and plain paths.
// Free of the network library; the transport calls `handle` for every request
// except the live endpoint's handshake.
#include "server/action_registry.hpp"
#include "server/http_message.hpp"
#include "server/live_events.hpp"
#include "server/overrides.hpp"
#include "server/server_state.hpp"

namespace tavrin_test {

inline constexpr const char* kEntryScriptPath = "/api.php";
inline constexpr const char* kRedirectHopPath = "/__redirect";
inline constexpr const char* kInvalidTokenError = "Invalid bearer token.";

struct DispatchTables {
  ServerState& state;
  ActionRegistry& actions;
  PathRegistry& paths;
  OverrideTable& overrides;
  EventSink& events;
};

// The scripted override a request meets, taken from its queue. The transport
// takes it before it logs the request: a test that sees the request logged
// and scripts the next answer never has it taken by this one.
std::optional<Override> take_override(const DispatchTables& tables, const HttpRequest& request);

HttpResponse dispatch(const DispatchTables& tables, const HttpRequest& request,
                      const std::optional<Override>& scripted);

// {"success":false,"error":text} with `status`, and "details" unless it is null.
HttpResponse envelope_error(unsigned status, std::string text, nlohmann::json details = nullptr);

// The token of an "Authorization: Bearer <token>" header (scheme case-insensitive).
std::optional<std::string> bearer_token(const HttpRequest& request);

}  // namespace tavrin_test
