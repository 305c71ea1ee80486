#pragma once
#include "server/server_state.hpp"

namespace tavrin_test {

inline constexpr const char* kDemoTokenAnna = "demo-token-anna";

// A few users for trying the client locally: anna (token demo-token-anna),
// ben (demo-token-ben) and clara (demo-token-clara).
void seed_demo_data(ServerState& state);

}  // namespace tavrin_test
