/*
 * Interprets the status the core leaves after a call and builds the buffer copy and release on
 * that same procedure. Typed errors go to the caller's lifter, while other failures become
 * internal errors or stop the process. The error buffer is owned by this side once the call
 * returns.
 */
#include "binding/make_kore_call.hpp"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "binding/kore_buffer.hpp"
#include "xbind/app_entries.hpp"

namespace tavrin_app::binding {

void fatalError(std::string_view message) {
  std::fprintf(stderr, "Fatal error: %.*s\n", static_cast<int>(message.size()), message.data());
  // abort need not flush streams, so the report is pushed out first.
  std::fflush(stderr);
  std::abort();
}

void checkCallStatus(KoreCallStatus& status, ErrorLifter throwError) {
  // Read unsigned, so a negative code is just another unknown code.
  switch (static_cast<std::uint8_t>(status.code)) {
    case XBIND_CALL_SUCCESS: return;
    case XBIND_CALL_ERROR:
      // The lifter takes over the buffer and is expected to throw; the two lines below serve calls
      // that declare no error type.
      if (throwError != nullptr) throwError(status.error_buf);
      KoreBufferDeallocate(status.error_buf);
      throw XbindInternalError(XbindInternalError::unexpectedKoreCallError);
    case XBIND_CALL_PANIC: {
      const KoreBuffer buffer = status.error_buf;
      // Copied out before the release below, after which the bytes may no longer be read.
      std::string message =
          buffer.len == 0 || buffer.data == nullptr
              ? std::string("Kore panic")
              : std::string(reinterpret_cast<const char*>(buffer.data), buffer.len);
      KoreBufferDeallocate(buffer);
      throw XbindInternalError::panic(std::move(message));
    }
    case 3: fatalError("Cancellation not supported yet");
    default: throw XbindInternalError(XbindInternalError::unexpectedKoreCallStatusCode);
  }
}

KoreBuffer KoreBufferFrom(std::span<const std::uint8_t> bytes) {
  // The length field is a signed 32-bit number, so a larger size would be changed by the cast.
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    fatalError("value too long for the call boundary");
  const ForeignBytes foreign{static_cast<std::int32_t>(bytes.size()), bytes.data()};
  // No lifter is passed, so a reported error becomes an internal error, which forceCall turns into
  // a stop.
  return forceCall([&] {
    return makeKoreCall<KoreBuffer>(
        [&](KoreCallStatus* status) {
          return coreEntries().ffi_tavrin_core_korebuffer_from_bytes(foreign, status);
        },
        nullptr);
  });
}

void KoreBufferDeallocate(KoreBuffer buffer) {
  forceCall([&] {
    makeKoreCall<void>(
        [&](KoreCallStatus* status) {
          coreEntries().ffi_tavrin_core_korebuffer_free(buffer, status);
        },
        nullptr);
  });
}

}  // namespace tavrin_app::binding
