#pragma once
// What every entry of the listener table does around its listener call: the
// core's connection thread called it through a C frame, so nothing may leave
// it as an exception. A failure goes back as status code 2 with its text, and
// every argument buffer not yet lifted is given back to the core.
#include <initializer_list>
#include <string_view>

#include "binding/kore_buffer.hpp"
#include "binding/xbind_internal_error.hpp"

namespace tavrin_app::binding {

// The text a failure reports to the core: the case name of the binding's own
// errors ("unexpectedStaleHandle", "bufferOverflow"), the text of any other
// standard exception, and "Unknown panic!" for anything else that was thrown.
// Only inside a handler; the text lives as long as the exception being handled.
const char* describeCurrentFailure() noexcept;

// Sets code 2 and an error buffer with the text (an empty one when even that
// cannot be made).
void reportCallbackFailure(KoreCallStatus* status, std::string_view text) noexcept;

// Releases every buffer whose data is still there (lifting takes it out).
void releaseUnlifted(std::initializer_list<KoreBuffer*> buffers) noexcept;

template <class Work>
void runCallbackSlot(KoreCallStatus* status, std::initializer_list<KoreBuffer*> buffers,
                     Work&& work) noexcept {
  try {
    work();
    return;
  } catch (...) {
    reportCallbackFailure(status, describeCurrentFailure());
  }
  releaseUnlifted(buffers);
}

}  // namespace tavrin_app::binding
