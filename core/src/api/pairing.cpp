/*
 * Opens a pairing session and reads its state; the id passed to pair_status names the session to
 * ask about.
 */
#include "api/pairing.hpp"

#include <string>

namespace tavrin_core::api {

ApiResult<responses::PairingSession> pair_create(const ApiClient& client) {
  // Sends an empty JSON object, because a default-constructed Json would be null.
  return client.post<responses::PairingSession>("pair_create", Json::object());
}

ApiResult<responses::PairingStatus> pair_status(const ApiClient& client,
                                                std::string_view pairing_id) {
  return client.get<responses::PairingStatus>("pair_status",
                                              {{"pairing_id", std::string(pairing_id)}});
}

}  // namespace tavrin_core::api
