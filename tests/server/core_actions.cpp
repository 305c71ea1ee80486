/*
 * Answers messenger-external/me with the context's user as JSON; the handler dereferences that
 * user without a null check.
 */
#include "server/default_handlers.hpp"

namespace tavrin_test {

void register_core_actions(ActionRegistry& actions) {
  actions.add("messenger-external", "me",
              {true, [](ActionContext& context) {
                 return ActionResult::ok({{"user", user_json(*context.user)}});
               }});
}

}  // namespace tavrin_test
