// Waveform bars from level samples, against fixed inputs with known bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "audio/waveform.hpp"
#include "wire_case.hpp"

namespace waveform_test {
namespace {

using tavrin_core::audio::reduce_peaks;
using Bytes = std::vector<std::uint8_t>;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

struct PeaksCase {
  const char* name;
  std::vector<float> samples;
  std::uint32_t target;
  Bytes expected;
};

// A target above the sample count gives one bar per sample; a target of zero or no samples gives
// no bars.
class WaveformTable : public testing::TestWithParam<PeaksCase> {};

TEST_P(WaveformTable, ReducesToKnownBytes) {
  const PeaksCase& c = GetParam();
  EXPECT_EQ(reduce_peaks(c.samples, c.target), c.expected);
}

// A bar is the largest absolute sample of its group, capped at 1, times 255 and rounded half up:
// 0.5 gives 127.5 and so 128, -2 gives 255. Four samples in two bars pair up as {0.1, 0.9} and
// {0.3, 0.2}, giving 230 and 77. Infinities and NaN are left out rather than capped, so a group of
// nothing else is 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, WaveformTable,
    testing::Values(PeaksCase{"NoSamples", {}, 64, {}},
                    PeaksCase{"TargetZero", {0.5F, 0.5F}, 0, {}},
                    PeaksCase{"OneBarPerSampleWhenShort",
                              {0.0F, 0.2F, 0.5F, -0.5F, 1.0F, 2.0F, -2.0F, 0.001F, 0.002F, 0.999F},
                              64,
                              {0, 51, 128, 128, 255, 255, 255, 0, 1, 255}},
                    PeaksCase{"TargetBelowSampleCount", {0.1F, 0.9F, 0.3F, 0.2F}, 2, {230, 77}},
                    PeaksCase{"OnlyNonFiniteGivesZero", {kInf, kNan, -kInf}, 1, {0}},
                    PeaksCase{"NonFiniteBesideFiniteIgnored", {kNan, -0.5F, kInf}, 1, {128}},
                    PeaksCase{"SilenceIsZero", {0.0F, -0.0F, 0.0F}, 3, {0, 0, 0}},
                    PeaksCase{"RoundsHalfUp", {0.5F / 255.0F, 0.49F / 255.0F}, 2, {1, 0}}),
    tavrin_test::WireCaseName{});

TEST(Waveform, CapsAtSixtyFourBarsCoveringAllSamples) {
  // Bars of 1000 samples in 64: bar 0 is 0..14, bar 62 is 968..983, bar 63 is 984..999.
  std::vector<float> samples(1000, 0.0F);
  // The loud samples sit on the edges of their bars, so a boundary off by one would move a peak
  // into bar 1 or bar 63.
  samples[14] = 1.0F;
  samples[983] = 1.0F;
  samples[984] = 0.5F;
  const Bytes bars = reduce_peaks(samples, 200);
  // Must stop the test on failure, because the checks below index up to bar 63.
  ASSERT_EQ(bars.size(), 64U);
  EXPECT_EQ(bars[0], 255);
  EXPECT_EQ(bars[1], 0);
  EXPECT_EQ(bars[62], 255);
  EXPECT_EQ(bars[63], 128);
}

}  // namespace
}  // namespace waveform_test
