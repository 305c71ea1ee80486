// Size verdicts, video acceptance and size texts, from fixed tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "uploads/size_rules.hpp"
#include "wire_case.hpp"

namespace upload_rules_test {
namespace {

using namespace tavrin_core::uploads;

// The flag e2e picks which of the two verdict functions is called, so both limits share one table.
struct VerdictCase {
  const char* name;
  bool e2e;
  std::int64_t bytes;
  const char* mime_type;
  SizeVerdict expected;
};

class SizeVerdictTable : public testing::TestWithParam<VerdictCase> {};

TEST_P(SizeVerdictTable, JudgesAgainstItsLimit) {
  const VerdictCase& c = GetParam();
  const SizeVerdict verdict =
      c.e2e ? e2e_size_verdict(c.bytes, c.mime_type) : size_verdict(c.bytes, c.mime_type);
  EXPECT_EQ(verdict, c.expected);
}

// Each limit is inclusive: 26'214'400 bytes pass and one more does not. Over the limit the type
// decides, by the exact lower-case prefix "video/": "video" without the slash and "Video/mp4" are
// TooLarge, while the bare "video/" is enough for ShrinkVideo. Zero and negative sizes are Ok.
INSTANTIATE_TEST_SUITE_P(
    Cases, SizeVerdictTable,
    testing::Values(
        VerdictCase{"AtLimitAnyType", false, 26'214'400, "image/png", SizeVerdict::Ok},
        VerdictCase{"AtLimitVideo", false, 26'214'400, "video/quicktime", SizeVerdict::Ok},
        VerdictCase{"OverLimitVideo", false, 26'214'401, "video/quicktime",
                    SizeVerdict::ShrinkVideo},
        VerdictCase{"OverLimitImage", false, 26'214'401, "image/png", SizeVerdict::TooLarge},
        VerdictCase{"OverLimitBareVideoWord", false, 26'214'401, "video", SizeVerdict::TooLarge},
        VerdictCase{"OverLimitCapitalVideo", false, 26'214'401, "Video/mp4", SizeVerdict::TooLarge},
        VerdictCase{"Negative", false, -1, "image/png", SizeVerdict::Ok},
        VerdictCase{"Zero", false, 0, "", SizeVerdict::Ok},
        VerdictCase{"Largest", false, std::numeric_limits<std::int64_t>::max(), "video/",
                    SizeVerdict::ShrinkVideo},
        VerdictCase{"E2eAtLimit", true, 3'400'000, "application/pdf", SizeVerdict::Ok},
        VerdictCase{"E2eOverLimitVideo", true, 3'400'001, "video/mp4", SizeVerdict::ShrinkVideo},
        VerdictCase{"E2eOverLimitFile", true, 3'400'001, "application/pdf", SizeVerdict::TooLarge}),
    tavrin_test::WireCaseName{});

// 25 * 1'048'576 is the 26'214'400 used in the verdict table. A changed limit has to be changed in
// both places, since the table writes the numbers out.
TEST(UploadLimits, AreTheServersValues) {
  EXPECT_EQ(upload_max_bytes(), 25 * 1'048'576);
  EXPECT_EQ(e2e_max_bytes(), 3'400'000);
}

// A null filename selects server_accepts_video; an empty one is still a filename and goes to
// server_accepts_video_file, where it is rejected.
struct VideoCase {
  const char* mime_type;
  const char* filename;  // nullptr: the type alone
  bool expected;
};

class VideoAcceptanceTable : public testing::TestWithParam<VideoCase> {};

TEST_P(VideoAcceptanceTable, AcceptsOnlyMp4AndWebm) {
  const VideoCase& c = GetParam();
  if (c.filename) {
    EXPECT_EQ(server_accepts_video_file(c.mime_type, c.filename), c.expected)
        << c.mime_type << " " << c.filename;
  } else {
    EXPECT_EQ(server_accepts_video(c.mime_type), c.expected) << c.mime_type;
  }
}

// The type must match exactly: other case, a codecs parameter or a leading space is rejected. The
// ending is what follows the last dot, in either case, so "A.B.WEBM" passes and "clip.mp4.txt"
// does not. Type and ending must each be acceptable: "clip.mp4" does not rescue video/quicktime.
INSTANTIATE_TEST_SUITE_P(
    Cases, VideoAcceptanceTable,
    testing::Values(VideoCase{"video/mp4", nullptr, true}, VideoCase{"video/webm", nullptr, true},
                    VideoCase{"video/MP4", nullptr, false},
                    VideoCase{"video/mp4; codecs=avc1", nullptr, false},
                    VideoCase{"video/quicktime", nullptr, false},
                    VideoCase{" video/mp4", nullptr, false},
                    VideoCase{"video/webm", "A.B.WEBM", true},
                    VideoCase{"video/mp4", "mp4", true},  // no dot: the whole name counts
                    VideoCase{"video/mp4", "clip.", false}, VideoCase{"video/mp4", "", false},
                    VideoCase{"video/mp4", "clip.mov", false},
                    VideoCase{"video/mp4", "clip.webm", true},  // kinds need not agree
                    VideoCase{"video/quicktime", "clip.mp4", false},
                    VideoCase{"video/mp4", "clip.mp4.txt", false}));

struct SizeTextCase {
  std::int64_t bytes;
  const char* text;
};

class SizeTextTable : public testing::TestWithParam<SizeTextCase> {};

// The rows have no name field, so the byte count is streamed to tell which one failed.
TEST_P(SizeTextTable, WritesDecimalUnitsWithComma) {
  EXPECT_EQ(size_text(GetParam().bytes), GetParam().text) << GetParam().bytes;
}

// Units step by 1000, and rounding can carry into the next one: 999'499 is "999 KB", but 999'500
// would round to 1000 KB and becomes "1 MB". KB shows no decimals, MB one, GB and TB two, with
// trailing zeros dropped. Halves round up, so 1'250'000 gives "1,3 MB". TB is the last unit and
// simply grows. The smallest 64-bit value has no positive counterpart, so it must be caught before
// any negation.
INSTANTIATE_TEST_SUITE_P(
    Cases, SizeTextTable,
    testing::Values(SizeTextCase{0, "Zero KB"}, SizeTextCase{-5, "Zero KB"},
                    SizeTextCase{std::numeric_limits<std::int64_t>::min(), "Zero KB"},
                    SizeTextCase{1, "1 byte"}, SizeTextCase{2, "2 bytes"},
                    SizeTextCase{999, "999 bytes"}, SizeTextCase{1000, "1 KB"},
                    SizeTextCase{1499, "1 KB"}, SizeTextCase{1500, "2 KB"},
                    SizeTextCase{999'499, "999 KB"}, SizeTextCase{999'500, "1 MB"},
                    SizeTextCase{1'234'567, "1,2 MB"}, SizeTextCase{1'250'000, "1,3 MB"},
                    SizeTextCase{3'400'000, "3,4 MB"}, SizeTextCase{26'214'400, "26,2 MB"},
                    SizeTextCase{999'949'999, "999,9 MB"}, SizeTextCase{999'950'000, "1 GB"},
                    SizeTextCase{1'010'000'000, "1,01 GB"}, SizeTextCase{1'500'000'000, "1,5 GB"},
                    SizeTextCase{1'234'567'890'123, "1,23 TB"},
                    SizeTextCase{9'223'372'036'854'775'807, "9223372,04 TB"}));

}  // namespace
}  // namespace upload_rules_test
