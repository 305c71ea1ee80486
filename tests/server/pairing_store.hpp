#pragma once
// Open pairing sessions. Reached through `StateData::area<PairingData>()`
// inside `ServerState::with`.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "server/server_state.hpp"

namespace tavrin_test {

struct StoredPairing {
  std::string id;
  std::int64_t user_id = 0;
  std::string server_public_key;
  std::time_t expires = 0;  // no longer redeemable from this second on
  bool redeemed = false;
  std::optional<std::string> redeemed_device;
  std::optional<std::string> redeemed_platform;
};

struct PairingData {
  std::vector<StoredPairing> pairings;
  std::int64_t next_id = 1;
  // How long a new pairing stays open; zero opens pairings that have already
  // expired, so tests need no clock.
  std::chrono::seconds lifetime{300};
};

// What the new device does when it scans the code; false when the pairing is
// unknown, expired or already redeemed.
bool redeem_pairing(ServerState& state, const std::string& pairing_id, std::string device,
                    std::string platform);

}  // namespace tavrin_test
