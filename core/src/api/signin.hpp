#pragma once
// The sign-in request: user name and password (with device, platform, the
// attempt id and a second-factor code) traded for a bearer token.
#include <optional>
#include <string_view>

#include "api/endpoint.hpp"
#include "api/responses/signin_responses.hpp"

namespace tavrin_core::api {

// The one request sent without the bearer token, also when the client holds
// one. An invalid `approval_client` is left out of the body; a `totp_code`
// blank after trimming sends none. A refusal that names a second-factor state
// comes back as TwoFactor. While an approval is polled, the caller repeats this
// call with the approval's poll code as `totp_code`, so the password goes out
// again: nothing here may ever log an argument.
ApiResult<responses::AuthLoginResponse> login(const ApiClient& client, std::string_view username,
                                              std::string_view password,
                                              std::string_view device_name,
                                              std::string_view platform,
                                              const std::optional<std::string>& totp_code,
                                              const std::optional<std::string>& approval_client);

}  // namespace tavrin_core::api
