// messenger-external device pairing: open a pairing and ask for its status.
#include <algorithm>
#include <string>

#include "server/action_values.hpp"
#include "server/default_handlers.hpp"
#include "server/json_values.hpp"
#include "server/message_store.hpp"
#include "server/pairing_store.hpp"

namespace tavrin_test {

using nlohmann::json;

namespace pairing_actions {
namespace {

// The base64 text of 32 fixed bytes: the client passes the key on unread.
constexpr const char* kServerPublicKey = "c3RhbmQtaW4gcGFpcmluZyBrZXkgMzIgYnl0ZXMhISE=";

// The moment of expiry already counts as expired: with `expires` at 1000, second 999 is still in
// time and 1000 is not.
bool expired(const StoredPairing& pairing) { return std::time(nullptr) >= pairing.expires; }

// The pointer leads into the stored list, so use it only inside the `with` call that supplied
// `data`.
StoredPairing* find_pairing(StateData& data, const std::string& id) {
  auto& pairings = data.area<PairingData>().pairings;
  const auto it = std::find_if(pairings.begin(), pairings.end(),
                               [&](const StoredPairing& p) { return p.id == id; });
  return it == pairings.end() ? nullptr : &*it;
}

// Reads ctx.user, as does pairing_status(), so a user must be set before either runs.
ActionResult create_pairing(ActionContext& ctx) {
  return ctx.state.with([&](StateData& data) {
    auto& area = data.area<PairingData>();
    // The counter makes the ids differ: at 3 this gives "pair-3" and the next call "pair-4".
    // count() drops the unit, so the lifetime has to be in seconds to fit the expiry time.
    StoredPairing pairing{.id = "pair-" + std::to_string(area.next_id++),
                          .user_id = ctx.user->id,
                          .server_public_key = kServerPublicKey,
                          .expires = std::time(nullptr) + area.lifetime.count()};
    area.pairings.push_back(pairing);
    return ActionResult::ok({{"pairing_id", pairing.id},
                             {"server_public_key", pairing.server_public_key},
                             {"expires_at", server_time(pairing.expires)},
                             {"qr_data", "pair:" + pairing.id + ":" + pairing.server_public_key}});
  });
}

ActionResult pairing_status(ActionContext& ctx) {
  const auto id = ctx.param("pairing_id");
  if (!id || id->empty()) return ActionResult::error(400, "Missing pairing_id.");
  return ctx.state.with([&](StateData& data) {
    const StoredPairing* pairing = find_pairing(data, *id);
    // Another user's pairing gets the same answer as an unknown id, so the reply does not tell
    // that it exists.
    if (!pairing || pairing->user_id != ctx.user->id)
      return ActionResult::error(404, "Pairing not found.");
    // Only an open pairing expires; a redeemed one goes on reporting its device after its time is
    // up.
    if (!pairing->redeemed && expired(*pairing))
      return ActionResult::error(410, "Pairing expired.");
    return ActionResult::ok({{"redeemed", pairing->redeemed},
                             {"redeemed_device", optional_json(pairing->redeemed_device)},
                             {"redeemed_platform", optional_json(pairing->redeemed_platform)}});
  });
}

}  // namespace
}  // namespace pairing_actions

bool redeem_pairing(ServerState& state, const std::string& pairing_id, std::string device,
                    std::string platform) {
  using namespace pairing_actions;
  return state.with([&](StateData& data) {
    StoredPairing* pairing = find_pairing(data, pairing_id);
    // A pairing can be redeemed once. An unknown, used or expired one gives false and stays as it
    // was.
    if (!pairing || pairing->redeemed || expired(*pairing)) return false;
    pairing->redeemed = true;
    pairing->redeemed_device = std::move(device);
    pairing->redeemed_platform = std::move(platform);
    return true;
  });
}

void register_pairing_actions(ActionRegistry& actions) {
  using namespace pairing_actions;
  actions.add("messenger-external", "pair_create", {true, create_pairing});
  actions.add("messenger-external", "pair_status", {true, pairing_status});
}

}  // namespace tavrin_test
