#pragma once
// The server's theme and brand logo. Reached through
// `StateData::area<ThemeData>()` inside `ServerState::with`.
#include <cstddef>
#include <optional>
#include <string>

#include "server/server_state.hpp"

namespace tavrin_test {

// A 1×1 PNG, enough for a client to show something.
std::string default_logo_png();

struct ThemeData {
  std::optional<std::string> theme_name = "Tavrin";
  std::optional<std::string> theme_mode = "light";
  std::optional<std::string> accent_theme = "blue";
  std::string logo_png = default_logo_png();
  // Answer a logo of `oversized_logo_bytes` instead (the real PNG padded).
  bool oversized_logo = false;
  std::size_t oversized_logo_bytes = 64u << 20;
};

}  // namespace tavrin_test
