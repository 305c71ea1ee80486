/*
 * Turns one-time keys into a JSON array in input order, copying both texts unchecked.
 */
#include "models/e2e_otk_payload.hpp"

namespace tavrin_core::models {

json::Json to_json(const std::vector<E2eOtkPayload>& otks) {
  json::Json list = json::Json::array();
  for (const auto& otk : otks)
    list.push_back({{"key_id", otk.key_id}, {"public_key", otk.public_key}});
  return list;
}

}  // namespace tavrin_core::models
