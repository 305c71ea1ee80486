#pragma once
// Before the first call into the core: the contract version and every
// checksum must match what the binding was generated with; then the listener
// table is registered. Runs once per process.
#include <cstdint>
#include <mutex>
#include <span>

namespace tavrin_app::binding {

inline constexpr std::uint32_t kContractVersion = 26;

struct ExpectedChecksum {
  const char* entry;
  std::uint16_t (*read)();
  std::uint16_t expected;
};

// What the check asks of a core library.
struct CoreMarks {
  std::uint32_t (*contractVersion)();
  std::span<const ExpectedChecksum> checksums;
  void (*registerListenerTable)();
};

enum class InitializationResult { passed, contractMismatch, checksumMismatch };

// The check itself: stops at the first difference; registers only when all agree.
InitializationResult runFirstUseCheck(const CoreMarks& marks);

// Stops the process with the message of a failed outcome.
[[noreturn]] void stopForMismatch(InitializationResult outcome);

// The marks of the library the binding was built with (generated).
CoreMarks builtCoreMarks();

// Runs the check once, however many threads ask at the same time; all of
// them get the one outcome.
class FirstUseCheck {
 public:
  explicit FirstUseCheck(CoreMarks marks) : marks_(marks) {}
  InitializationResult outcome();

 private:
  CoreMarks marks_;
  std::once_flag once_;
  InitializationResult outcome_ = InitializationResult::passed;
};

// The first step of every call into the core.
void ensureFirstUseCheck();

}  // namespace tavrin_app::binding
