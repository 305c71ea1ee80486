// The exported entries of the real libtavrin_core.so, called the way the
// binding calls them: status protocol, lifting, typed errors, handles, buffers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "binding_test_support.hpp"
#include "core/allocation_probe.hpp"

namespace call_frame_test {
namespace {

using tavrin_test::Bytes;
using tavrin_test::core_buffer;
using tavrin_test::fresh_status;
using tavrin_test::take_bytes;
using tavrin_test::take_text;

// The argument is a byte string with its four-byte count, the result a bare text. The bytes 0A 0B
// are the bits 000010 100000 1011; padded with two zero bits they give the indices 2, 32 and 44,
// which are C, g and s. No padding sign follows.
TEST(CallFrame, SuccessLeavesTheStatusAsTheCallerSetIt) {
  KoreCallStatus status = fresh_status();
  const KoreBuffer text = xbind_tavrin_core_fn_func_crypto_base64url_encode(
      core_buffer(Bytes{0, 0, 0, 2, 0x0A, 0x0B}), &status);
  EXPECT_EQ(status.code, 0);
  // The error buffer keeps the null pointer from fresh_status, so after a success there is nothing
  // in it to release.
  EXPECT_EQ(status.error_buf.data, nullptr);
  EXPECT_EQ(status.error_buf.len, 0u);
  EXPECT_EQ(take_text(text), "Cgs");
}

// The decoder refuses the padding signs in QQ==. Code 1 means that error_buf holds an encoded
// error value, unlike code 2, where it holds plain text.
TEST(CallFrame, TypedErrorCarriesTheEncodedCaseAndAZeroResult) {
  KoreCallStatus status = fresh_status();
  const KoreBuffer result =
      xbind_tavrin_core_fn_func_crypto_base64url_decode(core_buffer("QQ=="), &status);
  EXPECT_EQ(status.code, 1);
  // The zero result owns no memory, so only the error buffer has to be released.
  EXPECT_EQ(result.data, nullptr);
  EXPECT_EQ(result.len, 0u);
  // FfiCryptoError case 3, InvalidPayload, without fields.
  EXPECT_EQ(take_bytes(status.error_buf), (Bytes{0, 0, 0, 3}));
}

// Even an empty byte string is returned as four zero bytes, never as a buffer of length 0. For QQ
// both letters have index 16, so the bits 010000 010000 give 0x41 and four spare zero bits.
TEST(CallFrame, TopLevelBytesResultKeepsItsLengthPrefix) {
  KoreCallStatus status = fresh_status();
  EXPECT_EQ(take_bytes(xbind_tavrin_core_fn_func_crypto_base64url_decode(core_buffer(""), &status)),
            (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(
      take_bytes(xbind_tavrin_core_fn_func_crypto_base64url_decode(core_buffer("QQ"), &status)),
      (Bytes{0, 0, 0, 1, 0x41}));
  EXPECT_EQ(status.code, 0);
}

// A failure inside the entry that is not a refused argument: code 2, its own
// text, the zero result, and the handle reference given with the call is spent.
TEST(CallFrame, InternalFailureOfAMethodIsCodeTwoWithItsText) {
  KoreCallStatus status = fresh_status();
  void* client =
      xbind_tavrin_core_fn_constructor_fficlient_new(core_buffer("https://a.example"), &status);
  ASSERT_EQ(status.code, 0);
  // The buffer claims capacity 1 and length 2. A real address gets it past a null check, so the
  // length check is what refuses it.
  std::uint8_t placeholder = 0;
  const KoreBuffer result = xbind_tavrin_core_fn_method_fficlient_cloud_mkdir(
      client, KoreBuffer{1, 2, &placeholder}, core_buffer(Bytes{0}), &status);
  EXPECT_EQ(status.code, 2);
  EXPECT_EQ(result.data, nullptr);
  // The call consumed the constructor's reference: the object is gone.
  EXPECT_EQ(take_text(status.error_buf), "KoreBuffer length exceeds its capacity");
}

// One argument that cannot be read, with the exact text the core must report for it.
struct FailedLift {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  const char* label;
  Bytes argument;
  const char* text;
};

class CallFrameFailedLift : public testing::TestWithParam<FailedLift> {};

// audio_reduce_peaks(samples: list of float32, target: uint32) reads a list.
TEST_P(CallFrameFailedLift, ReportsTheArgumentAndTheReason) {
  KoreCallStatus status = fresh_status();
  const KoreBuffer result =
      xbind_tavrin_core_fn_func_audio_reduce_peaks(core_buffer(GetParam().argument), 64, &status);
  // An unreadable argument is reported as an internal failure with code 2, not as a typed error
  // with code 1.
  EXPECT_EQ(status.code, 2);
  EXPECT_EQ(result.data, nullptr);
  EXPECT_EQ(take_text(status.error_buf), GetParam().text);
}

// The list starts with a four-byte signed count. Junk has count 0 and two bytes after it; FFFFFFFF
// is -1; short_item promises one float of four bytes but brings two; empty lacks even the count,
// so 0 of 4 bytes remain.
INSTANTIATE_TEST_SUITE_P(
    Table, CallFrameFailedLift,
    testing::Values(
        FailedLift{
            "junk",
            {0, 0, 0, 0, 0xAA, 0xBB},
            "Failed to convert arg 'samples': junk data left in buffer after lifting (count: 2)"},
        FailedLift{
            "negative_count",
            {0xFF, 0xFF, 0xFF, 0xFF},
            "Failed to convert arg 'samples': out of range integral type conversion attempted"},
        FailedLift{"short_item",
                   {0, 0, 0, 1, 0x3F, 0xC0},
                   "Failed to convert arg 'samples': not enough bytes remaining in buffer (2 < 4)"},
        FailedLift{
            "empty",
            {},
            "Failed to convert arg 'samples': not enough bytes remaining in buffer (0 < 4)"}),
    [](const auto& test) { return std::string(test.param.label); });

TEST(CallFrame, ArgumentsThatLiftReachTheOperation) {
  // A well-formed list of 1.5 and -1.0 lifts and reaches the reduction: one
  // bar per sample at most, the louder one full scale.
  KoreCallStatus status = fresh_status();
  // 3FC00000 is 1.5 and BF800000 is -1.0 as a big-endian float32.
  const Bytes bars = take_bytes(xbind_tavrin_core_fn_func_audio_reduce_peaks(
      core_buffer(Bytes{0, 0, 0, 2, 0x3F, 0xC0, 0, 0, 0xBF, 0x80, 0, 0}), 64, &status));
  EXPECT_EQ(status.code, 0);
  // Only the room for the result's four-byte count is required here; the bar values themselves are
  // not compared.
  ASSERT_GE(bars.size(), 4u);
  EXPECT_EQ(status.error_buf.data, nullptr);
}

// The core accepts just 0 and 1 for a Boolean, while the application's own reader takes any
// non-zero byte as true.
TEST(CallFrame, BoolArgumentOtherThanZeroOrOneFailsTheLift) {
  KoreCallStatus status = fresh_status();
  void* client =
      xbind_tavrin_core_fn_constructor_fficlient_new(core_buffer("https://a.example"), &status);
  ASSERT_EQ(status.code, 0);
  // A method call uses up one reference. Passing a clone keeps the constructor's reference for the
  // free at the end.
  void* reference = xbind_tavrin_core_fn_clone_fficlient(client, &status);
  // The error names the argument muted, so the 2 is what fails; the 7 before it has been accepted.
  xbind_tavrin_core_fn_method_fficlient_conversation_mute(reference, 7, 2, &status);
  EXPECT_EQ(status.code, 2);
  EXPECT_EQ(take_text(status.error_buf),
            "Failed to convert arg 'muted': unexpected byte for Boolean");
  // The call gave its reference back: one free ends the object (LeakSanitizer
  // reports it otherwise).
  status = fresh_status();
  xbind_tavrin_core_fn_free_fficlient(client, &status);
  EXPECT_EQ(status.code, 0);
}

// The same byte 0xFF, which is never valid in UTF-8, passes as a top-level text and fails as a
// text inside a record.
TEST(CallFrame, NestedTextMustBeUtf8ButTopLevelTextIsTakenUnchanged) {
  KoreCallStatus status = fresh_status();
  void* client =
      xbind_tavrin_core_fn_constructor_fficlient_new(core_buffer(Bytes{'h', 0xFF, '/'}), &status);
  void* reference = xbind_tavrin_core_fn_clone_fficlient(client, &status);
  // The trailing slash is cut off, but the invalid byte comes back as it went in.
  EXPECT_EQ(take_bytes(xbind_tavrin_core_fn_method_fficlient_base_url(reference, &status)),
            (Bytes{'h', 0xFF}));
  EXPECT_EQ(status.code, 0);

  // e2e_session_decrypt(session_pickle, pickle_key, message: FfiE2eMessage{uint8, text})
  const Bytes message{1, 0, 0, 0, 1, 0xFF};
  (void)xbind_tavrin_core_fn_func_e2e_session_decrypt(
      core_buffer("p"), core_buffer(Bytes{0, 0, 0, 0}), core_buffer(message), &status);
  // The message is the number 1, then a text of count 1 whose only byte is 0xFF, hence index 0.
  EXPECT_EQ(take_text(status.error_buf),
            "Failed to convert arg 'message': invalid utf-8 sequence of 1 bytes from index 0");
  // take_text has released the error buffer, but the status still holds its old address. It is
  // reset so that the next call starts without a stale pointer.
  status = fresh_status();
  xbind_tavrin_core_fn_free_fficlient(client, &status);
}

TEST(CallFrame, FirstFailingArgumentStopsTheLiftAndEveryBufferIsReleased) {
  KoreCallStatus status = fresh_status();
  // pickle_key (bytes) fails; the message buffer after it is released unread.
  (void)xbind_tavrin_core_fn_func_e2e_session_decrypt(
      core_buffer("p"), core_buffer(Bytes{0, 0, 0, 5, 1, 2}), core_buffer(Bytes{9, 9}), &status);
  // The count promises five bytes and two follow. The bytes are read one at a time, so the third
  // read finds 0 where it needs 1. The message 9 9 gets no error of its own.
  EXPECT_EQ(take_text(status.error_buf),
            "Failed to convert arg 'pickle_key': not enough bytes remaining in buffer (0 < 1)");
}

// All references share one address, so only their number tells whether the object lives. The
// constructor gives one and the loop adds eight; each must be spent exactly once, by a free or by
// a method call.
TEST(CallFrame, CloneReturnsTheSameHandleAndTheLastFreeDestroys) {
  KoreCallStatus status = fresh_status();
  void* client = xbind_tavrin_core_fn_constructor_fficlient_with_token(
      core_buffer("https://b.example//"), core_buffer(""), &status);
  ASSERT_NE(client, nullptr);
  std::vector<void*> references;
  for (int i = 0; i < 8; ++i)
    references.push_back(xbind_tavrin_core_fn_clone_fficlient(client, &status));
  for (void* reference : references) EXPECT_EQ(reference, client);
  std::vector<std::thread> threads;
  // Each thread adds a reference for its method call, which spends it, and then frees the one it
  // was given. The object's count is thus changed from eight threads at once.
  for (void* reference : references)
    threads.emplace_back([reference] {
      // The status is written by the call, so every thread needs its own.
      KoreCallStatus own = fresh_status();
      void* call = xbind_tavrin_core_fn_clone_fficlient(reference, &own);
      // Both trailing slashes of the address given to the constructor are gone.
      EXPECT_EQ(take_text(xbind_tavrin_core_fn_method_fficlient_base_url(call, &own)),
                "https://b.example");
      xbind_tavrin_core_fn_free_fficlient(reference, &own);
      EXPECT_EQ(own.code, 0);
    });
  // Joining first makes sure the threads have given back their eight references; after that only
  // the constructor's is left.
  for (auto& thread : threads) thread.join();
  void* last = xbind_tavrin_core_fn_clone_fficlient(client, &status);
  // with_token keeps an empty token as an empty text: optional text, present.
  EXPECT_EQ(take_bytes(xbind_tavrin_core_fn_method_fficlient_token(last, &status)),
            (Bytes{1, 0, 0, 0, 0}));
  // The token call has spent the last clone, so this free gives up the final reference.
  xbind_tavrin_core_fn_free_fficlient(client, &status);
  EXPECT_EQ(status.code, 0);
}

// The constructor's reference goes straight into the method call. A free afterwards would use a
// handle whose object is already gone.
TEST(CallFrame, MethodCalledWithTheOnlyReferenceDestroysTheObjectWhenItReturns) {
  KoreCallStatus status = fresh_status();
  void* socket = xbind_tavrin_core_fn_constructor_ffiwebsocket_new_fortsetzend(
      core_buffer("wss://c.example/ws"), core_buffer("t"), -5, &status);
  // The negative start is raised to 0; no free follows, yet nothing leaks.
  EXPECT_EQ(xbind_tavrin_core_fn_method_ffiwebsocket_last_seq(socket, &status), 0);
  EXPECT_EQ(status.code, 0);
}

// A null handle comes back as a status with the text of the failed assertion, and the process goes
// on.
TEST(CallFrame, FreeWithANullHandleIsAnInternalFailure) {
  KoreCallStatus status = fresh_status();
  xbind_tavrin_core_fn_free_fficlient(nullptr, &status);
  EXPECT_EQ(status.code, 2);
  EXPECT_EQ(take_text(status.error_buf), "assertion failed: !ptr.is_null()");
}

// The fields are capacity, length and address, in this order. A null address is accepted only with
// capacity 0, and a length above the capacity is refused.
TEST(CallFrame, BufferFreeAcceptsTheEmptyBufferAndRefusesInconsistentOnes) {
  KoreCallStatus status = fresh_status();
  ffi_tavrin_core_korebuffer_free(KoreBuffer{0, 0, nullptr}, &status);
  EXPECT_EQ(status.code, 0);

  ffi_tavrin_core_korebuffer_free(KoreBuffer{4, 0, nullptr}, &status);
  EXPECT_EQ(status.code, 2);
  EXPECT_EQ(take_text(status.error_buf), "null KoreBuffer had non-zero capacity");

  // A byte on the stack gives a non-null address. The buffer has to be refused before anything is
  // freed, as this memory never came from the core's allocator.
  std::uint8_t placeholder = 0;
  status = fresh_status();
  ffi_tavrin_core_korebuffer_free(KoreBuffer{1, 2, &placeholder}, &status);
  EXPECT_EQ(status.code, 2);
  EXPECT_EQ(take_text(status.error_buf), "KoreBuffer length exceeds its capacity");
}

TEST(CallFrame, BufferFromBytesEdgeCases) {
  const std::uint8_t byte = 7;
  KoreCallStatus status = fresh_status();
  // With length 0 the result is empty although the address is not null. It has capacity 0, so it
  // is not freed here.
  const KoreBuffer empty = ffi_tavrin_core_korebuffer_from_bytes(ForeignBytes{0, &byte}, &status);
  EXPECT_EQ(empty.capacity, 0u);
  EXPECT_EQ(empty.len, 0u);
  EXPECT_EQ(status.code, 0);

  (void)ffi_tavrin_core_korebuffer_from_bytes(ForeignBytes{-1, &byte}, &status);
  EXPECT_EQ(status.code, 2);
  EXPECT_EQ(take_text(status.error_buf), "bytes length negative or overflowed");

  // The previous error text has been released by take_text, so the status is reset before each
  // further call.
  status = fresh_status();
  (void)ffi_tavrin_core_korebuffer_from_bytes(ForeignBytes{3, nullptr}, &status);
  EXPECT_EQ(status.code, 2);
  EXPECT_EQ(take_text(status.error_buf), "null ForeignBytes had non-zero length");

  status = fresh_status();
  const KoreBuffer copy = ffi_tavrin_core_korebuffer_from_bytes(ForeignBytes{1, &byte}, &status);
  // The copy has no spare room: capacity and length are both 1.
  EXPECT_EQ(copy.capacity, 1u);
  EXPECT_EQ(take_bytes(copy), Bytes{7});
}

// The numbers are literals, so a core with another contract version, or another checksum for an
// entry compared with a number, fails here.
TEST(CallFrame, ContractVersionAndChecksumsAreConstants) {
  EXPECT_EQ(ffi_tavrin_core_xbind_contract_version(), 26u);
  EXPECT_EQ(xbind_tavrin_core_checksum_constructor_fficlient_new(), 11631);
  EXPECT_EQ(xbind_tavrin_core_checksum_method_fficlient_send_typing(), 47941);
  EXPECT_EQ(xbind_tavrin_core_checksum_method_ffiwslistener_on_user_profile_updated(), 49328);
  EXPECT_EQ(xbind_tavrin_core_checksum_func_attachment_kind(), 14406);
  EXPECT_EQ(xbind_tavrin_core_checksum_func_core_version(), 18800);
  EXPECT_EQ(xbind_tavrin_core_checksum_method_fficlient_delete_group(), 70);
  EXPECT_EQ(xbind_tavrin_core_checksum_method_fficlient_send_message(), 44678);
  EXPECT_EQ(xbind_tavrin_core_checksum_method_ffiwslistener_on_admin_transferred(), 42767);
  EXPECT_EQ(xbind_tavrin_core_checksum_method_fficlient_users(),
            xbind_tavrin_core_checksum_method_fficlient_users());
}

// A byte string in its encoding: the count, then the bytes.
Bytes byte_string(const Bytes& bytes) {
  // The count is four bytes with the highest first. For the 4 MiB string used below it is
  // 0x00400000, so the bytes are 00 40 00 00.
  const auto n = static_cast<std::uint32_t>(bytes.size());
  Bytes encoded{static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
  encoded.insert(encoded.end(), bytes.begin(), bytes.end());
  return encoded;
}

// A large argument is held once while its entry runs: each buffer is
// released as soon as it has been read, and a byte string at the top level is
// read in place instead of copied out.
struct HeldArgumentsCase {
  // Names the case in failure messages; it does not choose what is called.
  const char* entry;
  std::vector<Bytes> arguments;  // as the application's buffers carry them
  // A plain function pointer suffices because the lambdas in the table capture nothing.
  void (*call)(std::vector<KoreBuffer>&, KoreCallStatus*);
  std::size_t most_held;  // beyond the arguments themselves
};

// 2 MiB, large enough that one extra copy stands out clearly against the 64 KiB allowed for small
// allocations.
constexpr std::size_t kHalf = 2u << 20;
constexpr std::size_t kSlack = 64u << 10;

TEST(FfiCoreFrame, LargeArgumentsAreHeldOnceWhileTheirEntryRuns) {
  if (!test_support::AllocationProbe::available()) GTEST_SKIP() << "needs AddressSanitizer";
  const Bytes text(kHalf, 'a');
  // Two texts held as copies together would need 4 MiB, above the first limit of 2 MiB plus 64
  // KiB. A copy of the 4 MiB byte string would exceed the second limit of 64 KiB many times over.
  const HeldArgumentsCase cases[] = {
      {"two texts: one copy at a time",
       {text, text},
       [](std::vector<KoreBuffer>& a, KoreCallStatus* status) {
         (void)xbind_tavrin_core_fn_func_server_accepts_video_file(a[0], a[1], status);
       },
       kHalf + kSlack},
      {"a byte string: no copy",
       {byte_string(Bytes(2 * kHalf, 7))},
       [](std::vector<KoreBuffer>& a, KoreCallStatus* status) {
         (void)take_bytes(xbind_tavrin_core_fn_func_e2e_create_account(a[0], status));
       },
       kSlack},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    // The buffers are made before the probe starts, because the limits leave out the arguments
    // themselves.
    std::vector<KoreBuffer> arguments;
    for (const auto& bytes : c.arguments) arguments.push_back(core_buffer(bytes));
    KoreCallStatus status = fresh_status();
    std::size_t peak = 0;
    {
      const test_support::AllocationProbe probe;
      // The entry takes over the buffers, so they are not freed here. The status code is not
      // compared: the test is about memory, whether or not the operation accepts the data.
      c.call(arguments, &status);
      // The peak is read while the probe still exists and before the error buffer is copied out.
      peak = probe.peak_bytes();
    }
    (void)take_bytes(status.error_buf);
    EXPECT_LE(peak, c.most_held);
  }
}

}  // namespace
}  // namespace call_frame_test
