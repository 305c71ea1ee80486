/*
 * Supplies two texts for each kind of internal error: a sentence for people through what, and a
 * short fixed name through caseName, which describeCurrentFailure reports to the core. A new kind
 * needs an entry in both switches.
 */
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
    // Points into this error object, so the text is valid only as long as the object lives; the
    // other texts are literals.
    case korePanic: return message_.c_str();
  }
  // Reached only when kind_ matches no case.
  return "";
}

const char* XbindInternalError::caseName() const noexcept {
  switch (kind_) {
    case bufferOverflow: return "bufferOverflow";
    case incompleteData: return "incompleteData";
    case unexpectedOptionalTag: return "unexpectedOptionalTag";
    case unexpectedEnumCase: return "unexpectedEnumCase";
    case unexpectedNullPointer: return "unexpectedNullPointer";
    case unexpectedKoreCallStatusCode: return "unexpectedKoreCallStatusCode";
    case unexpectedKoreCallError: return "unexpectedKoreCallError";
    case unexpectedStaleHandle: return "unexpectedStaleHandle";
    // Gives just the name; the panic's own message is available through what.
    case korePanic: return "korePanic";
  }
  return "";
}

}  // namespace tavrin_app::binding
