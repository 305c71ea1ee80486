// Federation contacts (list, block, unblock) and message reports.
#include <string>

#include "server/action_values.hpp"
#include "server/default_handlers.hpp"
#include "server/federation_store.hpp"
#include "server/json_values.hpp"
#include "server/message_store.hpp"

namespace tavrin_test {
namespace federation_contact_actions {
namespace {

using nlohmann::json;

constexpr const char* kModule = "messenger-external";

// A contact stores just the peer's identity id. Key, name and status are read from the identity
// for each answer, so they follow a rotation. With no such identity the peer fields are null, but
// the contact is still shown.
json contact_json(const FedContact& contact, const FedIdentity* peer) {
  return {{"contact_id", contact.contact_id},
          {"peer_identity_id", contact.peer_identity_id},
          {"peer_public_key", peer ? json(peer->public_key) : json(nullptr)},
          {"peer_home_server_id", peer ? optional_json(peer->home_server_id) : json(nullptr)},
          {"peer_display_name", peer ? json(peer->display_name) : json(nullptr)},
          {"peer_status", peer ? json(peer->status) : json(nullptr)},
          {"established_at", contact.established_at},
          {"blocked_at", optional_json(contact.blocked_at)}};
}

ActionResult contacts(ActionContext& ctx) {
  return ctx.state.with([&](StateData& data) {
    auto& federation = data.area<FederationData>();
    json list = json::array();
    // Blocked contacts are listed too; blocked_at is what tells them apart.
    for (const auto& contact : federation.contacts)
      if (contact.user_id == ctx.user->id)
        list.push_back(contact_json(contact, federation.identity_by_id(contact.peer_identity_id)));
    return ActionResult::ok({{"contacts", list}, {"count", list.size()}});
  });
}

// Blocks or unblocks; a peer that is no contact of the user changes nothing.
ActionResult set_blocked(ActionContext& ctx, bool blocked) {
  const auto peer = body_int(ctx, "peer_identity_id");
  return ctx.state.with([&](StateData& data) {
    // A missing peer_identity_id is treated like an unknown peer: the answer is ok false, not an
    // error status.
    FedContact* contact =
        peer ? data.area<FederationData>().contact_of(ctx.user->id, *peer) : nullptr;
    if (!contact) return ActionResult::ok({{"ok", false}});
    if (!blocked) {
      // Unblocking a contact that is not blocked also ends in ok true.
      contact->blocked_at.reset();
    } else if (!contact->blocked_at) {
      // Only the first block sets the time. A contact blocked at 10:00 and again at 11:00 keeps
      // 10:00, until an unblock clears it.
      contact->blocked_at = server_time_now();
    }
    return ActionResult::ok({{"ok", true}});
  });
}

ActionResult block(ActionContext& ctx) { return set_blocked(ctx, true); }
ActionResult unblock(ActionContext& ctx) { return set_blocked(ctx, false); }

ActionResult report(ActionContext& ctx) {
  const auto message_id = body_int(ctx, "message_id");
  const auto reason = body_text(ctx, "reason");
  // Checked before the message is looked up, so a request with neither a reason nor a known
  // message gets 400, not 404.
  if (!reason || reason->empty()) return ActionResult::error(400, "Reason required.");
  return ctx.state.with([&](StateData& data) {
    // The test for a missing id must come first, as the lookup dereferences it.
    if (!message_id || !data.area<MessageData>().find(*message_id))
      return ActionResult::error(404, "Message not found.");
    auto& federation = data.area<FederationData>();
    // Each report gets its own id, starting at 1, even when the same user reports the same message
    // again. The description may be left out and is then stored as an empty text.
    federation.reports.push_back({.id = federation.next_report_id++,
                                  .reporter_id = ctx.user->id,
                                  .message_id = *message_id,
                                  .reason = *reason,
                                  .description = body_text(ctx, "description").value_or("")});
    return ActionResult::ok({{"report_id", federation.reports.back().id}});
  });
}

// The handlers use ctx.user->id unchecked, so each of these actions needs a request with a user.
void add(ActionRegistry& actions, const char* action, ActionResult (*handler)(ActionContext&)) {
  actions.add(kModule, action, {true, handler});
}

}  // namespace
}  // namespace federation_contact_actions

void register_federation_contact_actions(ActionRegistry& actions) {
  using namespace federation_contact_actions;
  add(actions, "fed_contacts", contacts);
  add(actions, "fed_contact_block", block);
  add(actions, "fed_contact_unblock", unblock);
  add(actions, "fed_report_message", report);
}

}  // namespace tavrin_test
