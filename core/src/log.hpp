#pragma once
// Named loggers of the core, off until the embedding program sets a level.
//
// RULE: nothing logs tokens, passwords, keys, pickles, one-time codes or message
// text. Log operation names, ids, statuses and sizes only. Server error texts go
// to the diagnostics log (diag), never here.
#include <memory>
#include <string_view>

namespace spdlog {
class logger;
}

namespace tavrin_core::log {

enum class Level { Trace, Debug, Info, Warn, Error, Off };

// The logger of one area, created on first use with the current level. Names
// follow the module path, e.g. "tavrin_core::ffi".
std::shared_ptr<spdlog::logger> get(std::string_view name);

// Applies to every logger of the core, existing and future.
void set_level(Level level);
Level level();

}  // namespace tavrin_core::log
