/*
 * Builds the sign-in body, sends it without a bearer token and decodes the answer into token and
 * user. The client call hands back undecoded data, so login() runs the decoding itself, and an
 * error of either step goes to the caller.
 */
#include "api/signin.hpp"

#include "lib.hpp"

namespace tavrin_core::api {

ApiResult<responses::AuthLoginResponse> login(const ApiClient& client, std::string_view username,
                                              std::string_view password,
                                              std::string_view device_name,
                                              std::string_view platform,
                                              const std::optional<std::string>& totp_code,
                                              const std::optional<std::string>& approval_client) {
  namespace login_client = tavrin_login_client;
  Json body = {{"username", username},
               {"password", password},
               {"device_name", device_name},
               {"platform", platform}};
  // A missing id and one that from_string turns down both end as no attempt here.
  const auto attempt =
      approval_client ? login_client::AttemptId::from_string(*approval_client) : std::nullopt;
  login_client::SecondFactor second;
  // Without a code the factor stays unset; the code is handed on untrimmed.
  if (totp_code) second.factor = login_client::SecondFactor::Code{*totp_code};
  login_client::add_login_fields(body, attempt, second);

  auto data = client.call_value(true, "auth_login", net::api_client::kMessengerModule, {}, body,
                                /*use_auth=*/false);
  if (!data) return fail(std::move(data).error());
  return net::api_client::decode<responses::AuthLoginResponse>(data.value());
}

}  // namespace tavrin_core::api
