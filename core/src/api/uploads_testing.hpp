#pragma once
// Internal hooks for the upload tests: the driver with its chunk step given,
// so that a test can make a chunk throw the way a failed allocation or random
// source would. The product always sends chunks with upload_single_chunk.
#include <functional>

#include "api/uploads.hpp"

namespace tavrin_core::api::internal {

using ChunkStep =
    std::function<ApiResult<Unit>(const ApiClient&, std::string_view upload_id, FileBytes file,
                                  std::int64_t chunk_index, std::int64_t chunk_size)>;

ApiResult<Unit> upload_chunks_parallel_with_step(const ApiClient& client,
                                                 std::string_view upload_id, FileBytes file,
                                                 std::int64_t chunk_size, std::int64_t chunk_count,
                                                 const ChunkStep& step);

// upload_file and upload_file_staged as "application/octet-stream" without
// caption or media, sending each chunk through `step`.
ApiResult<models::Message> upload_file_with_step(const ApiClient& client,
                                                 std::int64_t conversation_id, FileBytes file,
                                                 std::string_view filename, const ChunkStep& step);
ApiResult<models::StagedAttachment> upload_file_staged_with_step(const ApiClient& client,
                                                                 std::int64_t conversation_id,
                                                                 FileBytes file,
                                                                 std::string_view filename,
                                                                 const ChunkStep& step);

}  // namespace tavrin_core::api::internal
