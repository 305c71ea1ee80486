// The end-to-end key directory: account status, publishing and topping up
// keys (publishing an account's keys again from a new sign-in of its user
// moves the account to that session), claiming one one-time key per device
// of a user (each key handed out exactly once), and a user's device
// identities.
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "server/action_values.hpp"
#include "server/default_handlers.hpp"
#include "server/e2e_store.hpp"
#include "server/json_values.hpp"

namespace tavrin_test {
namespace e2e_key_actions {
namespace {

using nlohmann::json;

constexpr const char* kModule = "messenger-external";

ActionResult no_account() { return ActionResult::error(404, "No e2e account for this device."); }

// The one-time keys of a body, or none when one of them is malformed.
std::optional<std::vector<StoredOtk>> body_otks(const ActionContext& ctx) {
  std::vector<StoredOtk> otks;
  if (!ctx.body.is_object() || !ctx.body.contains("otks")) return otks;
  const json& list = ctx.body["otks"];
  if (!list.is_array()) return std::nullopt;
  for (const auto& entry : list) {
    if (!entry.is_object() || !entry.contains("key_id") || !entry["key_id"].is_string() ||
        !entry.contains("public_key") || !entry["public_key"].is_string())
      return std::nullopt;
    otks.push_back({entry["key_id"].get<std::string>(), entry["public_key"].get<std::string>()});
  }
  return otks;
}

// Adds the keys whose id the account does not hold yet; returns how many.
std::int64_t store_otks(DeviceAccount& account, const std::vector<StoredOtk>& otks) {
  std::int64_t stored = 0;
  for (const auto& otk : otks) {
    const bool known =
        std::any_of(account.otks.begin(), account.otks.end(),
                    [&](const StoredOtk& held) { return held.key_id == otk.key_id; });
    if (known) continue;
    account.otks.push_back(otk);
    ++stored;
  }
  return stored;
}

json publish_answer(const DeviceAccount& account, std::int64_t stored) {
  return {{"account_id", account.account_id},
          {"otks_stored", stored},
          {"otks_remaining", static_cast<std::int64_t>(account.otks.size())}};
}

ActionResult account_status(ActionContext& ctx) {
  return with_device(ctx, [&](StateData& data, const SignedInDevice& device) {
    const DeviceAccount* account = data.area<E2eData>().account_of_session(device.token);
    if (!account) return ActionResult::ok({{"has_account", false}});
    // The flag comes as a number and the count as text, as the server writes them.
    return ActionResult::ok({{"has_account", 1},
                             {"account_id", account->account_id},
                             {"otks_remaining", std::to_string(account->otks.size())}});
  });
}

ActionResult publish_keys(ActionContext& ctx) {
  const auto ed25519 = body_text(ctx, "identity_key_ed25519");
  const auto curve25519 = body_text(ctx, "identity_key_curve25519");
  const auto otks = body_otks(ctx);
  if (!ed25519 || !curve25519 || ed25519->empty() || curve25519->empty())
    return ActionResult::error(400, "Identity keys required.");
  if (!otks) return ActionResult::error(400, "Invalid one-time key.");
  return with_device(ctx, [&](StateData& data, const SignedInDevice& device) {
    auto& store = data.area<E2eData>();
    DeviceAccount* account = store.account_of_identity(*curve25519);
    if (account && account->token != device.token) {
      // A user's own installation after a new sign-in: its account, with its
      // id, keys and waiting inbox, follows the new session. Anyone else's
      // keys stay theirs.
      if (account->user_id != device.user_id || account->identity_key_ed25519 != *ed25519)
        return ActionResult::error(409, "Identity key already registered.");
      store.bind_to_session(*account, device.token);
    }
    account = store.account_of_session(device.token);
    if (!account) account = &store.add_account({.user_id = device.user_id, .token = device.token});
    account->identity_key_ed25519 = *ed25519;
    account->identity_key_curve25519 = *curve25519;
    const std::int64_t stored = store_otks(*account, *otks);
    return ActionResult::ok(publish_answer(*account, stored));
  });
}

ActionResult refill_otks(ActionContext& ctx) {
  const auto otks = body_otks(ctx);
  if (!otks) return ActionResult::error(400, "Invalid one-time key.");
  return with_device(ctx, [&](StateData& data, const SignedInDevice& device) {
    DeviceAccount* account = data.area<E2eData>().account_of_session(device.token);
    if (!account) return no_account();
    const std::int64_t stored = store_otks(*account, *otks);
    return ActionResult::ok(publish_answer(*account, stored));
  });
}

std::set<std::int64_t> skipped_accounts(const ActionContext& ctx) {
  std::set<std::int64_t> skipped;
  if (!ctx.body.is_object() || !ctx.body.contains("skip_account_ids")) return skipped;
  for (const auto& id : ctx.body["skip_account_ids"])
    if (auto number = int_value(id)) skipped.insert(*number);
  return skipped;
}

ActionResult claim_prekey(ActionContext& ctx) {
  const auto target = body_int(ctx, "target_user_id");
  const auto skipped = skipped_accounts(ctx);
  return with_device(ctx, [&](StateData& data, const SignedInDevice& device) {
    if (!target || !data.find_user_by_id(*target))
      return ActionResult::error(404, "User not found.");
    json bundles = json::array();
    json listed = json::array();
    for (auto& account : data.area<E2eData>().accounts) {
      if (account.user_id != *target || account.token == device.token) continue;
      if (skipped.count(account.account_id)) continue;
      listed.push_back(account.account_id);
      // A device without keys left gets no bundle; a key once handed out is gone.
      if (account.otks.empty()) continue;
      const StoredOtk otk = account.otks.front();
      account.otks.pop_front();
      bundles.push_back({{"account_id", number_json(account.account_id, bundles.size() % 2 == 1)},
                         {"identity_key_ed25519", account.identity_key_ed25519},
                         {"identity_key_curve25519", account.identity_key_curve25519},
                         {"otk_key_id", otk.key_id},
                         {"otk_public_key", otk.public_key}});
    }
    return ActionResult::ok({{"bundles", bundles}, {"account_ids", listed}});
  });
}

ActionResult get_identity(ActionContext& ctx) {
  const auto user_id = query_int(ctx, "user_id");
  const auto asked_key = ctx.param("identity_key_curve25519");
  return with_device(ctx, [&](StateData& data, const SignedInDevice&) {
    if (!user_id || !data.find_user_by_id(*user_id))
      return ActionResult::error(404, "User not found.");
    json accounts = json::array();
    bool owned = false;
    for (const auto& account : data.area<E2eData>().accounts) {
      if (account.user_id != *user_id) continue;
      accounts.push_back({{"account_id", account.account_id},
                          {"identity_key_ed25519", account.identity_key_ed25519},
                          {"identity_key_curve25519", account.identity_key_curve25519}});
      if (asked_key && account.identity_key_curve25519 == *asked_key) owned = true;
    }
    json answer = {{"accounts", accounts}};
    if (asked_key) answer["ownership"] = {{"owned", owned}};
    return ActionResult::ok(answer);
  });
}

void add(ActionRegistry& actions, const char* action, ActionResult (*handler)(ActionContext&)) {
  // The device is checked by the action itself: further device tokens are no user tokens.
  actions.add(kModule, action, {false, handler});
}

}  // namespace
}  // namespace e2e_key_actions

void register_e2e_key_actions(ActionRegistry& actions) {
  using namespace e2e_key_actions;
  add(actions, "e2e_account_status", account_status);
  add(actions, "e2e_publish_keys", publish_keys);
  add(actions, "e2e_refill_otks", refill_otks);
  add(actions, "e2e_claim_prekey", claim_prekey);
  add(actions, "e2e_get_identity", get_identity);
}

}  // namespace tavrin_test
