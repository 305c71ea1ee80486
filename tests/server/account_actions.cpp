// messenger-external account actions: the signed-in devices and their
// revocation, the status text and the profile picture.
#include <algorithm>
#include <string>

#include "server/account_store.hpp"
#include "server/action_values.hpp"
#include "server/default_handlers.hpp"
#include "server/dispatcher.hpp"
#include "server/json_values.hpp"
#include "server/message_store.hpp"

namespace tavrin_test {

using nlohmann::json;

// Appends without looking for an existing entry with the same token. Ids count up from `next_id`
// and are not reused after a removal, which keeps `devices` in ascending order. The result is a
// copy: changing it leaves the stored device as it was.
StoredDevice add_device(StateData& data, std::int64_t user_id, std::string token,
                        std::optional<std::string> device_name,
                        std::optional<std::string> platform) {
  auto& area = data.area<DeviceData>();
  StoredDevice device{.id = area.next_id++,
                      .user_id = user_id,
                      .token = std::move(token),
                      .device_name = std::move(device_name),
                      .platform = std::move(platform),
                      .created_at = server_time_now(),
                      .last_used_at = std::nullopt};
  area.devices.push_back(device);
  return device;
}

// May add an entry as well as read. The fixed token is stored only when no device has it yet, it
// is not empty and it is the one asking, so a second call adds nothing. If the user asks with
// another token, the fixed one stays unlisted.
std::vector<StoredDevice> devices_of(StateData& data, const User& user,
                                     std::string_view asking_token) {
  auto& area = data.area<DeviceData>();
  const bool own_token_listed = std::any_of(area.devices.begin(), area.devices.end(),
                                            [&](const auto& d) { return d.token == user.token; });
  if (!own_token_listed && !user.token.empty() && asking_token == user.token)
    add_device(data, user.id, user.token, std::nullopt, std::nullopt);
  // Copies, in ascending id order, so the result stays valid when devices are added or erased
  // later.
  std::vector<StoredDevice> found;
  for (const auto& device : area.devices)
    if (device.user_id == user.id) found.push_back(device);
  return found;
}

namespace account_actions {
namespace {

// Used both to build picture addresses and to register their route, so the two cannot drift apart.
const std::string kAvatarPrefix = "/avatars/";

// `current` marks the device that is asking. In lenient mode it is written as 1 or 0 in place of
// true or false; the json() around both choices gives them one common type.
json device_json(const StoredDevice& device, bool current, bool lenient) {
  return {{"id", number_json(device.id, lenient)},
          {"device_name", optional_json(device.device_name)},
          {"platform", optional_json(device.platform)},
          {"created_at", device.created_at},
          {"last_used_at", optional_json(device.last_used_at)},
          {"current", lenient ? json(current ? 1 : 0) : json(current)}};
}

// Works in three steps under one `with` call: make sure the asking token has an entry, stamp its
// last use, then build the list.
ActionResult list_devices(ActionContext& ctx) {
  const std::string token = bearer_token(ctx.request).value_or("");
  return ctx.state.with([&](StateData& data) {
    // Listing counts as a use of the asking device (its own entry included,
    // which the first listing adds).
    (void)devices_of(data, *ctx.user, token);
    for (auto& device : data.area<DeviceData>().devices)
      if (device.token == token) device.last_used_at = server_time_now();
    const bool lenient = data.area<DeviceData>().lenient;
    json list = json::array();
    // Asks again because the first call returned copies made before the stamp; using those would
    // answer with the old `last_used_at`.
    for (const auto& device : devices_of(data, *ctx.user, token))
      list.push_back(device_json(device, device.token == token, lenient));
    return ActionResult::ok({{"tokens", list}});
  });
}

// Removes one device of the asking user. That may be the asking device itself, whose token then
// stops working after this answer.
ActionResult revoke_device(ActionContext& ctx) {
  const auto id = body_int(ctx, "token_id");
  if (!id) return ActionResult::error(400, "Missing token_id.");
  return ctx.state.with([&](StateData& data) {
    auto& devices = data.area<DeviceData>().devices;
    // The owner is part of the search, so another user's device id gets the same 404 as an unknown
    // one.
    const auto it = std::find_if(devices.begin(), devices.end(), [&](const auto& d) {
      return d.id == *id && d.user_id == ctx.user->id;
    });
    if (it == devices.end()) return ActionResult::error(404, "Token not found.");
    // The token stops working at once, as a real revocation does.
    if (User* user = data.find_user_by_id(ctx.user->id); user && user->token == it->token)
      user->token.clear();
    // The token is used through `it` here, so the device itself has to be erased last; erasing it
    // invalidates `it`. An emptied fixed token is also kept from being listed again by the check
    // in devices_of().
    data.session_tokens.erase(it->token);
    devices.erase(it);
    return ActionResult::ok();
  });
}

ActionResult update_profile(ActionContext& ctx) {
  const auto status_text = body_text(ctx, "status_text");
  if (!status_text) return ActionResult::error(400, "Missing status_text.");
  return ctx.state.with([&](StateData& data) {
    // `ctx.user` is the context's own copy. The stored user has to be looked up for the change to
    // last, and the answer is built from that one.
    User* user = data.find_user_by_id(ctx.user->id);
    if (!user) return ActionResult::error(404, "User not found.");
    user->status_text = *status_text;
    return ActionResult::ok({{"user", user_json(*user)}});
  });
}

// The checks run before the state is touched, so a refused upload leaves the earlier picture in
// place.
ActionResult upload_avatar(ActionContext& ctx) {
  const MultipartPart* file = ctx.part("file");
  if (!file || !file->filename) return ActionResult::error(400, "Missing file.");
  if (file->bytes.empty()) return ActionResult::error(400, "Empty file.");
  if (!file->content_type.starts_with("image/"))
    return ActionResult::error(415, "Unsupported image type.");
  return ctx.state.with([&](StateData& data) {
    User* user = data.find_user_by_id(ctx.user->id);
    if (!user) return ActionResult::error(404, "User not found.");
    auto& avatars = data.area<AvatarData>();
    // One picture is kept per user; a new one replaces the old bytes, name and type.
    avatars.by_user[user->id] = {*file->filename, file->content_type, file->bytes};
    // The counter is shared by all users and raised before use. If user 7 makes the first upload,
    // the address is `/avatars/7-1`; a second upload by the same user right after gives
    // `/avatars/7-2`.
    user->avatar =
        kAvatarPrefix + std::to_string(user->id) + "-" + std::to_string(++avatars.uploads);
    return ActionResult::ok({{"avatar_url", *user->avatar}});
  });
}

// The picture behind the address the upload answered: the user's current one;
// an address of an earlier picture or of nobody's is not found.
RawResponse download_avatar(ActionContext& ctx) {
  return ctx.state.with([&](StateData& data) {
    const std::string_view path = ctx.request.path;
    // The route is registered under this prefix, so the path is at least as long as it and
    // substr() stays in range. `/avatars/7-2` leaves `7-2`, with the dash at 1 and the owner's id
    // 7.
    const std::string_view rest = path.substr(std::string_view(kAvatarPrefix).size());
    const auto dash = rest.find('-');
    const User* owner = nullptr;
    if (dash != std::string_view::npos) {
      try {
        // stoll() throws when there is no number or it is too large. An address such as
        // `/avatars/x-1` thus ends as a 404 and not as an error in the handler.
        owner = data.find_user_by_id(std::stoll(std::string(rest.substr(0, dash))));
      } catch (const std::exception&) {
        owner = nullptr;
      }
    }
    const auto& avatars = data.area<AvatarData>().by_user;
    // Compares the whole address, not just the id. After a second upload, `/avatars/7-1` no longer
    // equals the stored `/avatars/7-2`, and neither does `/avatars/07-2`, although it parses to
    // the same user.
    if (!owner || owner->avatar != path || !avatars.contains(owner->id))
      return RawResponse{404, "text/plain", "Not found", {}};
    const StoredAvatar& avatar = avatars.at(owner->id);
    return RawResponse{200, avatar.content_type, avatar.bytes, {}};
  });
}

}  // namespace
}  // namespace account_actions

void register_avatar_downloads(PathRegistry& paths) {
  using namespace account_actions;
  // `true` asks for a valid bearer token, which plain paths do not need by default.
  paths.add_prefix(kAvatarPrefix, {true, download_avatar});
}

void register_account_actions(ActionRegistry& actions) {
  using namespace account_actions;
  const std::string module = "messenger-external";
  actions.add(module, "auth_tokens", {true, list_devices});
  actions.add(module, "auth_revoke", {true, revoke_device});
  actions.add(module, "profile_update", {true, update_profile});
  actions.add(module, "profile_avatar", {true, upload_avatar});
}

}  // namespace tavrin_test
