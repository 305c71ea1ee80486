#pragma once
// How a file is cut into upload chunks: the count the client announces, the
// size and count settled from the server's answer, and each chunk's bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "result.hpp"

namespace tavrin_core::uploads {

inline constexpr std::int64_t kDefaultChunkSize = 524'288;

// Chunk requests one upload may make. The largest file the server takes needs
// 50 at the default size; this leaves room for servers that cut down to about
// 6 KiB, while a hostile answer cannot make the client send millions.
inline constexpr std::int64_t kMaxChunkCount = 4'096;

struct ChunkPlan {
  std::int64_t chunk_size = kDefaultChunkSize;
  std::int64_t chunk_count = 1;
  friend bool operator==(const ChunkPlan&, const ChunkPlan&) = default;
};

// ceil(length / chunk_size), at least 1 (an empty file is one empty chunk).
// `chunk_size` must be positive.
std::int64_t chunks_needed(std::int64_t length, std::int64_t chunk_size);

// The count the announcement carries, whatever the server answers later.
inline std::int64_t announced_chunk_count(std::int64_t length) {
  return chunks_needed(length, kDefaultChunkSize);
}

// The server's chunk size when positive (else the default) and its count when
// positive (else what that size needs). A count above the server's need sends
// the surplus as empty chunks; one below leaves the tail unsent. Refused, with
// the reason, when either would take more than kMaxChunkCount requests.
Result<ChunkPlan, std::string> settle_chunk_plan(std::int64_t length,
                                                 std::int64_t answered_chunk_size,
                                                 std::optional<std::int64_t> answered_count);

struct ByteRange {
  std::size_t offset = 0;
  std::size_t size = 0;
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// Chunk `index` of a file of `length` bytes: from min(length, index × size)
// for up to `chunk_size` bytes, clipped to the file (empty past its end).
ByteRange chunk_range(std::size_t length, std::int64_t chunk_size, std::int64_t index);

}  // namespace tavrin_core::uploads
