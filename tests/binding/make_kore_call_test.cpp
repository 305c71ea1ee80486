// The call protocol of the binding: every status the core may (or must never)
// report, driven through makeKoreCall's call step, and the proxies end to end.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "binding/make_kore_call.hpp"
#include "binding_test_support.hpp"
#include "xbind/app_converters.hpp"
#include "xbind/app_proxies.hpp"

namespace make_kore_call_test {
namespace {

using namespace tavrin_app::binding;
using tavrin_test::Bytes;
using tavrin_test::core_buffer;

// A call step that answers like a core entry would, without one.
auto answering(std::int8_t code, KoreBuffer error) {
  // Captured by value, so the step stays usable after this function returns. The copy of the
  // buffer still points to the same memory, so a step holding a core buffer may be run only once.
  return [code, error](KoreCallStatus* status) {
    status->code = code;
    status->error_buf = error;
  };
}

// Runs the call and returns the kind of the internal error it throws. An exception of another type
// is not caught here and fails the test by itself.
XbindInternalError::Kind internalErrorOf(auto call) {
  try {
    call();
  } catch (const XbindInternalError& error) {
    return error.kind();
  }
  // Without an exception the failure is recorded here, so the value returned below serves only to
  // complete the function and cannot make a test pass.
  ADD_FAILURE() << "no XbindInternalError";
  return XbindInternalError::korePanic;
}

TEST(MakeKoreCall, SuccessReturnsTheRawResultWithTheStatusUntouched) {
  // The step looks at the status before writing to it, which shows that makeKoreCall hands over a
  // fresh one with code 0 and no error buffer.
  const auto raw = makeKoreCall<std::int64_t>(
      [](KoreCallStatus* status) {
        EXPECT_EQ(status->code, 0);
        EXPECT_EQ(status->error_buf.data, nullptr);
        return std::int64_t{42};
      },
      nullptr);
  EXPECT_EQ(raw, 42);
}

TEST(MakeKoreCall, PanicCarriesTheCoresTextOrKorePanic) {
  try {
    // Code 2 is a panic, and its buffer holds the message itself rather than an encoded error.
    makeKoreCall<void>(answering(2, core_buffer("kaputt")), nullptr);
    // Reached only when nothing was thrown, which would otherwise let the test pass without
    // checking anything.
    FAIL();
  } catch (const XbindInternalError& error) {
    EXPECT_EQ(error.kind(), XbindInternalError::korePanic);
    EXPECT_STREQ(error.what(), "kaputt");
  }
  // The empty buffer is still handed back to the core.
  try {
    makeKoreCall<void>(answering(2, core_buffer("")), nullptr);
    FAIL();
  } catch (const XbindInternalError& error) {
    // An empty message is replaced by a fixed text, so what() is not left blank.
    EXPECT_STREQ(error.what(), "Kore panic");
  }
}

TEST(MakeKoreCall, TypedErrorWithoutErrorTypeReleasesTheBuffer) {
  EXPECT_EQ(internalErrorOf([] {
              // Code 1 announces a typed error, but the null second argument offers nothing to
              // lift it with. The call therefore ends in an internal error, and the four bytes are
              // not interpreted.
              makeKoreCall<void>(answering(1, core_buffer(Bytes{0, 0, 0, 1})), nullptr);
            }),
            XbindInternalError::unexpectedKoreCallError);
}

TEST(MakeKoreCall, UnknownCodesLeaveTheBufferAlone) {
  // A buffer that does not belong to the core: releasing it would be refused.
  std::uint8_t foreign = 0;
  // The tests here use 0 for success, 1 for a typed error, 2 for a panic and 3 for cancellation. 4
  // and -1 lie just outside that range on either side.
  for (const std::int8_t code : {std::int8_t{4}, std::int8_t{-1}})
    EXPECT_EQ(internalErrorOf([&] {
                // The buffer describes a single byte on this test's stack, with no allocation
                // behind it that could be released.
                makeKoreCall<void>(answering(code, KoreBuffer{1, 1, &foreign}), nullptr);
              }),
              XbindInternalError::unexpectedKoreCallStatusCode);
}

TEST(MakeKoreCall, TypedErrorIsLiftedAndThrown) {
  try {
    // The bytes are two big-endian 32-bit numbers and a text: case 6, which is Server, then length
    // 1, then the one character x.
    makeKoreCall<void>(answering(1, core_buffer(Bytes{0, 0, 0, 6, 0, 0, 0, 1, 'x'})),
                       &FfiConverterTypeFfiApiError::throwLifted);
    FAIL();
  } catch (const FfiApiError& error) {
    EXPECT_EQ(error, FfiApiError(FfiApiError::Server{"x"}));
    EXPECT_STREQ(error.what(), "TavrinCore.FfiApiError.Server(detail: \"x\")");
  }
}

// The debug texts name module, type and case and show every associated value.
TEST(ErrorDescriptions, ShowEveryAssociatedValue) {
  // Nearly every field has a text of its own, so a part found below can be traced to the field it
  // came from.
  const FfiApproval approval{"abc", 7, "07", "12345678", "1234 5678", "qr-text", 120, "APRabc"};
  const FfiApiError two_factor(FfiApiError::TwoFactor{
      FfiTwoFactorState{FfiTwoFactorState::ApprovalRequired{approval}}, std::nullopt});
  const std::string text = two_factor.what();
  // Only parts are looked for, which leaves the nesting and punctuation of the long text open. The
  // quotes around 07 show that it is printed as a text and not as a number, and the absent detail
  // must appear as nil.
  for (const char* part : {"TavrinCore", "FfiApiError", "TwoFactor", "approvalRequired", "abc",
                           "\"07\"", "1234 5678", "qr-text", "120", "APRabc", "detail: nil"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
  }
  // Both errors carry the same empty detail, so only the case name can tell their texts apart.
  // Making the left side a std::string compares contents instead of two pointers.
  EXPECT_NE(std::string(FfiApiError(FfiApiError::Forbidden{std::nullopt}).what()),
            FfiApiError(FfiApiError::NotFound{std::nullopt}).what());
  EXPECT_STREQ(FfiE2eError(FfiE2eError::DecryptFailed{"bad mac"}).what(),
               "TavrinCore.FfiE2eError.DecryptFailed(reason: \"bad mac\")");
  // A case without values is printed without parentheses.
  EXPECT_STREQ(FfiCryptoError(FfiCryptoError::InvalidPeerKey{}).what(),
               "TavrinCore.FfiCryptoError.InvalidPeerKey");
}

TEST(MakeKoreCall, TypedErrorWithAnUnknownCaseBecomesTheLiftingError) {
  // Number 9 names no case of FfiApiError. The converter's own error then reaches the caller in
  // place of an FfiApiError.
  EXPECT_EQ(internalErrorOf([] {
              makeKoreCall<void>(answering(1, core_buffer(Bytes{0, 0, 0, 9})),
                                 &FfiConverterTypeFfiApiError::throwLifted);
            }),
            XbindInternalError::unexpectedEnumCase);
}

TEST(MakeKoreCallDeath, CancellationStopsTheProcess) {
  // Code 3 ends the process instead of throwing, so it has to run in the child that EXPECT_DEATH
  // starts. The empty buffer leaves nothing to release.
  EXPECT_DEATH(makeKoreCall<void>(answering(3, KoreBuffer{0, 0, nullptr}), nullptr),
               "Fatal error: Cancellation not supported yet");
}

TEST(BindingProxies, TypedErrorThroughTheCore) {
  // Q stands for 010000, so QQ gives 01000001, which is 0x41, and four spare bits that are zero.
  // In QR the spare bits are 0001, and the core rejects that with InvalidPayload below.
  EXPECT_EQ(cryptoBase64urlDecode("QQ"), Bytes{0x41});
  // The 16 bits of 0A 0B split into 000010, 100000 and, filled up with two zero bits, 101100.
  // These are C, g and s, written without padding.
  EXPECT_EQ(cryptoBase64urlEncode({0x0A, 0x0B}), "Cgs");
  try {
    (void)cryptoBase64urlDecode("QR");
    FAIL();
  } catch (const FfiCryptoError& error) {
    EXPECT_NE(error.as<FfiCryptoError::InvalidPayload>(), nullptr);
  }
}

TEST(BindingProxies, AFailedCallFailsOnlyTheCall) {
  // Needs nothing to be listening on this local port. The trailing slash is dropped from the base
  // URL, as the next line shows.
  const FfiClient client("http://127.0.0.1:9/");
  EXPECT_EQ(client.baseUrl(), "http://127.0.0.1:9");
  try {
    (void)client.cloudStatus();
    FAIL();
  } catch (const FfiApiError& error) {
    EXPECT_NE(error.as<FfiApiError::Network>(), nullptr) << error.what();
  }
  // The proxy's own reference survived the failed call.
  EXPECT_EQ(client.token(), std::nullopt);
  // Setting and reading the token again shows that the object is still fully usable, not merely
  // alive.
  client.setToken("geheim");
  EXPECT_EQ(client.token(), "geheim");
}

TEST(BindingProxies, ArgumentRecordsWrittenHereAreReadByTheCore) {
  // A failed lift would name the argument; a verdict means both records arrived.
  const FfiCloudFile file{1,
                          "a.pdf",
                          std::nullopt,
                          "application/pdf",
                          10,
                          std::nullopt,
                          std::nullopt,
                          false,
                          std::nullopt,
                          std::nullopt,
                          true,
                          true,
                          std::nullopt};
  const FfiCloudStatus status{true,
                              std::nullopt,
                              FfiCloudPermissions{true, true, true, true, false, false},
                              FfiCloudCan{true, true, true, false, true},
                              true,
                              true,
                              FfiCloudQuota{1, 2, 1, 50.0},
                              FfiCloudLimits{0, std::nullopt, {"pdf"}, {"application/pdf"}, {}}};
  // The extra parentheses keep the preprocessor from splitting the braced value at its commas.
  EXPECT_EQ(cloudSendMode(file, status, false),
            (FfiCloudSendVerdict{FfiCloudSendMode::copy, std::nullopt, false}));
}

TEST(BindingProxies, MovedProxyHandsItsReferenceOver) {
  // The sequence number 12 marks this socket's object, so the proxy that reads it afterwards must
  // hold the same reference.
  FfiWebSocket socket = FfiWebSocket::newFortsetzend("wss://e.example", "t", 12);
  FfiWebSocket moved(std::move(socket));
  EXPECT_EQ(moved.lastSeq(), 12);
  // This proxy starts with an object of its own, so the assignment has to replace a live
  // reference. Reading 12 afterwards shows that it did.
  FfiWebSocket other("wss://f.example", "t");
  other = std::move(moved);
  EXPECT_EQ(other.lastSeq(), 12);
}

}  // namespace
}  // namespace make_kore_call_test
