// Federation state, the user's federation identity (register, rotate, own)
// and the directory lookup by public key.
#include <string>

#include "server/action_values.hpp"
#include "server/default_handlers.hpp"
#include "server/federation_store.hpp"
#include "server/message_store.hpp"

namespace tavrin_test {
namespace federation_actions {
namespace {

using nlohmann::json;

constexpr const char* kModule = "messenger-external";

ActionResult status(ActionContext& ctx) {
  return ctx.state.with([&](StateData& data) {
    const auto& settings = data.area<FederationData>().settings;
    // Flags as text and number, as the server writes them.
    return ActionResult::ok({{"role", settings.role},
                             {"federation_enabled", settings.enabled ? "1" : "0"},
                             {"is_directory", settings.is_directory ? 1 : 0},
                             {"server_host", settings.host},
                             {"server_public_key", settings.public_key},
                             {"fingerprint_words", fingerprint_words(settings.public_key)}});
  });
}

// A missing identity is a normal answer with has_identity false, so fed_identity_me does not fail
// for a user who never registered.
json identity_answer(const FedIdentity* identity, bool lenient = false) {
  if (!identity) return {{"identity", nullptr}, {"has_identity", false}};
  return {{"identity", identity_json(*identity, lenient)}, {"has_identity", true}};
}

// The checks and the insert share one state.with call, so no other holder of the state can take
// the key in between. Their order decides the error: with federation disabled the answer is 403
// even if the key is also taken.
ActionResult identity_register(ActionContext& ctx) {
  const auto public_key = body_text(ctx, "public_key");
  const auto display_name = body_text(ctx, "display_name");
  if (!public_key || public_key->empty()) return ActionResult::error(400, "Public key required.");
  return ctx.state.with([&](StateData& data) {
    auto& federation = data.area<FederationData>();
    if (!federation.settings.enabled) return ActionResult::error(403, "Federation is disabled.");
    if (federation.identity_of_user(ctx.user->id))
      return ActionResult::error(409, "Identity already registered.");
    if (federation.identity_by_key(*public_key))
      return ActionResult::error(409, "Public key already registered.");
    // A missing or empty display_name falls back to the name on the user's account.
    const std::string name =
        display_name && !display_name->empty() ? *display_name : ctx.user->display_name;
    // home_server_id stays unset, which marks the identity as local; identity_of_user would not
    // find it otherwise.
    const auto& identity = federation.add_identity({.user_id = ctx.user->id,
                                                    .public_key = *public_key,
                                                    .display_name = name,
                                                    .created_at = server_time_now()});
    return ActionResult::ok(identity_answer(&identity));
  });
}

// Changes the user's identity in place. Its id stays the same, so contacts that refer to it by
// peer_identity_id keep working and show the new key.
ActionResult identity_rotate(ActionContext& ctx) {
  const auto new_key = body_text(ctx, "new_public_key");
  const auto signature = body_text(ctx, "rotation_signature");
  const auto timestamp = body_int(ctx, "timestamp");
  if (!new_key || new_key->empty()) return ActionResult::error(400, "Public key required.");
  // A timestamp that is absent gets the same answer as an absent signature.
  if (!signature || signature->empty() || !timestamp)
    return ActionResult::error(400, "Invalid rotation signature.");
  return ctx.state.with([&](StateData& data) {
    auto& federation = data.area<FederationData>();
    FedIdentity* identity = federation.identity_of_user(ctx.user->id);
    if (!identity) return ActionResult::error(404, "No federation identity registered.");
    // A rotation no newer than the last one is a replay.
    if (*timestamp <= identity->last_rotation)
      return ActionResult::error(400, "Stale rotation timestamp.");
    const FedIdentity* holder = federation.identity_by_key(*new_key);
    // The user's own identity may hold the key already, so sending the current key again with a
    // newer timestamp is accepted; only a key held by another identity is a conflict.
    if (holder && holder->id != identity->id)
      return ActionResult::error(409, "Public key already registered.");
    // Nothing is written before this point, so a refused rotation leaves the identity as it was.
    identity->public_key = *new_key;
    // This raises the bar for the next call. It starts at 0, so a first rotation needs at least 1;
    // after one with 100, another 100 is refused and 101 passes.
    identity->last_rotation = *timestamp;
    if (const auto signing = body_text(ctx, "new_signing_pubkey"))
      identity->signing_public_key = *signing;
    // An empty name keeps the old one.
    if (const auto name = body_text(ctx, "new_display_name"); name && !name->empty())
      identity->display_name = *name;
    return ActionResult::ok(identity_answer(identity, true));
  });
}

ActionResult identity_me(ActionContext& ctx) {
  return ctx.state.with([&](StateData& data) {
    return ActionResult::ok(
        identity_answer(data.area<FederationData>().identity_of_user(ctx.user->id)));
  });
}

// A key that nobody holds is an ok answer with found false; only a missing or empty parameter is
// an error. The search covers local and remote identities whatever their status, so the caller has
// to read the status field of the result.
ActionResult directory_lookup(ActionContext& ctx) {
  const auto key = ctx.param("public_key");
  if (!key || key->empty()) return ActionResult::error(400, "Public key required.");
  return ctx.state.with([&](StateData& data) {
    const FedIdentity* found = data.area<FederationData>().identity_by_key(*key);
    if (!found) return ActionResult::ok({{"found", false}, {"result", nullptr}});
    return ActionResult::ok({{"found", true}, {"result", identity_json(*found, true)}});
  });
}

// The identity handlers read ctx.user->id without a null check, so they must run only for requests
// that have a user.
void add(ActionRegistry& actions, const char* action, ActionResult (*handler)(ActionContext&)) {
  actions.add(kModule, action, {true, handler});
}

}  // namespace
}  // namespace federation_actions

void register_federation_actions(ActionRegistry& actions) {
  using namespace federation_actions;
  add(actions, "fed_status", status);
  add(actions, "fed_identity_register", identity_register);
  add(actions, "fed_identity_rotate", identity_rotate);
  add(actions, "fed_identity_me", identity_me);
  add(actions, "fed_directory_lookup", directory_lookup);
}

}  // namespace tavrin_test
