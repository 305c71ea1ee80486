#pragma once
#include <string>

#include "server/action_registry.hpp"
#include "server/server_state.hpp"

namespace tavrin_test {

inline constexpr const char* kDemoTokenAnna = "demo-token-anna";

// A few users for trying the client locally: anna (token demo-token-anna),
// ben (demo-token-ben) and clara (demo-token-clara).
void seed_demo_data(ServerState& state);
// The demo's files and group picture, each made only when missing: a state
// file kept from an earlier run gets back what it lacks.
void seed_demo_media(ServerState& state);

// The logos the discovery document names, as a real server serves them: plain
// files, no token.
void serve_demo_branding(PathRegistry& paths);

// Passwords and second factors of the demo users (see demo_signin_help()).
void seed_demo_signin(ServerState& state);
// The demo users' sign-in data as shown by --help.
std::string demo_signin_help();

}  // namespace tavrin_test
