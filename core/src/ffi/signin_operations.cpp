// Sign-in through the facade and the helpers around it: texts, the approval
// QR matrix, attempt ids, the server's branding and push configuration. No
// argument of a sign-in is ever logged: the password is re-sent on every
// approval poll.
#include <string>
#include <utility>

#include "api/discovery.hpp"
#include "api/push.hpp"
#include "api/signin.hpp"
#include "ffi/conversation_records.hpp"
#include "ffi/server_call.hpp"
#include "lib.hpp"
#include "xbind/core_operations.hpp"

namespace tavrin_core::ffi {
namespace {

using net::api_client::ApiClient;
namespace wire = api::responses;

// Maps "" to no value and keeps any other text, a single blank included, since only the length is
// tested.
std::optional<std::string> unless_empty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// The four colours are filled by position, so their order here must match the declaration of
// FfiPalette. A swap of two would still compile.
FfiPalette to_ffi(wire::ColorPalette palette) {
  return FfiPalette{std::move(palette.primary), std::move(palette.primary_dark),
                    std::move(palette.accent), std::move(palette.brown)};
}

// Only the five brand texts that name something optional lose an empty value;
// the company name and the theme texts stay as sent.
FfiServerInfo to_ffi(wire::ServerDiscovery discovery) {
  // Both references point into the by-value parameter, so moving from them empties only this
  // function's own copy of the discovery.
  auto& config = discovery.config;
  auto& theme = discovery.theme;
  // An empty logo_url becomes absent while an empty company_name stays "", so the application has
  // to handle an empty text for the fields passed without unless_empty.
  return FfiServerInfo{.system = std::move(discovery.system),
                       .company_name = std::move(config.company_name),
                       .logo_url = unless_empty(std::move(config.logo_url)),
                       .dark_logo_url = unless_empty(std::move(config.dark_logo_url)),
                       .login_background = unless_empty(std::move(config.login_background)),
                       .favicon_url = unless_empty(std::move(config.favicon_url)),
                       .footer_text = unless_empty(std::move(config.footer_text)),
                       .accent_theme = std::move(theme.accent_theme),
                       .theme_name = std::move(theme.theme_name),
                       .theme_mode = std::move(theme.theme_mode),
                       .colors_light = to_ffi(std::move(theme.colors.light)),
                       .colors_dark = to_ffi(std::move(theme.colors.dark))};
}

}  // namespace

// The request goes without the bearer token; success stores the new token
// under the token rule, a failure leaves the old one.
Result<FfiLoginResult, FfiApiError> fficlient::login(FfiClient& self, std::string username,
                                                     std::string password, std::string device_name,
                                                     std::string platform,
                                                     std::optional<std::string> totp_code,
                                                     std::optional<std::string> approval_client) {
  // The result is kept in a local instead of being returned at once because its token is still
  // needed for the session.
  auto signed_in = server_call(
      self,
      [&](const ApiClient& client) {
        // The arguments are passed without moving, and an absent totp_code or approval_client is
        // handed on as absent.
        return api::login(client, username, password, device_name, platform, totp_code,
                          approval_client);
      },
      [](wire::AuthLoginResponse answer) {
        return FfiLoginResult{std::move(answer.token), to_ffi(std::move(answer.user))};
      });
  // This runs after the exchange, which worked on a snapshot of the session, so the new token
  // counts for snapshots taken from now on. The token is read from the result, not moved out,
  // because the caller receives it too.
  if (signed_in) self.set_token(signed_in.value().token);
  return signed_in;
}

Result<FfiServerInfo, FfiApiError> fficlient::discover(FfiClient& self) {
  // The lambda around to_ffi selects the overload; the overloaded name alone could not be deduced
  // as a converter.
  return server_call(
      self, [](const ApiClient& client) { return api::discover(client); },
      [](wire::ServerDiscovery discovery) { return to_ffi(std::move(discovery)); });
}

Result<FfiPushConfig, FfiApiError> fficlient::push_config(FfiClient& self) {
  return server_call(
      self, [](const ApiClient& client) { return api::push_config(client); },
      [](wire::PushConfigResponse config) {
        // Filled by position: the flag first, then four texts in the declared order of
        // FfiPushConfig. A disabled configuration is still a success, with enabled set to false.
        return FfiPushConfig{config.enabled, std::move(config.ws_url), std::move(config.ws_auth),
                             std::move(config.ws_ticket), std::move(config.ws_ticket_expires_at)};
      });
}

FfiLoginTexts func::login_texts(std::string lang) {
  const auto& t = tavrin_login_client::texts(lang);
  // Makes an owned string from each view, so the returned record does not depend on the lifetime
  // of the text table.
  const auto s = [](std::string_view text) { return std::string(text); };
  // All twenty values are strings set by position, so the compiler cannot notice two that trade
  // places. A new text must be inserted at the same position here and in FfiLoginTexts.
  return FfiLoginTexts{s(t.title),
                       s(t.number_hint),
                       s(t.waiting),
                       s(t.approved),
                       s(t.other_ways),
                       s(t.qr_hint),
                       s(t.renew),
                       s(t.use_code),
                       s(t.use_phone),
                       s(t.code_field),
                       s(t.code_hint),
                       s(t.cancel),
                       s(t.code_required),
                       s(t.code_invalid),
                       s(t.setup_incomplete),
                       s(t.denied),
                       s(t.expired),
                       s(t.setup_required),
                       s(t.totp_not_allowed),
                       s(t.throttled)};
}

std::optional<FfiQrMatrix> func::login_qr(std::string text) {
  auto matrix = tavrin_login_client::qr_matrix(text);
  // A text for which no matrix could be made gives an absent result rather than an error, so the
  // caller must check before drawing.
  if (!matrix) return std::nullopt;
  return FfiQrMatrix{matrix->size, std::move(matrix->dark)};
}

// Only the text of the new id leaves this function and nothing is stored, so the caller must hold
// on to it for as long as the attempt lasts.
std::string func::login_attempt_new() { return tavrin_login_client::AttemptId::create().text(); }

}  // namespace tavrin_core::ffi
