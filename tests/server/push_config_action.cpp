// messenger-external/push_config: push on, and the live endpoint of this very
// server with the user's bearer token as credential.
#include "server/default_handlers.hpp"

namespace tavrin_test {

void register_push_config_action(ActionRegistry& actions) {
  actions.add("messenger-external", "push_config",
              {true, [](ActionContext& context) {
                 const std::string live_url =
                     context.state.with([](StateData& data) { return data.live_url; });
                 return ActionResult::ok({{"enabled", true},
                                          {"ws_url", live_url},
                                          {"ws_auth", "token"},
                                          {"ws_ticket", nullptr},
                                          {"ws_ticket_expires_at", nullptr}});
               }});
}

}  // namespace tavrin_test
