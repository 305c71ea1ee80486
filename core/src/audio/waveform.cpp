#include "audio/waveform.hpp"

#include <algorithm>
#include <cmath>

namespace tavrin_core::audio {
namespace {

float bar_peak(std::span<const float> bar) {
  float peak = 0.0F;
  for (const float sample : bar) {
    if (!std::isfinite(sample)) continue;
    peak = std::max(peak, std::fabs(sample));
  }
  return peak;
}

// peak × 255 + 0.5 in single precision, then cut: a fused multiply-add would
// round once instead of twice and move some bars by one.
std::uint8_t bar_byte(float peak) {
  const float value = std::min(peak, 1.0F) * 255.0F + 0.5F;
  return static_cast<std::uint8_t>(std::clamp(value, 0.0F, 255.0F));
}

}  // namespace

std::vector<std::uint8_t> reduce_peaks(std::span<const float> samples, std::uint32_t target) {
  if (samples.empty() || target == 0) return {};
  const std::size_t length = samples.size();
  const std::size_t bars =
      std::min({static_cast<std::size_t>(target), length, std::size_t{kMaxWaveformBars}});
  std::vector<std::uint8_t> waveform;
  waveform.reserve(bars);
  for (std::size_t i = 0; i < bars; ++i) {
    const std::size_t first = length * i / bars;
    const std::size_t end = i + 1 == bars ? length : length * (i + 1) / bars;
    waveform.push_back(bar_byte(bar_peak(samples.subspan(first, end - first))));
  }
  return waveform;
}

}  // namespace tavrin_core::audio
