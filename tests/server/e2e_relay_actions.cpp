// The end-to-end relay: a ciphertext posted to one device account waits in
// that device's inbox and is listed on every fetch until the device
// acknowledges it. Each arrival is also announced live.
#include <algorithm>
#include <set>
#include <string>

#include "server/action_values.hpp"
#include "server/default_handlers.hpp"
#include "server/e2e_store.hpp"
#include "server/message_store.hpp"

namespace tavrin_test {
namespace e2e_relay_actions {
namespace {

using nlohmann::json;

constexpr const char* kModule = "messenger-external";

// `lenient` writes the id and message type as text, 7 becoming "7", so a client has to accept both
// forms.
json inbox_json(const RelayedMessage& message, bool lenient) {
  return {{"id", lenient ? json(std::to_string(message.id)) : json(message.id)},
          {"sender_account_id", message.sender_account_id},
          {"sender_user_id", message.sender_user_id},
          {"sender_identity_curve25519", message.sender_identity_curve25519},
          {"message_type",
           lenient ? json(std::to_string(message.message_type)) : json(message.message_type)},
          {"ciphertext", message.ciphertext},
          {"created_at", message.created_at}};
}

// The signed-in device's account, or the error to answer.
template <class F>
ActionResult for_account(ActionContext& ctx, F&& f) {
  return with_device(ctx, [&](StateData& data, const SignedInDevice& device) {
    // Found by the session's token, so a device that has not published keys yet has no account and
    // gets the 404. The pointer refers into the state and is used only within this callback.
    DeviceAccount* account = data.area<E2eData>().account_of_session(device.token);
    if (!account) return ActionResult::error(404, "No e2e account for this device.");
    return f(data, *account);
  });
}

ActionResult send(ActionContext& ctx) {
  const auto recipient = body_int(ctx, "recipient_account_id");
  const auto type = body_int(ctx, "message_type");
  const auto ciphertext = body_text(ctx, "ciphertext");
  // Type and ciphertext are checked before the state is touched. The recipient is checked later,
  // so a sender without an account hears about that first.
  if (!type || (*type != 0 && *type != 1)) return ActionResult::error(400, "Invalid message type.");
  if (!ciphertext || ciphertext->empty()) return ActionResult::error(400, "Ciphertext required.");
  // Events are collected while the state is in use and emitted only after for_account has
  // returned, so the sink never runs inside the state callback. After an error nothing has been
  // added.
  PendingEvents pending;
  auto result = for_account(ctx, [&](StateData& data, DeviceAccount& sender) {
    auto& store = data.area<E2eData>();
    if (!recipient || !store.account_by_id(*recipient))
      return ActionResult::error(404, "Recipient device not found.");
    // Lets a test make single recipients fail. It comes before add_message, so a failed send
    // leaves nothing in the inbox.
    if (store.failing_recipients.count(*recipient))
      return ActionResult::error(503, "Relay unavailable for this device.");
    // The sender fields come from the signed-in account; the request body has no say in them.
    const auto& stored =
        store.add_message({.recipient_account_id = *recipient,
                           .sender_account_id = sender.account_id,
                           .sender_user_id = sender.user_id,
                           .sender_identity_curve25519 = sender.identity_key_curve25519,
                           .message_type = *type,
                           .ciphertext = *ciphertext,
                           .created_at = server_time_now()});
    // The event carries ids only; the recipient gets the ciphertext through e2e_messages.
    pending.add("messenger-e2e-message", {{"recipient_account_id", *recipient},
                                          {"sender_account_id", sender.account_id},
                                          {"message_id", stored.id}});
    return ActionResult::ok({{"message_id", stored.id}});
  });
  pending.emit(ctx.events);
  return result;
}

ActionResult messages(ActionContext& ctx) {
  return for_account(ctx, [&](StateData& data, DeviceAccount& account) {
    json list = json::array();
    // All devices share one inbox, hence the filter. The form alternates by position in the
    // answer: first entry with numbers, second with text, third with numbers again.
    for (const auto& message : data.area<E2eData>().inbox)
      if (message.recipient_account_id == account.account_id)
        list.push_back(inbox_json(message, list.size() % 2 == 1));
    return ActionResult::ok({{"messages", list}});
  });
}

ActionResult ack(ActionContext& ctx) {
  // A missing or malformed list leaves the set empty, and the call then succeeds with a count of
  // 0. Entries that are no integer are skipped.
  std::set<std::int64_t> ids;
  if (ctx.body.is_object() && ctx.body.contains("message_ids") &&
      ctx.body["message_ids"].is_array())
    for (const auto& id : ctx.body["message_ids"])
      if (auto number = int_value(id)) ids.insert(*number);
  return for_account(ctx, [&](StateData& data, DeviceAccount& account) {
    auto& inbox = data.area<E2eData>().inbox;
    // Only the device's own messages: another device's inbox stays as it is.
    const auto before = inbox.size();
    std::erase_if(inbox, [&](const RelayedMessage& message) {
      return message.recipient_account_id == account.account_id && ids.count(message.id);
    });
    // Counts what was really removed: for ids 4, 4 and 9 with only 4 waiting here, the answer is
    // 1, and repeating the call gives 0.
    return ActionResult::ok({{"acknowledged", static_cast<std::int64_t>(before - inbox.size())}});
  });
}

void add(ActionRegistry& actions, const char* action, ActionResult (*handler)(ActionContext&)) {
  // The device is checked by the action itself: further device tokens are no user tokens.
  actions.add(kModule, action, {false, handler});
}

}  // namespace
}  // namespace e2e_relay_actions

// The handlers' short names stay in their own namespace because other action files define helpers
// with the same names, such as `add`.
void register_e2e_relay_actions(ActionRegistry& actions) {
  using namespace e2e_relay_actions;
  add(actions, "e2e_send", send);
  add(actions, "e2e_messages", messages);
  add(actions, "e2e_ack", ack);
}

}  // namespace tavrin_test
