/*
 * Decides whether the binding may use the loaded core, and keeps that decision in one process-wide
 * object that later calls merely consult.
 */
#include "binding/first_use_check.hpp"

#include "binding/fatal_error.hpp"

namespace tavrin_app::binding {

InitializationResult runFirstUseCheck(const CoreMarks& marks) {
  if (marks.contractVersion() != kContractVersion) return InitializationResult::contractMismatch;
  for (const auto& checksum : marks.checksums)
    if (checksum.read() != checksum.expected) return InitializationResult::checksumMismatch;
  // This and the other marks must not go through makeKoreCall, which would enter the same
  // call_once again from inside it.
  marks.registerListenerTable();
  return InitializationResult::passed;
}

void stopForMismatch(InitializationResult outcome) {
  if (outcome == InitializationResult::contractMismatch)
    fatalError("XBind contract version mismatch: try cleaning and rebuilding your project");
  fatalError("XBind API checksum mismatch: try cleaning and rebuilding your project");
}

InitializationResult FirstUseCheck::outcome() {
  // Other threads wait here until outcome_ is written, so it can be read without a lock.
  std::call_once(once_, [this] { outcome_ = runFirstUseCheck(marks_); });
  return outcome_;
}

void ensureFirstUseCheck() {
  static FirstUseCheck check(builtCoreMarks());
  const InitializationResult outcome = check.outcome();
  if (outcome != InitializationResult::passed) stopForMismatch(outcome);
}

}  // namespace tavrin_app::binding
