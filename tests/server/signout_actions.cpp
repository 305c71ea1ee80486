// messenger-external/auth_logout: the sign-in token of the request stops
// working, like a real sign-out.
#include <algorithm>
#include <string>

#include "server/account_store.hpp"
#include "server/default_handlers.hpp"
#include "server/dispatcher.hpp"

namespace tavrin_test {

namespace signout_actions {
namespace {

// Reads ctx.user without a check, so it must only be reached with a signed-in user. The token can
// be held as a session token, as the user's own token or by a device, and one state.with() call
// covers all three.
ActionResult sign_out(ActionContext& ctx) {
  const std::string token = bearer_token(ctx.request).value_or("");
  return ctx.state.with([&](StateData& data) {
    data.session_tokens.erase(token);
    // Signing out with a session token leaves the user's own, different token valid.
    if (User* user = data.find_user_by_id(ctx.user->id); user && user->token == token)
      user->token.clear();
    std::erase_if(data.area<DeviceData>().devices,
                  [&](const StoredDevice& device) { return device.token == token; });
    return ActionResult::ok();
  });
}

}  // namespace
}  // namespace signout_actions

void register_signout_actions(ActionRegistry& actions) {
  using namespace signout_actions;
  actions.add("messenger-external", "auth_logout", {true, sign_out});
}

}  // namespace tavrin_test
