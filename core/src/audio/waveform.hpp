#pragma once
// The bars of a voice message's waveform, made once when a recording stops.
#include <cstdint>
#include <span>
#include <vector>

namespace tavrin_core::audio {

// Bars never exceed this many, whatever the caller asks for.
inline constexpr std::uint32_t kMaxWaveformBars = 64;

// One byte (0..255) per bar: the peak absolute level of the bar's slice of
// `samples`, levels above 1.0 counting as 1.0 and non-finite samples ignored.
// min(target, samples, 64) bars; empty for no samples or a target of 0.
// Bit-exact across builds: this file is compiled without fused multiply-add.
std::vector<std::uint8_t> reduce_peaks(std::span<const float> samples, std::uint32_t target);

}  // namespace tavrin_core::audio
