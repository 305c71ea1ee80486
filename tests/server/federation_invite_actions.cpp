// Federation invites: create, list, burn (revoke), and accept an invite URI
// that this server made. Accepting connects both users as contacts.
#include <ctime>
#include <random>
#include <string>

#include "server/action_values.hpp"
#include "server/default_handlers.hpp"
#include "server/federation_store.hpp"
#include "server/message_store.hpp"

namespace tavrin_test {
namespace federation_invite_actions {
namespace {

using nlohmann::json;

constexpr const char* kModule = "messenger-external";

// The alphabet must stay within lower-case hex digits, because invite_token_of refuses a URI whose
// token holds any other character. 24 digits of 4 bits each give 96 random bits.
std::string new_token() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device source;
  std::string token;
  for (int i = 0; i < 24; ++i) token += kHex[source() % 16];
  return token;
}

// The lenient form renames two keys and writes max_uses as text: 5 becomes "5", while used_count
// stays a number. The fingerprint comes from the owner's present key, so it changes when the owner
// rotates, and is null if the owner has no identity.
json invite_json(FederationData& federation, const FedInvite& invite, bool lenient) {
  const FedIdentity* owner = federation.identity_of_user(invite.owner_user_id);
  return {{lenient ? "invite_id" : "id", invite.id},
          {lenient ? "invite_token" : "token", invite.token},
          {"invite_uri", federation.invite_uri(invite)},
          {"max_uses", lenient ? json(std::to_string(invite.max_uses)) : json(invite.max_uses)},
          {"used_count", invite.used_count},
          {"expires_at", invite.expires ? json(server_time(*invite.expires)) : json(nullptr)},
          {"created_at", invite.created_at},
          {"is_burnt", invite.burnt},
          {"is_expired", invite.expired(std::time(nullptr)) ? 1 : 0},
          {"fingerprint_words", owner ? fingerprint_words(owner->public_key) : json(nullptr)}};
}

ActionResult no_identity() {
  return ActionResult::error(400, "No federation identity registered.");
}

ActionResult create(ActionContext& ctx) {
  const auto max_uses = body_int(ctx, "max_uses");
  const auto expires_seconds = body_int(ctx, "expires_seconds");
  // There is no default: a missing value is refused like 0 or a negative one.
  if (!max_uses || *max_uses < 1) return ActionResult::error(400, "max_uses must be at least 1.");
  return ctx.state.with([&](StateData& data) {
    auto& federation = data.area<FederationData>();
    if (!federation.settings.enabled) return ActionResult::error(403, "Federation is disabled.");
    if (!federation.identity_of_user(ctx.user->id)) return no_identity();
    FedInvite invite{.owner_user_id = ctx.user->id,
                     .token = new_token(),
                     .max_uses = *max_uses,
                     .created_at = server_time_now()};
    // Without expires_seconds the invite never expires. Created at time 1000 with 60, it expires
    // at 1060 and counts as expired from that second on; 0 or a negative value makes it expired at
    // once.
    if (expires_seconds) invite.expires = std::time(nullptr) + *expires_seconds;
    // The answer is built from the stored invite, since the id is assigned only when it is added.
    const auto& stored = federation.add_invite(std::move(invite));
    return ActionResult::ok({{"invite", invite_json(federation, stored, false)}});
  });
}

ActionResult list(ActionContext& ctx) {
  return ctx.state.with([&](StateData& data) {
    auto& federation = data.area<FederationData>();
    json invites = json::array();
    // The shape alternates over the invites listed so far, not over all stored ones: the user's
    // first has "id" and "token", the second "invite_id" and "invite_token", the third "id" again.
    // The count is written as text.
    for (const auto& invite : federation.invites)
      if (invite.owner_user_id == ctx.user->id)
        invites.push_back(invite_json(federation, invite, invites.size() % 2 == 1));
    return ActionResult::ok({{"invites", invites}, {"count", std::to_string(invites.size())}});
  });
}

// Another user's invite gives the same 404 as an unknown id. The invite is marked, not erased, so
// that accept can answer "burnt" and not "not_found". Burning it twice succeeds both times.
ActionResult burn(ActionContext& ctx) {
  const auto id = body_int(ctx, "invite_id");
  return ctx.state.with([&](StateData& data) {
    for (auto& invite : data.area<FederationData>().invites) {
      if (!id || invite.id != *id || invite.owner_user_id != ctx.user->id) continue;
      invite.burnt = true;
      return ActionResult::ok({{"ok", true}});
    }
    return ActionResult::error(404, "Invite not found.");
  });
}

// Refusals of a well-formed invite link travel as ok answers with a code inside the result; in
// accept, only a missing identity or a malformed link is an error status.
ActionResult outcome(bool ok, const char* code) {
  return ActionResult::ok({{"result", {{"ok", ok}, {"code", code}}}});
}

ActionResult accept(ActionContext& ctx) {
  // A missing URI becomes an empty text, which then fails as an invalid link.
  const std::string uri = body_text(ctx, "invite_uri").value_or("");
  return ctx.state.with([&](StateData& data) {
    auto& federation = data.area<FederationData>();
    const FedIdentity* mine = federation.identity_of_user(ctx.user->id);
    if (!mine) return no_identity();
    const auto token = federation.invite_token_of(uri);
    if (!token) return ActionResult::error(400, "Invalid invite link.");
    FedInvite* invite = federation.invite_by_token(*token);
    if (!invite) return outcome(false, "not_found");
    if (invite->owner_user_id == ctx.user->id) return outcome(false, "own_invite");
    if (invite->burnt) return outcome(false, "burnt");
    if (invite->expired(std::time(nullptr))) return outcome(false, "expired");
    const FedIdentity* owner = federation.identity_of_user(invite->owner_user_id);
    if (!owner) return outcome(false, "not_found");
    // Comes before the use count so that accepting again costs no use and still succeeds. With
    // max_uses 1, the first user connects and used_count becomes 1; the same user then gets
    // "already_connected", and a second user gets "exhausted".
    if (federation.contact_of(ctx.user->id, owner->id)) return outcome(true, "already_connected");
    if (invite->used_count >= invite->max_uses) return outcome(false, "exhausted");
    // Counted only after every refusal has been ruled out.
    ++invite->used_count;
    const std::string now = server_time_now();
    const std::int64_t owner_user = invite->owner_user_id;
    const std::int64_t owner_identity = owner->id;
    const std::int64_t my_identity = mine->id;
    // A connection is two entries, one in each user's list, each naming the other's identity. If
    // user 7 with identity 3 accepts an invite of user 4 with identity 1, the entries are user 7
    // to identity 1 and user 4 to identity 3.
    federation.add_contact(
        {.user_id = ctx.user->id, .peer_identity_id = owner_identity, .established_at = now});
    federation.add_contact(
        {.user_id = owner_user, .peer_identity_id = my_identity, .established_at = now});
    return outcome(true, "accepted");
  });
}

void add(ActionRegistry& actions, const char* action, ActionResult (*handler)(ActionContext&)) {
  actions.add(kModule, action, {true, handler});
}

}  // namespace
}  // namespace federation_invite_actions

void register_federation_invite_actions(ActionRegistry& actions) {
  using namespace federation_invite_actions;
  add(actions, "fed_invite_create", create);
  add(actions, "fed_invite_list", list);
  add(actions, "fed_invite_burn", burn);
  add(actions, "fed_invite_accept", accept);
}

}  // namespace tavrin_test
