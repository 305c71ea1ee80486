/*
 * Fetches the push configuration with one GET that has no parameters.
 */
#include "api/push.hpp"

namespace tavrin_core::api {

ApiResult<responses::PushConfigResponse> push_config(const ApiClient& client) {
  return client.get<responses::PushConfigResponse>("push_config", {});
}

}  // namespace tavrin_core::api
