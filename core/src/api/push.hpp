#pragma once
// Push configuration of the messaging module. (Device registration and
// preferences belong to the "push_service" module and live elsewhere.)
#include "api/endpoint.hpp"
#include "api/responses/push_responses.hpp"

namespace tavrin_core::api {

// Asked before every live-connection start for the address and credential.
ApiResult<responses::PushConfigResponse> push_config(const ApiClient& client);

}  // namespace tavrin_core::api
