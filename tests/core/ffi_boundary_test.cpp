// The core's side of the call boundary: the argument readers' failure texts,
// the writer's bytes, and handle reference counting.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ffi/boundary/call_frame.hpp"
#include "ffi/boundary/shared_object.hpp"
#include "xbind/core_codec.hpp"
#include "xbind/core_listener.hpp"
#include "xbind/tavrin_core_entries.h"

namespace ffi_boundary_test {
namespace {

using namespace tavrin_core::ffi;
using Bytes = std::vector<std::uint8_t>;

// Checks the byte format, the call frame and the listener table at the core's boundary. Small
// helpers send bytes through read_whole or take them from write_whole, so the tests compare plain
// byte vectors and failure texts. Further down, run_entry must turn exceptions into a status, a
// probe object shows which thread destroys it, and a scripted callback feeds statuses back to the
// core. The listener test shares one global outcome with its callback, which must be set before
// each call. Buffers handed out by the core are copied first and then released once.
template <class T>
std::string read_failure(const Bytes& bytes) {
  T value{};
  std::string reason;
  // EXPECT_FALSE notes the failure and goes on, so the caller's comparison of the reason still
  // runs and shows what came back.
  EXPECT_FALSE(read_whole(bytes, value, reason));
  return reason;
}

// Decodes bytes that must be valid and prints the reason if they are not. The value is returned
// even then, so the caller's own comparison is likely to fail as well.
template <class T>
T read_ok(const Bytes& bytes) {
  T value{};
  std::string reason;
  EXPECT_TRUE(read_whole(bytes, value, reason)) << reason;
  return value;
}

// Copies the encoded bytes into a vector before giving the buffer back. The order matters: after
// release_buffer the data pointer must not be read.
template <class T>
Bytes written(const T& value) {
  const KoreBuffer buffer = write_whole(value);
  Bytes bytes(buffer.data, buffer.data + buffer.len);
  release_buffer(buffer);
  return bytes;
}

// Numbers are big-endian, so 42 is seven zero bytes and 0x2A. Texts and lists start with a
// four-byte count, optionals with a one-byte tag (0 absent, 1 present), and enums and error
// variants with a four-byte number that counts from 1.
TEST(FfiCoreEncoding, WrittenBytesPerTypeWord) {
  EXPECT_EQ(written(std::int64_t{42}), (Bytes{0, 0, 0, 0, 0, 0, 0, 0x2A}));
  EXPECT_EQ(written(true), Bytes{1});
  EXPECT_EQ(written(std::string("abc")), (Bytes{0, 0, 0, 3, 'a', 'b', 'c'}));
  EXPECT_EQ(written(std::optional<std::int64_t>(42)), (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0x2A}));
  EXPECT_EQ(written(std::optional<std::string>()), Bytes{0});
  // The count is of elements, not bytes: two 64-bit numbers give count 2 and then 16 bytes, 20 in
  // all.
  EXPECT_EQ(written(std::vector<std::int64_t>{1, 2}),
            (Bytes{0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2}));
  EXPECT_EQ(written(Bytes{0x0A, 0x0B}), (Bytes{0, 0, 0, 2, 0x0A, 0x0B}));
  EXPECT_EQ(written(Bytes{}), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(written(1.0), (Bytes{0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(written(FfiSizeVerdict::tooLarge), (Bytes{0, 0, 0, 3}));
  // Variants nest: 2 for TwoFactor, 1 for Required, one byte for its true flag, then 0 for the
  // absent detail, ten bytes together.
  EXPECT_EQ(written(FfiApiError{
                FfiApiError::TwoFactor{FfiTwoFactorState{FfiTwoFactorState::Required{true}}, {}}}),
            (Bytes{0, 0, 0, 2, 0, 0, 0, 1, 1, 0}));
  EXPECT_EQ(written(FfiApiError{FfiApiError::Server{"x"}}), (Bytes{0, 0, 0, 6, 0, 0, 0, 1, 'x'}));
  EXPECT_EQ(written(FfiE2eError{FfiE2eError::InvalidOtk{}}), (Bytes{0, 0, 0, 5}));
}

TEST(FfiCoreEncoding, ReadsValuesBack) {
  EXPECT_EQ(read_ok<std::optional<std::int64_t>>({1, 0, 0, 0, 0, 0, 0, 0, 0x2A}), 42);
  // 0x3FC00000 is 1.5 as a 32-bit float, so list elements here take four bytes, not eight.
  EXPECT_EQ(read_ok<std::vector<float>>({0, 0, 0, 1, 0x3F, 0xC0, 0, 0}), std::vector<float>{1.5f});
  EXPECT_EQ(read_ok<Bytes>({0, 0, 0, 0}), Bytes{});
  // The message type is a single byte, followed directly by the counted ciphertext.
  const auto message = read_ok<FfiE2eMessage>({1, 0, 0, 0, 2, 'h', 'i'});
  EXPECT_EQ(message.message_type, 1);
  EXPECT_EQ(message.ciphertext, "hi");
}

// One row of bytes and the failure they must cause. The label becomes part of the test's name, so
// it must be unique and may hold just letters, digits and underscores.
struct ReadFailure {
  const char* label;
  Bytes bytes;
  const char* reason;
};

class FfiCoreReadFailure : public testing::TestWithParam<ReadFailure> {};

// Read as optional text where nothing else is said.
TEST_P(FfiCoreReadFailure, FailsWithTheReasonItsRowNames) {
  EXPECT_EQ(read_failure<std::optional<std::string>>(GetParam().bytes), GetParam().reason);
}

// Most rows are tag 1, a four-byte length and the text. The length is signed, so four 0xFF bytes
// are -1 and out of range. For bad UTF-8 the reported size is the part that was still valid: E0 41
// breaks after one byte, E0 A0 41 after two, F0 90 80 41 after three. A surrogate (ED A0) is
// already refused at its second byte, hence 1. A sequence cut off by the end of the text is
// reported as incomplete instead, with the index where it began.
INSTANTIATE_TEST_SUITE_P(
    Table, FfiCoreReadFailure,
    testing::Values(
        ReadFailure{"tag_two", {2}, "unexpected tag byte for Option"},
        ReadFailure{"empty", {}, "not enough bytes remaining in buffer (0 < 1)"},
        ReadFailure{"text_longer_than_left",
                    {1, 0, 0, 0, 10, 'a', 'b', 'c'},
                    "not enough bytes remaining in buffer (3 < 10)"},
        ReadFailure{"negative_length",
                    {1, 0xFF, 0xFF, 0xFF, 0xFF},
                    "out of range integral type conversion attempted"},
        ReadFailure{"junk", {0, 7, 7}, "junk data left in buffer after lifting (count: 2)"},
        ReadFailure{"ff", {1, 0, 0, 0, 1, 0xFF}, "invalid utf-8 sequence of 1 bytes from index 0"},
        ReadFailure{
            "e0_41", {1, 0, 0, 0, 2, 0xE0, 0x41}, "invalid utf-8 sequence of 1 bytes from index 0"},
        ReadFailure{"e0_a0_41",
                    {1, 0, 0, 0, 3, 0xE0, 0xA0, 0x41},
                    "invalid utf-8 sequence of 2 bytes from index 0"},
        ReadFailure{"f0_90_80_41",
                    {1, 0, 0, 0, 4, 0xF0, 0x90, 0x80, 0x41},
                    "invalid utf-8 sequence of 3 bytes from index 0"},
        ReadFailure{"surrogate",
                    {1, 0, 0, 0, 3, 0xED, 0xA0, 0x80},
                    "invalid utf-8 sequence of 1 bytes from index 0"},
        ReadFailure{"overlong",
                    {1, 0, 0, 0, 2, 0xC0, 0x80},
                    "invalid utf-8 sequence of 1 bytes from index 0"},
        ReadFailure{"above_max",
                    {1, 0, 0, 0, 4, 0xF4, 0x90, 0x80, 0x80},
                    "invalid utf-8 sequence of 1 bytes from index 0"},
        ReadFailure{"later_index",
                    {1, 0, 0, 0, 4, 'a', 'b', 0xFF, 'c'},
                    "invalid utf-8 sequence of 1 bytes from index 2"},
        ReadFailure{"lone_e0_at_end",
                    {1, 0, 0, 0, 2, 'a', 0xE0},
                    "incomplete utf-8 byte sequence from index 1"},
        ReadFailure{"cut_after_two",
                    {1, 0, 0, 0, 3, 'a', 0xE2, 0x82},
                    "incomplete utf-8 byte sequence from index 1"}),
    [](const auto& test) { return std::string(test.param.label); });

// Covers readers other than optional text. The largest count, 0x7FFFFFFF, is accepted as a number,
// and the read then fails because the first element finds no bytes, so memory must not be reserved
// from the count alone.
TEST(FfiCoreEncoding, OtherReadFailures) {
  EXPECT_EQ(read_failure<std::optional<std::int64_t>>({1}),
            "not enough bytes remaining in buffer (0 < 8)");
  // Byte lists are read one element at a time: five are announced, two are consumed, and the third
  // finds 0 of 1. Text compares its whole length up front, which is why its row says 3 < 10.
  EXPECT_EQ(read_failure<Bytes>({0, 0, 0, 5, 1, 2}),
            "not enough bytes remaining in buffer (0 < 1)");
  EXPECT_EQ(read_failure<std::vector<std::int64_t>>({0xFF, 0xFF, 0xFF, 0xFF}),
            "out of range integral type conversion attempted");
  EXPECT_EQ(read_failure<std::optional<bool>>({1, 2}), "unexpected byte for Boolean");
  // FfiE2eMessage followed by two bytes.
  EXPECT_EQ(read_failure<FfiE2eMessage>({0, 0, 0, 0, 0, 9, 9}),
            "junk data left in buffer after lifting (count: 2)");
  // A huge announced count fails at the data, not at the allocation.
  EXPECT_EQ(read_failure<std::vector<FfiE2eOtk>>({0x7F, 0xFF, 0xFF, 0xFF}),
            "not enough bytes remaining in buffer (0 < 4)");
}

TEST(FfiCoreEncoding, RecordReadStopsAtTheFirstFailingField) {
  // FfiUploadMedia: waveform, poster, duration, width, height (all optional);
  // the third field's tag is 3.
  EXPECT_EQ(read_failure<FfiUploadMedia>({0, 0, 3}), "unexpected tag byte for Option");
}

TEST(FfiCoreEncoding, LongValuesCannotBeWritten) {
  Writer out;
  // 2^31 is one more than a signed 32-bit length can hold. Calling write_count directly tests the
  // limit without building a value of that size.
  EXPECT_THROW(out.write_count(std::size_t{1} << 31), InternalFailure);
}

// An exception in the body must not leave run_entry. It becomes code 2 with a text, and the return
// value falls back to 0, so a caller has to look at the status before using the result.
TEST(FfiCoreFrame, FailedLiftTextAndTypedErrorStatus) {
  KoreCallStatus status{0, empty_buffer()};
  const auto result = run_entry<std::int64_t>(&status, []() -> std::int64_t {
    (void)lift_bool(2, "muted");
    return 1;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(status.code, 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(status.error_buf.data), status.error_buf.len),
            "Failed to convert arg 'muted': unexpected byte for Boolean");
  // The error buffer belongs to the caller. It is released before status is overwritten below,
  // since its pointer would be lost otherwise.
  release_buffer(status.error_buf);

  status = KoreCallStatus{0, empty_buffer()};
  // An int carries no message, so the frame falls back to a fixed text.
  run_entry<void>(&status, [] { throw 7; });
  EXPECT_EQ(std::string(reinterpret_cast<char*>(status.error_buf.data), status.error_buf.len),
            "Unknown panic!");
  release_buffer(status.error_buf);
}

// Records the thread its destructor runs on. The pointed-to id must outlive the probe.
class Probe : public SharedObject {
 public:
  explicit Probe(std::thread::id* died_on) : died_on_(died_on) {}
  ~Probe() override { *died_on_ = std::this_thread::get_id(); }

 private:
  std::thread::id* died_on_;
};

TEST(FfiCoreFrame, ObjectDiesOnTheThreadThatGivesBackTheLastReference) {
  std::thread::id died_on;
  auto* probe = new Probe(&died_on);  // the handle's first reference
  // The cast to SharedObject comes before void*, because the handle is later turned back into a
  // SharedObject pointer and must hold exactly that address.
  void* handle = static_cast<SharedObject*>(probe);
  static_cast<SharedObject*>(handle)->retain();
  static_cast<SharedObject*>(handle)->release();
  // The count went from 1 to 2 and back to 1, so the probe still lives and died_on keeps its
  // default value, which stands for no thread.
  EXPECT_EQ(died_on, std::thread::id());
  std::thread::id releasing;
  std::thread([&] {
    releasing = std::this_thread::get_id();
    // HandleRef takes over the remaining reference without adding one. It ends with the lambda, so
    // the probe is destroyed on this thread, and join() makes reading both ids afterwards safe
    // from a race.
    const HandleRef<Probe> last(handle);
  }).join();
  EXPECT_EQ(died_on, releasing);
}

// What the core makes of the status a listener table's entry leaves: code 1
// is never the application's to give, code 2 carries the application's text.
struct SlotOutcome {
  std::int8_t code;
  const char* text;     // put into the error buffer
  const char* failure;  // what the core raises, or nullptr
};

// Global because the table holds plain function pointers, which can't capture a test's locals.
SlotOutcome next_outcome;

// Plays the application's callback by leaving the scripted status behind. The error buffer is
// filled just for nonzero codes, with a copy of the text.
void scripted_slot(std::uint64_t, void*, KoreCallStatus* status) {
  status->code = next_outcome.code;
  if (next_outcome.code != 0) status->error_buf = buffer_copy_of(std::string(next_outcome.text));
}
// The test's handle stands for no real object, so there is nothing to free.
void no_free(std::uint64_t) {}

TEST(FfiCoreListener, AFailedCallbackBecomesAnInternalFailureWithItsKindAndText) {
  XbindVtableFfiWsListener table{};
  table.on_connected = &scripted_slot;
  table.free_handle = &no_free;
  register_ffiwslistener_table(&table);
  // With code 1 the text "typed" is dropped in favour of a fixed message. With code 2 the text
  // follows the prefix, and an empty text leaves the prefix with its trailing space.
  const SlotOutcome cases[] = {
      {0, "", nullptr},
      {1, "typed", "Callback interface method returned unexpected error"},
      {2, "unexpectedStaleHandle", "Callback interface failure: unexpectedStaleHandle"},
      {2, "", "Callback interface failure: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    next_outcome = c;
    const FfiWsListener listener(1);
    if (c.failure == nullptr) {
      EXPECT_NO_THROW(listener.on_connected());
      continue;
    }
    try {
      listener.on_connected();
      // Reached when the call returned normally, which for this row is the error.
      ADD_FAILURE() << "no failure raised";
    } catch (const InternalFailure& failure) {
      EXPECT_STREQ(failure.what(), c.failure);
    }
  }
  // The table is a local of this test, so its registration is withdrawn while it still exists.
  register_ffiwslistener_table(nullptr);
}

}  // namespace
}  // namespace ffi_boundary_test
