#pragma once
// The binding's own error: data that does not match the encoding, a status the
// protocol does not know, or an unexpected failure inside the core.
#include <exception>
#include <string>

namespace tavrin_app::binding {

class XbindInternalError : public std::exception {
 public:
  enum Kind {
    bufferOverflow,
    incompleteData,
    unexpectedOptionalTag,
    unexpectedEnumCase,
    unexpectedNullPointer,
    unexpectedKoreCallStatusCode,
    unexpectedKoreCallError,
    unexpectedStaleHandle,
    korePanic,
  };

  explicit XbindInternalError(Kind kind) : kind_(kind) {}
  static XbindInternalError panic(std::string message) {
    XbindInternalError error(korePanic);
    error.message_ = std::move(message);
    return error;
  }

  Kind kind() const { return kind_; }
  // The fixed description of the case (the message itself for korePanic).
  const char* what() const noexcept override;
  // The case's own name, as a failed callback reports it: "unexpectedStaleHandle".
  const char* caseName() const noexcept;

 private:
  Kind kind_;
  std::string message_;
};

}  // namespace tavrin_app::binding
