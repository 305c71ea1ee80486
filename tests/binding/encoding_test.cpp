// The application's side of the byte encoding: exact bytes per type word, the
// reader's failures, and the value semantics of the generated records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include "binding_test_support.hpp"
#include "xbind/app_converters.hpp"

namespace encoding_test {
namespace {

using namespace tavrin_app::binding;
using tavrin_test::Bytes;
using tavrin_test::core_buffer;

// The value's type comes from the converter, not from the argument, so callers can pass plain
// literals and braced lists.
template <class Converter>
Bytes written(const typename Converter::Value& value) {
  ByteWriter writer;
  Converter::write(value, writer);
  // The writer converts to plain bytes on return.
  return writer;
}

// Also fails the test when bytes are left over, so a converter that reads too little is noticed
// even if its value is right.
template <class Converter>
typename Converter::Value readAll(const Bytes& bytes) {
  ByteReader reader{bytes};
  auto value = Converter::read(reader);
  EXPECT_EQ(reader.remaining(), 0u);
  return value;
}

// Returns the kind of the internal error that the call throws. An exception of another type is not
// caught here and fails the test by itself.
XbindInternalError::Kind liftFailure(auto lift) {
  try {
    lift();
  } catch (const XbindInternalError& error) {
    return error.kind();
  }
  ADD_FAILURE() << "no error";
  // Reached only when nothing was thrown. No caller here expects this kind, so the comparison
  // fails as well.
  return XbindInternalError::korePanic;
}

// The highest byte comes first: 42 as eight bytes ends in 2A. Floating-point numbers are written
// as their IEEE 754 bits; 1.5 has the exponent 127 and the top fraction bit set, which gives 3F C0
// 00 00.
TEST(BindingEncoding, ScalarsAreBigEndian) {
  EXPECT_EQ(written<FfiConverterInt32>(1), (Bytes{0, 0, 0, 1}));
  EXPECT_EQ(written<FfiConverterInt64>(-1), Bytes(8, 0xFF));
  EXPECT_EQ(written<FfiConverterInt64>(42), (Bytes{0, 0, 0, 0, 0, 0, 0, 0x2A}));
  EXPECT_EQ(written<FfiConverterUInt32>(0xA0B0C0D0u), (Bytes{0xA0, 0xB0, 0xC0, 0xD0}));
  EXPECT_EQ(written<FfiConverterUInt8>(0xFE), Bytes{0xFE});
  EXPECT_EQ(written<FfiConverterDouble>(1.0), (Bytes{0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(written<FfiConverterFloat>(1.5f), (Bytes{0x3F, 0xC0, 0, 0}));
  EXPECT_EQ(written<FfiConverterBool>(true), Bytes{1});
  EXPECT_EQ(FfiConverterBool::lower(true), 1);
  EXPECT_EQ(readAll<FfiConverterInt64>(Bytes(8, 0xFF)), -1);
  EXPECT_EQ(readAll<FfiConverterDouble>({0x3F, 0xF0, 0, 0, 0, 0, 0, 0}), 1.0);
}

// Reading is wider than writing, which gives 1 for true. The core is stricter and refuses a 2 as
// an argument.
TEST(BindingEncoding, AnyNonZeroBoolByteReadsAsTrue) {
  EXPECT_TRUE(readAll<FfiConverterBool>({2}));
  EXPECT_TRUE(readAll<FfiConverterBool>({0xFF}));
  EXPECT_FALSE(readAll<FfiConverterBool>({0}));
  EXPECT_TRUE(FfiConverterBool::lift(-3));
}

// The count is in bytes for texts and data but in items for sequences: two Int64 values have the
// count 2 and 16 bytes after it. An optional is a byte 1 followed by the value, or a single 0.
TEST(BindingEncoding, TextsBytesOptionalsAndSequences) {
  EXPECT_EQ(written<FfiConverterString>("abc"), (Bytes{0, 0, 0, 3, 'a', 'b', 'c'}));
  EXPECT_EQ(written<FfiConverterString>(""), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(written<FfiConverterData>({}), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(written<FfiConverterData>({0x0A, 0x0B}), (Bytes{0, 0, 0, 2, 0x0A, 0x0B}));
  EXPECT_EQ(written<FfiConverterOption<FfiConverterString>>(std::string("abc")),
            (Bytes{1, 0, 0, 0, 3, 'a', 'b', 'c'}));
  EXPECT_EQ(written<FfiConverterOption<FfiConverterString>>(std::nullopt), Bytes{0});
  EXPECT_EQ(written<FfiConverterOption<FfiConverterInt64>>(42),
            (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0x2A}));
  EXPECT_EQ(written<FfiConverterSequence<FfiConverterInt64>>({1, 2}),
            (Bytes{0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2}));
  EXPECT_EQ(written<FfiConverterSequence<FfiConverterString>>({}), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(readAll<FfiConverterSequence<FfiConverterBool>>({0, 0, 0, 3, 1, 0, 1}),
            (std::vector<bool>{true, false, true}));
}

TEST(BindingEncoding, EnumsAndErrorsCountFromOne) {
  // Voice is written as 2, so it is the second case, not case 2 counted from zero.
  EXPECT_EQ(written<FfiConverterTypeFfiAttachmentKind>(FfiAttachmentKind::voice),
            (Bytes{0, 0, 0, 2}));
  EXPECT_EQ(readAll<FfiConverterTypeFfiSizeVerdict>({0, 0, 0, 3}), FfiSizeVerdict::tooLarge);
  // TwoFactor(required(approval offered), no detail): 00000002 00000001 01 00.
  const Bytes twoFactor{0, 0, 0, 2, 0, 0, 0, 1, 1, 0};
  const FfiApiError error = readAll<FfiConverterTypeFfiApiError>(twoFactor);
  ASSERT_NE(error.as<FfiApiError::TwoFactor>(), nullptr);
  EXPECT_EQ(error.as<FfiApiError::TwoFactor>()->state,
            FfiTwoFactorState(FfiTwoFactorState::Required{true}));
  // Writing the error again must give the same ten bytes, nested state and absent detail included.
  EXPECT_EQ(written<FfiConverterTypeFfiApiError>(error), twoFactor);
  EXPECT_EQ(written<FfiConverterTypeFfiApiError>(FfiApiError::Server{"x"}),
            (Bytes{0, 0, 0, 6, 0, 0, 0, 1, 'x'}));
  EXPECT_EQ(written<FfiConverterTypeFfiE2eError>(FfiE2eError::InvalidOtk{}), (Bytes{0, 0, 0, 5}));
}

TEST(BindingEncoding, ReaderFailures) {
  // The converter object only carries its type into the lambda; its static read is what runs.
  const auto readFrom = [](Bytes bytes, auto converter) {
    return liftFailure([&] {
      ByteReader reader{bytes};
      (void)decltype(converter)::read(reader);
    });
  };
  EXPECT_EQ(readFrom({}, FfiConverterBool{}), XbindInternalError::bufferOverflow);
  EXPECT_EQ(readFrom(Bytes(7, 0), FfiConverterInt64{}), XbindInternalError::bufferOverflow);
  // The count promises five bytes but one follows, so the read must stop at the buffer's end.
  EXPECT_EQ(readFrom({0, 0, 0, 5, 'a'}, FfiConverterString{}), XbindInternalError::bufferOverflow);
  EXPECT_EQ(readFrom({2}, FfiConverterOption<FfiConverterString>{}),
            XbindInternalError::unexpectedOptionalTag);
  EXPECT_EQ(readFrom({0xFF}, FfiConverterOption<FfiConverterString>{}),
            XbindInternalError::unexpectedOptionalTag);
  // Counting starts at one, so 0 is no case; neither is -1 or a number past the last case.
  for (const Bytes& number : {Bytes{0, 0, 0, 0}, Bytes{0xFF, 0xFF, 0xFF, 0xFF}, Bytes{0, 0, 0, 5}})
    EXPECT_EQ(readFrom(number, FfiConverterTypeFfiAttachmentKind{}),
              XbindInternalError::unexpectedEnumCase);
  EXPECT_EQ(readFrom({0, 0, 0, 9}, FfiConverterTypeFfiApiError{}),
            XbindInternalError::unexpectedEnumCase);
}

// An Int64 needs eight bytes and seven are there. The length has to be checked before the offset
// moves, or a later read would start in the middle of a value.
TEST(BindingEncoding, ShortReadLeavesTheOffsetWhereItWas) {
  const Bytes seven(7, 1);
  ByteReader reader{seven};
  EXPECT_THROW((void)readInt<std::int64_t>(reader), XbindInternalError);
  EXPECT_EQ(reader.offset, 0);
}

// The first buffer holds a complete verdict and one byte more; the second ends within the first
// field. The buffer has to be released on both ways out.
TEST(BindingEncoding, LiftOfABufferWithBytesLeftOverFailsAndReleasesIt) {
  // LeakSanitizer would report a buffer that the failing lift kept.
  EXPECT_EQ(liftFailure([] {
              (void)FfiConverterTypeFfiSizeVerdict::lift(core_buffer(Bytes{0, 0, 0, 1, 0}));
            }),
            XbindInternalError::incompleteData);
  EXPECT_EQ(liftFailure([] {
              (void)FfiConverterTypeFfiUser::lift(core_buffer(Bytes{0, 0, 0}));
            }),
            XbindInternalError::bufferOverflow);
}

TEST(BindingEncoding, TopLevelTextIsItsBytesAlone) {
  // The length is given because the literal alone would end at its zero byte.
  const std::string withZero("a\0b", 3);
  EXPECT_EQ(tavrin_test::take_bytes(FfiConverterString::lower(withZero)), (Bytes{'a', 0, 'b'}));
  EXPECT_EQ(FfiConverterString::lift(core_buffer(Bytes{'a', 0, 'b'})), withZero);
  // An empty text is an empty buffer, without the four zero bytes it has when nested in a record.
  const KoreBuffer empty = FfiConverterString::lower("");
  EXPECT_EQ(empty.len, 0u);
  EXPECT_EQ(FfiConverterString::lift(empty), "");
}

// Both inputs must end the process with the given message instead of throwing. The sequence count
// FFFFFFFE is -2 as a signed number.
TEST(BindingEncodingDeath, BrokenContractStopsTheProcess) {
  EXPECT_DEATH((void)FfiConverterString::lift(core_buffer(Bytes{'a', 0xFF})),
               "Fatal error: text from the core is not UTF-8");
  EXPECT_DEATH((void)readAll<FfiConverterSequence<FfiConverterInt64>>({0xFF, 0xFF, 0xFF, 0xFE}),
               "Fatal error: negative count from the core");
}

// Everything but the name is fixed, so two of these differ exactly when their names do.
FfiAttachment attachment(std::string name) {
  return FfiAttachment{
      1,   std::move(name), "Hafen.jpg",    "image/jpeg", 2048,         640,
      480, std::nullopt,    Bytes{1, 2, 3}, "/f/1",       std::nullopt, std::nullopt};
}

TEST(BindingRecords, RecordSurvivesItsOwnBytesEqualAndAlikeHashed) {
  // The message mixes absent and present optionals, nested lists and text beyond ASCII, so a field
  // read out of order or with the wrong width is likely to show.
  FfiMessage message{7,
                     3,
                     9,
                     "Ada",
                     "text",
                     "Grüße",
                     "2026-01-02 10:00:00",
                     std::nullopt,
                     5,
                     false,
                     {FfiReaction{"👍", {1, 2}}},
                     {attachment("a.jpg")},
                     7,
                     2,
                     true,
                     std::nullopt};
  ByteWriter writer;
  FfiConverterTypeFfiMessage::write(message, writer);
  const FfiMessage back = readAll<FfiConverterTypeFfiMessage>(writer);
  EXPECT_EQ(back, message);
  EXPECT_EQ(std::hash<FfiMessage>{}(back), std::hash<FfiMessage>{}(message));
  // The second way round goes through a buffer of the core instead of a writer in memory.
  EXPECT_EQ(FfiConverterTypeFfiMessage_lift(FfiConverterTypeFfiMessage_lower(message)), message);
}

TEST(BindingRecords, CanonicallyEquivalentTextsAreEqualAndHashAlike) {
  // The same name in two spellings: C3 A9 is é as one character, while CC 81 is an accent that
  // combines with the e before it. Since the two compare equal, their hashes must agree too, or a
  // hash table would keep both.
  const FfiUser precomposed{1, "Ren\xC3\xA9", std::nullopt, std::nullopt, std::nullopt};
  const FfiUser decomposed{1, "Rene\xCC\x81", std::nullopt, std::nullopt, std::nullopt};
  EXPECT_EQ(precomposed, decomposed);
  EXPECT_EQ(std::hash<FfiUser>{}(precomposed), std::hash<FfiUser>{}(decomposed));
  EXPECT_NE(precomposed, (FfiUser{1, "Rene", std::nullopt, std::nullopt, std::nullopt}));
}

TEST(BindingRecords, AbsentAndEmptyOptionalTextDiffer) {
  const FfiUser absent{1, "a", std::nullopt, std::nullopt, std::nullopt};
  const FfiUser empty{1, "a", std::string(), std::nullopt, std::nullopt};
  EXPECT_NE(absent, empty);
  EXPECT_NE(std::hash<FfiUser>{}(absent), std::hash<FfiUser>{}(empty));
}

TEST(BindingRecords, SequencesCompareInOrder) {
  EXPECT_NE((FfiReaction{"x", {1, 2}}), (FfiReaction{"x", {2, 1}}));
}

// NaN differs from itself, as numbers do. Zero and minus zero are equal although their bits
// differ, so the hash cannot be taken from the raw bits alone.
TEST(BindingRecords, DoublesCompareNumerically) {
  const auto quota = [](double percent) { return FfiCloudQuota{1, 2, std::nullopt, percent}; };
  const FfiCloudQuota nan = quota(std::numeric_limits<double>::quiet_NaN());
  EXPECT_NE(nan, nan);
  EXPECT_EQ(quota(0.0), quota(-0.0));
  EXPECT_EQ(std::hash<FfiCloudQuota>{}(quota(0.0)), std::hash<FfiCloudQuota>{}(quota(-0.0)));
}

TEST(BindingRecords, RecordsServeAsKeysOfHashTables) {
  std::unordered_set<FfiAttachmentKind> kinds{FfiAttachmentKind::image, FfiAttachmentKind::image};
  // Three are inserted, but the two named a are equal in hash and value, so two remain.
  std::unordered_set<FfiAttachment> attachments{attachment("a"), attachment("b"), attachment("a")};
  EXPECT_EQ(kinds.size(), 1u);
  EXPECT_EQ(attachments.size(), 2u);
}

TEST(BindingErrors, InternalErrorDescriptions) {
  EXPECT_STREQ(XbindInternalError(XbindInternalError::bufferOverflow).what(),
               "Reading the requested value would read past the end of the buffer");
  // A panic carries the text it was given; the other kinds have fixed descriptions.
  EXPECT_STREQ(XbindInternalError::panic("x").what(), "x");
  EXPECT_STREQ(XbindInternalError(XbindInternalError::unexpectedKoreCallError).what(),
               "CALL_ERROR but no errorClass specified");
}

}  // namespace
}  // namespace encoding_test
