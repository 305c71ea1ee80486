#pragma once
// Device pairing: open a pairing session and ask whether it was redeemed.
// Polling, if wanted, is the caller's loop.
#include <string_view>

#include "api/endpoint.hpp"
#include "api/responses/pairing_responses.hpp"

namespace tavrin_core::api {

ApiResult<responses::PairingSession> pair_create(const ApiClient& client);
ApiResult<responses::PairingStatus> pair_status(const ApiClient& client,
                                                std::string_view pairing_id);

}  // namespace tavrin_core::api
