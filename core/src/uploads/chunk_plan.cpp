/*
 * Settles a chunk size and count from the answered values, refusing plans above kMaxChunkCount,
 * and maps a chunk index to its byte range.
 */
#include "uploads/chunk_plan.hpp"

#include <algorithm>

namespace tavrin_core::uploads {
namespace {

// index × chunk size overflows 64 bits for hostile answers.
__extension__ typedef __int128 Int128;

}  // namespace

std::int64_t chunks_needed(std::int64_t length, std::int64_t chunk_size) {
  if (length <= 0) return 1;
  // The remainder test rounds up without the overflow a sum could cause: 10 bytes by 4 give 3.
  // chunk_size must not be zero.
  return length / chunk_size + (length % chunk_size != 0 ? 1 : 0);
}

Result<ChunkPlan, std::string> settle_chunk_plan(std::int64_t length,
                                                 std::int64_t answered_chunk_size,
                                                 std::optional<std::int64_t> answered_count) {
  ChunkPlan plan;
  if (answered_chunk_size > 0) plan.chunk_size = answered_chunk_size;
  const std::int64_t needed = chunks_needed(length, plan.chunk_size);
  if (needed > kMaxChunkCount) {
    return fail("upload refused: chunk_size " + std::to_string(plan.chunk_size) + " cuts " +
                std::to_string(length) + " bytes into more than " + std::to_string(kMaxChunkCount) +
                " chunks");
  }
  // A positive answered count wins even over a different computed one; absent, zero or negative
  // falls back to needed.
  plan.chunk_count = answered_count && *answered_count > 0 ? *answered_count : needed;
  if (plan.chunk_count > kMaxChunkCount) {
    return fail("upload refused: total_chunks " + std::to_string(plan.chunk_count) +
                " exceeds the limit of " + std::to_string(kMaxChunkCount));
  }
  return plan;
}

ByteRange chunk_range(std::size_t length, std::int64_t chunk_size, std::int64_t index) {
  const Int128 file_end = static_cast<Int128>(length);
  // Clamping shortens the last chunk and empties those past the end: length 10, size 4 gives {8,
  // 2} for index 2, {10, 0} for 3.
  const Int128 start = std::clamp(Int128{index} * chunk_size, Int128{0}, file_end);
  const Int128 end = std::clamp(start + chunk_size, start, file_end);
  return {static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)};
}

}  // namespace tavrin_core::uploads
