#pragma once
// What an upload's announcement says about the file beyond its bytes: the
// waveform of a voice message, the poster of a video, duration and size.
#include <cstdint>
#include <optional>
#include <vector>

namespace tavrin_core::models {

struct UploadMedia {
  std::optional<std::vector<std::uint8_t>> waveform;
  std::optional<std::vector<std::uint8_t>> poster;
  std::optional<std::int64_t> duration;  // as the caller measured it
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> height;
  friend bool operator==(const UploadMedia&, const UploadMedia&) = default;
};

}  // namespace tavrin_core::models
