/*
 * Hands out named spdlog loggers that write to stderr and keeps them on one shared level. That
 * level starts at Off; get gives a new logger the level stored at that moment, and set_level
 * updates the loggers that already exist.
 */
#include "log.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <mutex>
#include <string>

namespace tavrin_core::log {
namespace {

std::atomic<Level> current_level{Level::Off};
std::mutex creation_mutex;

spdlog::level::level_enum to_spdlog(Level level) {
  switch (level) {
    case Level::Trace: return spdlog::level::trace;
    case Level::Debug: return spdlog::level::debug;
    case Level::Info: return spdlog::level::info;
    case Level::Warn: return spdlog::level::warn;
    case Level::Error: return spdlog::level::err;
    case Level::Off: return spdlog::level::off;
  }
  return spdlog::level::off;
}

}  // namespace

std::shared_ptr<spdlog::logger> get(std::string_view name) {
  const std::string key(name);
  // spdlog's registry is thread-safe, but get-or-create is two steps.
  const std::lock_guard lock(creation_mutex);
  if (auto existing = spdlog::get(key)) return existing;
  auto logger = spdlog::stderr_color_mt(key);
  logger->set_level(to_spdlog(current_level.load()));
  return logger;
}

void set_level(Level level) {
  // Shares the mutex with get: otherwise get could load Off, this could store and apply Info, and
  // get would then set the new logger back to Off.
  const std::lock_guard lock(creation_mutex);
  current_level.store(level);
  spdlog::apply_all([level](const std::shared_ptr<spdlog::logger>& logger) {
    // The registry may also hold loggers of the embedding program; the prefix test leaves those
    // alone.
    if (logger->name().starts_with("tavrin_core")) logger->set_level(to_spdlog(level));
  });
}

Level level() { return current_level.load(); }

}  // namespace tavrin_core::log
