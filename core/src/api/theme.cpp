/*
 * Fetches the theme as a decoded record and the logo as raw bytes, the latter without the token
 * and with a size limit.
 */
#include "api/theme.hpp"

#include <utility>

namespace tavrin_core::api {

ApiResult<responses::ThemeResponse> theme(const ApiClient& client) {
  return client.get<responses::ThemeResponse>("theme", {});
}

ApiResult<std::vector<std::uint8_t>> brand_logo(const ApiClient& client) {
  return client.call_raw("brand_logo", net::api_client::kMessengerModule, {}, /*use_auth=*/false,
                         kBrandLogoMaxBytes);
}

}  // namespace tavrin_core::api
