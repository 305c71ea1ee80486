// The session's own operations (sign-out, the signed-in user, branding,
// devices, profile) and the push and pairing family of the facade.
#include <string>
#include <utility>

#include "api/account.hpp"
#include "api/pairing.hpp"
#include "api/push_registration.hpp"
#include "api/theme.hpp"
#include "ffi/record_lists.hpp"
#include "ffi/server_call.hpp"
#include "xbind/core_operations.hpp"

namespace tavrin_core::ffi {
namespace {

using net::api_client::ApiClient;

// The server may leave out the current marker; a token without it counts as not current.
FfiTokenInfo to_ffi_token(api::responses::TokenInfo token) {
  return FfiTokenInfo{.id = token.id,
                      .device_name = std::move(token.device_name),
                      .platform = std::move(token.platform),
                      .last_used_at = std::move(token.last_used_at),
                      .is_current = token.current.value_or(false)};
}

// Shared by me and profile_update, whose responses both wrap the user in a MeResponse.
FfiUser user_of(api::responses::MeResponse me) { return to_ffi(std::move(me.user)); }

}  // namespace

// Success drops the token under the token rule; a failure keeps it, so the
// sign-out can be repeated with the same token.
Result<Unit, FfiApiError> fficlient::logout(FfiClient& self) {
  // With two arguments, server_call passes a Unit result on. The other operations add a third
  // argument that turns the server's response into the record returned to the caller.
  auto signed_out = server_call(self, [](const ApiClient& client) {
    return client.call_value(true, "auth_logout", net::api_client::kMessengerModule, {},
                             nlohmann::json::object(), true);
  });
  if (signed_out) self.set_token(std::nullopt);
  return signed_out;
}

// Request and decoding both run inside the callable, so a response that does not decode fails
// through the same path as a failed request. The return type is spelled out because the error
// return and the decode return have different types, which a lambda cannot deduce.
Result<FfiUser, FfiApiError> fficlient::me(FfiClient& self) {
  return server_call(
      self,
      [](const ApiClient& client) -> net::api_client::ApiResult<api::responses::MeResponse> {
        auto data = client.call_value(false, "me", net::api_client::kMessengerModule, {},
                                      std::nullopt, true);
        if (!data) return fail(std::move(data).error());
        return net::api_client::decode<api::responses::MeResponse>(data.value());
      },
      user_of);
}

Result<FfiTheme, FfiApiError> fficlient::theme(FfiClient& self) {
  return server_call(
      self, [](const ApiClient& client) { return api::theme(client); },
      [](api::responses::ThemeResponse theme) {
        // The fields are filled by position, so name, mode and accent must stay in the order in
        // which FfiTheme declares them.
        return FfiTheme{std::move(theme.theme_name), std::move(theme.theme_mode),
                        std::move(theme.accent_theme)};
      });
}

// The logo bytes need no record of their own, so as_is takes the place of a conversion.
Result<std::vector<std::uint8_t>, FfiApiError> fficlient::brand_logo(FfiClient& self) {
  return server_call(
      self, [](const ApiClient& client) { return api::brand_logo(client); }, as_is);
}

Result<std::vector<FfiTokenInfo>, FfiApiError> fficlient::tokens(FfiClient& self) {
  return server_call(
      self, [](const ApiClient& client) { return api::tokens(client); },
      [](std::vector<api::responses::TokenInfo> tokens) {
        // Keeps the server's order, one record per token; an empty list gives an empty vector, not
        // an error.
        std::vector<FfiTokenInfo> records;
        records.reserve(tokens.size());
        for (auto& token : tokens) records.push_back(to_ffi_token(std::move(token)));
        return records;
      });
}

// Never touches this object's own token, even when the id names this session.
Result<Unit, FfiApiError> fficlient::revoke_token(FfiClient& self, std::int64_t token_id) {
  return server_call(self,
                     [&](const ApiClient& client) { return api::revoke_token(client, token_id); });
}

// Returns the user from the server's response to the update, so the caller does not need a
// separate call to me.
Result<FfiUser, FfiApiError> fficlient::profile_update(FfiClient& self, std::string status_text) {
  return server_call(
      self, [&](const ApiClient& client) { return api::profile_update(client, status_text); },
      user_of);
}

// The file data is a view, so the caller must keep the bytes alive and unchanged until this
// returns. The name and type are owned strings that the lambda borrows from this frame.
Result<std::string, FfiApiError> fficlient::profile_avatar(FfiClient& self,
                                                           std::span<const std::uint8_t> file_data,
                                                           std::string filename,
                                                           std::string mime_type) {
  return server_call(
      self,
      [&](const ApiClient& client) {
        return api::profile_avatar(client, file_data, filename, mime_type);
      },
      as_is);
}

Result<Unit, FfiApiError> fficlient::push_register(FfiClient& self, std::string push_token,
                                                   std::string platform,
                                                   std::optional<std::string> device_name,
                                                   std::optional<std::string> push_env) {
  return server_call(self, [&](const ApiClient& client) {
    // The optional strings are turned into optional views without copying the text; the views
    // point into this function's parameters, which outlive the call. An absent value stays absent,
    // while an empty string is passed on as a present, empty view.
    return api::push_register(
        client, push_token, platform,
        device_name ? std::optional<std::string_view>(*device_name) : std::nullopt,
        push_env ? std::optional<std::string_view>(*push_env) : std::nullopt);
  });
}

Result<Unit, FfiApiError> fficlient::push_update(FfiClient& self, std::string old_push_token,
                                                 std::string new_push_token, std::string platform) {
  // Both tokens are strings, so the compiler would not notice if they were swapped; the old one
  // goes first.
  return server_call(self, [&](const ApiClient& client) {
    return api::push_update(client, old_push_token, new_push_token, platform);
  });
}

Result<Unit, FfiApiError> fficlient::push_unregister(FfiClient& self, std::string push_token) {
  return server_call(
      self, [&](const ApiClient& client) { return api::push_unregister(client, push_token); });
}

Result<FfiPushPreferences, FfiApiError> fficlient::push_preferences(FfiClient& self) {
  return server_call(
      self, [](const ApiClient& client) { return api::push_preferences(client); },
      [](api::responses::PushPreferences preferences) {
        // Three values filled by position: message, reaction, system. A changed order could still
        // compile and would show the wrong setting.
        return FfiPushPreferences{preferences.messenger_message, preferences.messenger_reaction,
                                  preferences.system};
      });
}

// Each setting has three states: true, false or not given. They are passed on as optionals, so a
// setting that was not given is never turned into false here.
Result<Unit, FfiApiError> fficlient::push_preferences_set(FfiClient& self,
                                                          std::optional<bool> messenger_message,
                                                          std::optional<bool> messenger_reaction,
                                                          std::optional<bool> system) {
  return server_call(self, [&](const ApiClient& client) {
    return api::push_preferences_set(client, messenger_message, messenger_reaction, system);
  });
}

// A POST without any body, not even an empty object.
Result<Unit, FfiApiError> fficlient::push_badge_reset(FfiClient& self) {
  return server_call(self, [](const ApiClient& client) {
    // Named directly on the client like me and logout, but under the push module instead of the
    // messenger one.
    return client.call_value(true, "push_badge_reset", api::kPushModule, {}, std::nullopt, true);
  });
}

Result<FfiPairingSession, FfiApiError> fficlient::pair_create(FfiClient& self) {
  return server_call(
      self, [](const ApiClient& client) { return api::pair_create(client); },
      [](api::responses::PairingSession session) {
        // The session is taken by value, so its strings can be moved into the record; their order
        // must follow the fields of FfiPairingSession.
        return FfiPairingSession{std::move(session.pairing_id),
                                 std::move(session.server_public_key),
                                 std::move(session.expires_at), std::move(session.qr_data)};
      });
}

// Makes one status request per call and does not wait for the pairing to be redeemed, so a caller
// that wants to follow it has to call again.
Result<FfiPairingStatus, FfiApiError> fficlient::pair_status(FfiClient& self,
                                                             std::string pairing_id) {
  return server_call(
      self, [&](const ApiClient& client) { return api::pair_status(client, pairing_id); },
      [](api::responses::PairingStatus status) {
        return FfiPairingStatus{status.redeemed, std::move(status.redeemed_device),
                                std::move(status.redeemed_platform)};
      });
}

}  // namespace tavrin_core::ffi
