// push_service registration and preference actions.
#include <algorithm>
#include <string>

#include "server/action_values.hpp"
#include "server/default_handlers.hpp"
#include "server/json_values.hpp"
#include "server/push_registration_store.hpp"

namespace tavrin_test {

namespace push_registration_actions {
namespace {

constexpr const char* kModule = "push_service";

using Registrations = std::vector<StoredPushRegistration>;

// The key is user and token together: the same token under two users is two registrations, and one
// user's request cannot reach another's. Gives end() when nothing matches. The iterator points
// into the shared list, so use it only inside the same with() call and before the list changes.
Registrations::iterator find_registration(Registrations& list, std::int64_t user_id,
                                          const std::string& token) {
  return std::find_if(list.begin(), list.end(), [&](const StoredPushRegistration& r) {
    return r.user_id == user_id && r.push_token == token;
  });
}

ActionResult register_token(ActionContext& ctx) {
  const auto token = body_text(ctx, "push_token");
  const auto platform = body_text(ctx, "push_platform");
  if (!token || token->empty()) return ActionResult::error(400, "Missing push_token.");
  if (!platform || platform->empty()) return ActionResult::error(400, "Missing push_platform.");
  // Search, removal and insertion share one lock, so two requests registering the same token at
  // once cannot both add it.
  return ctx.state.with([&](StateData& data) {
    auto& list = data.area<PushRegistrationData>().registrations;
    // Registering a known token again replaces its details.
    if (const auto it = find_registration(list, ctx.user->id, *token); it != list.end())
      list.erase(it);
    // The entry is built from this request alone: a device name or environment known from an
    // earlier registration is not carried over.
    list.push_back({ctx.user->id, *token, *platform, body_text(ctx, "device_name"),
                    body_text(ctx, "push_env")});
    return ActionResult::ok({{"registered", true}});
  });
}

// Swaps the token in place, so unlike a fresh registration the entry keeps its device name,
// environment and position in the list.
ActionResult update_token(ActionContext& ctx) {
  const auto old_token = body_text(ctx, "old_push_token");
  const auto new_token = body_text(ctx, "new_push_token");
  const auto platform = body_text(ctx, "push_platform");
  if (!old_token || !new_token || new_token->empty() || !platform)
    return ActionResult::error(400, "Missing push token.");
  return ctx.state.with([&](StateData& data) {
    auto& list = data.area<PushRegistrationData>().registrations;
    // Only the caller's own registrations are searched, so a token held by someone else also ends
    // in the 404.
    const auto it = find_registration(list, ctx.user->id, *old_token);
    if (it == list.end()) return ActionResult::error(404, "Push token not found.");
    it->push_token = *new_token;
    it->platform = *platform;
    return ActionResult::ok({{"updated", true}});
  });
}

ActionResult unregister_token(ActionContext& ctx) {
  const auto token = body_text(ctx, "push_token");
  // Only an absent token is refused here; an empty one goes on to the search and is answered like
  // any unknown token.
  if (!token) return ActionResult::error(400, "Missing push_token.");
  return ctx.state.with([&](StateData& data) {
    auto& list = data.area<PushRegistrationData>().registrations;
    // Removing an unknown token is no error: sign-out may repeat it.
    if (const auto it = find_registration(list, ctx.user->id, *token); it != list.end())
      list.erase(it);
    return ActionResult::ok();
  });
}

ActionResult read_preferences(ActionContext& ctx) {
  return ctx.state.with([&](StateData& data) {
    // Indexing the map creates a missing entry with its defaults, so a user who never chose
    // anything reads all three as true and has a stored entry from then on.
    const auto& stored = data.area<PushRegistrationData>().preferences[ctx.user->id];
    return ActionResult::ok({{"messenger_message", stored.messenger_message},
                             {"messenger_reaction", stored.messenger_reaction},
                             {"system", stored.system}});
  });
}

ActionResult change_preferences(ActionContext& ctx) {
  return ctx.state.with([&](StateData& data) {
    auto& stored = data.area<PushRegistrationData>().preferences[ctx.user->id];
    // The condition tests whether the flag was given, not whether it is true. A request with only
    // system=false turns that one off and leaves the other two as they were.
    if (const auto on = body_flag(ctx, "messenger_message")) stored.messenger_message = *on;
    if (const auto on = body_flag(ctx, "messenger_reaction")) stored.messenger_reaction = *on;
    if (const auto on = body_flag(ctx, "system")) stored.system = *on;
    return ActionResult::ok();
  });
}

// The badge counter goes back to zero; the count of resets is what tests see.
ActionResult reset_badge(ActionContext& ctx) {
  return ctx.state.with([&](StateData& data) {
    // A user's first reset creates the counter at 0 and raises it to 1.
    ++data.area<PushRegistrationData>().badge_resets[ctx.user->id];
    return ActionResult::ok();
  });
}

}  // namespace
}  // namespace push_registration_actions

void register_push_registration_actions(ActionRegistry& actions) {
  using namespace push_registration_actions;
  // The handlers in this table dereference ctx.user without a check, so it must be set before they
  // run.
  actions.add(kModule, "push_register", {true, register_token});
  actions.add(kModule, "push_update", {true, update_token});
  actions.add(kModule, "push_unregister", {true, unregister_token});
  actions.add(kModule, "push_preferences_get", {true, read_preferences});
  actions.add(kModule, "push_preferences_set", {true, change_preferences});
  actions.add(kModule, "push_badge_reset", {true, reset_badge});
}

}  // namespace tavrin_test
