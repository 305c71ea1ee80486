#include "binding/xbind_internal_error.hpp"

namespace tavrin_app::binding {

const char* XbindInternalError::what() const noexcept {
  switch (kind_) {
    case bufferOverflow: return "Reading the requested value would read past the end of the buffer";
    case incompleteData: return "The buffer still has data after lifting its containing value";
    case unexpectedOptionalTag: return "Unexpected optional tag; should be 0 or 1";
    case unexpectedEnumCase: return "Raw enum value doesn't match any cases";
    case unexpectedNullPointer: return "Raw pointer value was null";
    case unexpectedKoreCallStatusCode: return "Unexpected KoreCallStatus code";
    case unexpectedKoreCallError: return "CALL_ERROR but no errorClass specified";
    case unexpectedStaleHandle: return "The object in the handle map has been dropped already";
    case korePanic: return message_.c_str();
  }
  return "";
}

}  // namespace tavrin_app::binding
