#pragma once
// One one-time key as it is published to the key directory.
#include <string>
#include <vector>

#include "json/record.hpp"

namespace tavrin_core::models {

struct E2eOtkPayload {
  std::string key_id;      // unpadded base64 of the 8-byte key id
  std::string public_key;  // unpadded base64 of the Curve25519 key
  friend bool operator==(const E2eOtkPayload&, const E2eOtkPayload&) = default;
};

// An array of {"key_id","public_key"} objects in the order given (the empty array too).
json::Json to_json(const std::vector<E2eOtkPayload>& otks);

}  // namespace tavrin_core::models
