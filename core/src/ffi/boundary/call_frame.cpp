/*
 * Holds the call frame's non-template parts: the debug record, the in-place lift of a byte string
 * and the reporting of internal failures.
 */
#include "ffi/boundary/call_frame.hpp"

#include <spdlog/spdlog.h>

#include "log.hpp"

namespace tavrin_core::ffi {
namespace {

constexpr std::string_view kTarget = "tavrin_core::ffi";

}  // namespace

void debug_record(std::string_view operation) {
  if (log::level() > log::Level::Debug) return;
  log::get(kTarget)->debug("{}", operation);
}

// The view points into the buffer's own memory, so it must not be used after that buffer is
// released.
std::span<const std::uint8_t> lift_bytes_view(const TakenBuffer& buffer,
                                              std::string_view argument) {
  Reader in(buffer.bytes());
  const auto bytes = in.read_bytes_view();
  in.expect_end();
  if (in.failed()) throw LiftFailure(argument, in.reason());
  return bytes;
}

void report_internal_failure(KoreCallStatus* status, std::string_view text, bool log) {
  // Set before anything that can throw, so the code survives a failed log call or allocation.
  status->code = XBIND_CALL_PANIC;
  try {
    if (log && log::level() <= log::Level::Error)
      log::get(kTarget)->error("caught internal failure: {}", text);
    status->error_buf = buffer_copy_of(text);
  } catch (...) {
    // Without memory for the text the status still says code 2.
    status->error_buf = empty_buffer();
  }
}

}  // namespace tavrin_core::ffi
