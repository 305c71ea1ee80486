#pragma once
// Thumbnails of the file cloud: raw picture bytes from the server, capped and
// decoded with a bound on the thread that fetched them, so neither a huge
// answer nor a decompression bomb reaches the main thread.
#include <QImage>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavrin_app::cloud_thumbnail {

// A thumbnail is a small picture; anything larger is no thumbnail.
inline constexpr std::size_t kMaxBytes = 1u << 20;

// None when there is nothing to keep (no bytes, empty, over the cap), so the
// next pass asks again; else the decoded picture, null when the bytes are no
// picture (the view then shows the symbol).
std::optional<QImage> decode(const std::optional<std::vector<std::uint8_t>>& bytes);

}  // namespace tavrin_app::cloud_thumbnail
