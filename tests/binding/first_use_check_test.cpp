// The first-use check: order of the comparisons, what a mismatch leaves
// undone, the fatal texts (in a child process) and one run under concurrency.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "binding/first_use_check.hpp"

namespace first_use_check_test {
namespace {

using namespace tavrin_app::binding;

// A fake core whose marks the tests set; it counts what the check asks.
struct FakeCore {
  // The marks are static because the check receives plain functions without arguments, so what the
  // tests set has to live outside any object. It therefore carries over from one test to the next
  // in the same process.
  static inline std::uint32_t version = kContractVersion;
  // Atomic because the concurrency test may reach the counters from several threads.
  static inline std::atomic<int> checksum_calls{0};
  static inline std::atomic<int> registrations{0};
  static inline int differing = -1;  // index of the checksum that differs

  static std::uint32_t contract() { return version; }
  template <int Index>
  static std::uint16_t checksum() {
    // Counted before the value is chosen, so the differing checksum is included in the total.
    ++checksum_calls;
    // The differing value 1 can never be an expected one, since those start at 100. Index 166, for
    // instance, normally answers 266.
    return Index == differing ? 1 : 100 + Index;
  }
  static void registerTable() { ++registrations; }

  // Must run before each check, or the counts and marks of the preceding one would still stand. An
  // index of -1 matches no checksum, so all agree.
  static void reset(std::uint32_t contract_version, int differing_index) {
    version = contract_version;
    differing = differing_index;
    checksum_calls = 0;
    registrations = 0;
  }
};

template <int... Index>
std::vector<ExpectedChecksum> expected(std::integer_sequence<int, Index...>) {
  // The pack expands to one entry per index, each with its own instantiation of checksum: entry 3
  // reads checksum<3> and expects 103.
  return {ExpectedChecksum{"entry", &FakeCore::checksum<Index>,
                           static_cast<std::uint16_t>(100 + Index)}...};
}

const std::vector<ExpectedChecksum>& table() {
  // Built on the first call and kept until the process ends, so the returned reference stays valid
  // however long a check uses it.
  static const auto entries = expected(std::make_integer_sequence<int, 167>{});
  return entries;
}

CoreMarks fakeMarks() { return CoreMarks{&FakeCore::contract, table(), &FakeCore::registerTable}; }

TEST(FirstUseCheck, AllMarksAgreeThenTheTableIsRegistered) {
  FakeCore::reset(kContractVersion, -1);
  EXPECT_EQ(runFirstUseCheck(fakeMarks()), InitializationResult::passed);
  EXPECT_EQ(FakeCore::checksum_calls, 167);
  EXPECT_EQ(FakeCore::registrations, 1);
}

TEST(FirstUseCheck, ContractMismatchCallsNoChecksum) {
  // Neither value may equal kContractVersion, or the check would go on to the checksums and this
  // test would fail.
  for (const std::uint32_t version : {25u, 27u}) {
    FakeCore::reset(version, -1);
    EXPECT_EQ(runFirstUseCheck(fakeMarks()), InitializationResult::contractMismatch);
    EXPECT_EQ(FakeCore::checksum_calls, 0);
    EXPECT_EQ(FakeCore::registrations, 0);
  }
}

TEST(FirstUseCheck, StopsAtTheFirstDifferingChecksum) {
  // With the first entry differing, a single call proves that the other 166 are not read.
  FakeCore::reset(kContractVersion, 0);
  EXPECT_EQ(runFirstUseCheck(fakeMarks()), InitializationResult::checksumMismatch);
  EXPECT_EQ(FakeCore::checksum_calls, 1);

  // With the last entry differing, all 167 are read, yet the table must still not be registered.
  FakeCore::reset(kContractVersion, 166);
  EXPECT_EQ(runFirstUseCheck(fakeMarks()), InitializationResult::checksumMismatch);
  EXPECT_EQ(FakeCore::checksum_calls, 167);
  EXPECT_EQ(FakeCore::registrations, 0);
}

TEST(FirstUseCheck, ConcurrentFirstCallsRunItOnce) {
  FakeCore::reset(kContractVersion, -1);
  FirstUseCheck check(fakeMarks());
  // The threads spin on this flag until all ten have been started, which makes their first calls
  // likely to overlap.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  std::atomic<int> passed{0};
  for (int i = 0; i < 10; ++i)
    threads.emplace_back([&] {
      while (!go) std::this_thread::yield();
      // Each thread asks for the outcome itself. One shared run leaves 167 checksum calls, while
      // ten separate runs would leave 1670.
      if (check.outcome() == InitializationResult::passed) ++passed;
    });
  go = true;
  // Joining first makes the counts below final.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(passed, 10);
  EXPECT_EQ(FakeCore::checksum_calls, 167);
  EXPECT_EQ(FakeCore::registrations, 1);
}

TEST(FirstUseCheck, TheBuiltTableHoldsAllChecksumsInOrderAndEachReadsItsExpectedValue) {
  const CoreMarks marks = builtCoreMarks();
  // A fatal assertion, because the fixed indices below would read past the end of a shorter table.
  ASSERT_EQ(marks.checksums.size(), 169u);
  EXPECT_STREQ(marks.checksums.front().entry, "xbind_tavrin_core_checksum_func_attachment_kind");
  EXPECT_EQ(marks.checksums.front().expected, 14406);
  // The indices pin where groups of entries begin: client methods at 34, socket methods 107 later
  // at 141, constructors three later at 144. An entry inserted or moved before them shifts these
  // names.
  EXPECT_STREQ(marks.checksums[34].entry, "xbind_tavrin_core_checksum_method_fficlient_activity");
  EXPECT_STREQ(marks.checksums[141].entry,
               "xbind_tavrin_core_checksum_method_ffiwebsocket_last_seq");
  EXPECT_STREQ(marks.checksums[144].entry, "xbind_tavrin_core_checksum_constructor_fficlient_new");
  EXPECT_STREQ(marks.checksums[148].entry,
               "xbind_tavrin_core_checksum_method_ffiwslistener_on_connected");
  EXPECT_STREQ(marks.checksums.back().entry,
               "xbind_tavrin_core_checksum_method_ffiwslistener_on_admin_transferred");
  // Calls the real core's checksum functions, so a table that no longer fits the linked core fails
  // here with the name of the entry.
  for (const auto& checksum : marks.checksums)
    EXPECT_EQ(checksum.read(), checksum.expected) << checksum.entry;
}

TEST(FirstUseCheckDeath, MismatchesStopTheProcessWithTheirTexts) {
  // EXPECT_DEATH runs its statement in a child process and matches the text against what that
  // writes to stderr, so the test process itself goes on.
  EXPECT_DEATH(
      stopForMismatch(InitializationResult::contractMismatch),
      "Fatal error: XBind contract version mismatch: try cleaning and rebuilding your project");
  // This one goes through a real check whose last checksum differs, so the outcome and the fatal
  // text are tested together. The reset happens in the child and leaves the parent's marks alone.
  EXPECT_DEATH(
      {
        FakeCore::reset(kContractVersion, 166);
        FirstUseCheck check(fakeMarks());
        stopForMismatch(check.outcome());
      },
      "Fatal error: XBind API checksum mismatch: try cleaning and rebuilding your project");
}

}  // namespace
}  // namespace first_use_check_test
