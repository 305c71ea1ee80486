#pragma once
// Server JSON read into a value with bounds on its shape: the nesting depth
// (the readers and writers that walk a value recurse once per level) and,
// where a text may be large, the count of values (a wide text costs memory by
// its count of values, not by its depth). The reader stops as soon as a bound
// is passed, before the rest costs anything.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include "result.hpp"

namespace tavrin_core::json {

// Real answers and frames stay below ten levels.
inline constexpr std::size_t kServerJsonDepthLimit = 64;

struct JsonLimits {
  std::size_t max_depth = kServerJsonDepthLimit;
  // Values of every kind, containers included.
  std::size_t max_values = std::numeric_limits<std::size_t>::max();
};

// The one value of `text` (white space around it allowed), or the reader's
// description of why it was refused.
Result<nlohmann::json, std::string> parse_limited(std::string_view text, JsonLimits limits);

}  // namespace tavrin_core::json
