#pragma once
// The one procedure by which the binding calls the core: first-use check,
// a zeroed status, the call step, then the status turned into the raw
// result, a thrown error or a fatal stop.
#include <type_traits>

#include "binding/fatal_error.hpp"
#include "binding/first_use_check.hpp"
#include "binding/xbind_internal_error.hpp"
#include "xbind_abi.h"

namespace tavrin_app::binding {

// Lifts the typed error from an error buffer and throws it.
using ErrorLifter = void (*)(KoreBuffer);

// Evaluates the status after the entry returned (throws or stops unless code 0).
void checkCallStatus(KoreCallStatus& status, ErrorLifter throwError);

template <class Raw, class Step>
Raw makeKoreCall(Step&& step, ErrorLifter throwError) {
  ensureFirstUseCheck();
  KoreCallStatus status{XBIND_CALL_SUCCESS, KoreBuffer{0, 0, nullptr}};
  if constexpr (std::is_void_v<Raw>) {
    step(&status);
    checkCallStatus(status, throwError);
  } else {
    Raw raw = step(&status);
    checkCallStatus(status, throwError);
    return raw;
  }
}

}  // namespace tavrin_app::binding
