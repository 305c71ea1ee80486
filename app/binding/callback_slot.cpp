/*
 * Turns an exception that must not leave a callback into a status code with a text, and hands back
 * the argument buffers that still hold data.
 */
#include "binding/callback_slot.hpp"

#include <exception>
#include <span>

namespace tavrin_app::binding {

const char* describeCurrentFailure() noexcept {
  try {
    // A bare throw with no exception in flight calls std::terminate, hence the handler-only rule.
    throw;
  } catch (const XbindInternalError& error) {
    return error.caseName();
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "Unknown panic!";
  }
}

void reportCallbackFailure(KoreCallStatus* status, std::string_view text) noexcept {
  status->code = XBIND_CALL_PANIC;
  // Set before the copy, so the status already holds an empty buffer if the copy throws.
  status->error_buf = KoreBuffer{0, 0, nullptr};
  try {
    status->error_buf =
        KoreBufferFrom(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  } catch (...) {
    // Code 2 still reaches the core, with an empty text.
  }
}

void releaseUnlifted(std::initializer_list<KoreBuffer*> buffers) noexcept {
  for (KoreBuffer* buffer : buffers) {
    if (buffer->data == nullptr) continue;
    try {
      KoreBufferDeallocate(*buffer);
    } catch (...) {
    }
    *buffer = KoreBuffer{0, 0, nullptr};
  }
}

}  // namespace tavrin_app::binding
