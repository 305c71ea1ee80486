// How a file is cut into chunks, the bounds on a server's answer, and the
// decoding of the upload answers.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "api/responses/upload_responses.hpp"
#include "uploads/checksum.hpp"
#include "uploads/chunk_plan.hpp"
#include "wire_case.hpp"

namespace upload_plan_test {
namespace {

using namespace tavrin_core::uploads;
using tavrin_core::api::responses::UploadChunkResponse;
using tavrin_core::api::responses::UploadInitResponse;
using tavrin_core::api::responses::UploadResponse;
using tavrin_test::WireCase;

// Used as length, answered size, answered count and index, so a sum or product that is not guarded
// would overflow here.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Two published SHA-256 vectors: the empty input and the three bytes "abc". The text is compared
// exactly, so upper-case digits would fail too.
TEST(UploadChecksum, IsLowerCaseHexSha256) {
  EXPECT_EQ(sha256_hex({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  const std::vector<std::uint8_t> abc{'a', 'b', 'c'};
  EXPECT_EQ(sha256_hex(abc), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(UploadAnnouncedCount, IsCeilOfDefaultChunksAtLeastOne) {
  EXPECT_EQ(announced_chunk_count(0), 1);
  EXPECT_EQ(announced_chunk_count(1), 1);
  EXPECT_EQ(announced_chunk_count(524'288), 1);
  EXPECT_EQ(announced_chunk_count(524'289), 2);
  // kMax is 2^63 - 1 and a default chunk is 2^19 bytes, so the division leaves a rest and the
  // count is 2^44. Rounding up by first adding 524'287 to the length would overflow here.
  EXPECT_EQ(announced_chunk_count(kMax), kMax / 524'288 + 1);
}

// The two answered fields stand for the server's reply. A size of zero or less means the default
// of 524'288 bytes; a count that is none or zero is worked out from length and size, as 2'500
// bytes at 1'000 give 3.
struct PlanCase {
  const char* name;
  std::int64_t length;
  std::int64_t answered_size;
  std::optional<std::int64_t> answered_count;
  std::optional<ChunkPlan> expected;  // none: refused
};

class ChunkPlanTable : public testing::TestWithParam<PlanCase> {};

TEST_P(ChunkPlanTable, SettlesOrRefuses) {
  const PlanCase& c = GetParam();
  const auto plan = settle_chunk_plan(c.length, c.answered_size, c.answered_count);
  if (c.expected) {
    ASSERT_TRUE(plan.has_value()) << plan.error();
    EXPECT_EQ(plan.value(), *c.expected);
  } else {
    ASSERT_FALSE(plan.has_value()) << "accepted";
    // Only this fragment is pinned, so the rest of the refusal text may change without touching
    // the table.
    EXPECT_NE(plan.error().find("upload refused"), std::string::npos) << plan.error();
  }
}

// A positive answered count wins over the computed one in both directions: 1'500 bytes at 1'000
// need 2 chunks but 5 is kept, and 2'500 bytes keep 1. The bound covers the computed count as
// well: 20 << 20 bytes at size 1 would need 20'971'520 chunks, which is refused even when the
// server answers a count of 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChunkPlanTable,
    testing::Values(
        PlanCase{"NothingAnsweredExact", 524'288, 0, std::nullopt, ChunkPlan{524'288, 1}},
        PlanCase{"NothingAnsweredOneOver", 524'289, 0, std::nullopt, ChunkPlan{524'288, 2}},
        PlanCase{"NegativeSizeIsDefault", 524'289, -7, std::nullopt, ChunkPlan{524'288, 2}},
        PlanCase{"ServerSize", 2'500, 1'000, std::nullopt, ChunkPlan{1'000, 3}},
        PlanCase{"ZeroCountIsWorkedOut", 2'500, 1'000, 0, ChunkPlan{1'000, 3}},
        PlanCase{"SurplusCountKept", 1'500, 1'000, 5, ChunkPlan{1'000, 5}},
        PlanCase{"SmallerCountKept", 2'500, 1'000, 1, ChunkPlan{1'000, 1}},
        PlanCase{"EmptyFile", 0, 0, std::nullopt, ChunkPlan{524'288, 1}},
        PlanCase{"HugeSizeOneChunk", 10, kMax, std::nullopt, ChunkPlan{kMax, 1}},
        PlanCase{"CountAtBound", 10, 0, kMaxChunkCount, ChunkPlan{524'288, kMaxChunkCount}},
        PlanCase{"CountOverBound", 10, 0, kMaxChunkCount + 1, std::nullopt},
        PlanCase{"HostileCount", 10, 0, 1'000'000'000'000, std::nullopt},
        PlanCase{"HostileCountMax", 10, 1, kMax, std::nullopt},
        PlanCase{"SizeCuttingTooFine", 20 << 20, 1, std::nullopt, std::nullopt},
        PlanCase{"SizeCuttingTooFineEvenWithCountOne", 20 << 20, 1, 1, std::nullopt},
        PlanCase{"SizeCuttingJustFineEnough", 4'096 * 1'000, 1'000, std::nullopt,
                 ChunkPlan{1'000, 4'096}}),
    tavrin_test::WireCaseName{});

// The expected range is an offset followed by a length, not a begin and an end: {2'000, 500}
// covers bytes 2'000 to 2'499.
struct RangeCase {
  const char* name;
  std::size_t length;
  std::int64_t chunk_size;
  std::int64_t index;
  ByteRange expected;
};

class ChunkRangeTable : public testing::TestWithParam<RangeCase> {};

TEST_P(ChunkRangeTable, CoversItsSliceClippedToTheFile) {
  const RangeCase& c = GetParam();
  EXPECT_EQ(chunk_range(c.length, c.chunk_size, c.index), c.expected);
}

// Index 2 of 2'500 bytes starts at 2 * 1'000 and has 500 left. Index 4 of 1'500 bytes would start
// at 4'000, so it is clipped to an empty range at the end; the surplus chunks of a kept count rely
// on this. With kMax as size the product does not fit in 64 bits, and the range must still come
// out empty at offset 100.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChunkRangeTable,
    testing::Values(RangeCase{"First", 2'500, 1'000, 0, {0, 1'000}},
                    RangeCase{"Tail", 2'500, 1'000, 2, {2'000, 500}},
                    RangeCase{"SurplusIsEmptyAtEnd", 1'500, 1'000, 4, {1'500, 0}},
                    RangeCase{"EmptyFile", 0, 524'288, 0, {0, 0}},
                    RangeCase{"ProductBeyond64Bits", 100, kMax, 5, {100, 0}},
                    RangeCase{"LastIndexOfHugeSize", 100, kMax, kMax, {100, 0}}),
    tavrin_test::WireCaseName{});

// Numbers are read leniently, text is not: "2048" becomes 2048, while a null or numeric upload_id
// fails. Absent keys take the defaults, and a JSON array fills the fields by position, so ["u",7]
// sets the id and the chunk size.
const std::vector<WireCase<UploadInitResponse>> kInitCases = {
    {"Full", R"({"upload_id":"u1","chunk_size":1000,"total_chunks":3})",
     UploadInitResponse{"u1", 1000, 3}},
    {"Empty", "{}", UploadInitResponse{}},
    {"LenientNumbers", R"({"upload_id":"u","chunk_size":"2048","total_chunks":"4"})",
     UploadInitResponse{"u", 2048, 4}},
    {"NullCountIsNone", R"({"upload_id":"u","total_chunks":null})", UploadInitResponse{"u", 0, {}}},
    {"LaterDuplicateWins", R"({"upload_id":"a","upload_id":"b"})", UploadInitResponse{"b", 0, {}}},
    {"AsArray", R"(["u",7])", UploadInitResponse{"u", 7, {}}},
    {"NullIdFails", R"({"upload_id":null})", std::nullopt, "invalid type: null, expected a string"},
    {"NumberIdFails", R"({"upload_id":5})", std::nullopt,
     "invalid type: integer `5`, expected a string"},
    {"NullDataFails", "null", std::nullopt,
     "invalid type: null, expected struct UploadInitResponse"},
};
TAVRIN_WIRE_SUITE(UploadInitDecoding, UploadInitResponse, kInitCases);

// An empty object gives the default record, but a status that is present must be a string.
const std::vector<WireCase<UploadChunkResponse>> kChunkCases = {
    {"Full", R"({"chunk_index":2,"chunk_size":10,"status":"received"})",
     UploadChunkResponse{2, 10, "received"}},
    {"Empty", "{}", UploadChunkResponse{}},
    {"NumberStatusFails", R"({"status":5})", std::nullopt,
     "invalid type: integer `5`, expected a string"},
    {"TrueDataFails", "true", std::nullopt,
     "invalid type: boolean `true`, expected struct UploadChunkResponse"},
};
TAVRIN_WIRE_SUITE(UploadChunkDecoding, UploadChunkResponse, kChunkCases);

// Unlike the two records above, this one has a required field, so an empty object is an error and
// not a default record.
const std::vector<WireCase<UploadResponse>> kFinishCases = {
    {"MissingMessageFails", "{}", std::nullopt, "missing field `message`"},
    {"TextDataFails", R"("done")", std::nullopt,
     "invalid type: string \"done\", expected struct UploadResponse"},
};
TAVRIN_WIRE_SUITE(UploadFinishDecoding, UploadResponse, kFinishCases);

}  // namespace
}  // namespace upload_plan_test
