#pragma once
// Chunked upload of one file held in memory: announce it, send its chunks with
// at most three requests in flight, then finish it as a sent file message or
// as an attachment staged for a scheduled message. A failed chunk or finish
// makes the server drop the upload.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "api/endpoint.hpp"
#include "api/responses/scheduled_responses.hpp"
#include "api/responses/upload_responses.hpp"
#include "models/message.hpp"
#include "models/scheduled.hpp"
#include "models/upload_media.hpp"

namespace tavrin_core::api {

using FileBytes = std::span<const std::uint8_t>;

// Chunk requests of one upload that may be on the way at the same time.
inline constexpr int kChunksInFlight = 3;

// ---- the server's actions ----

// The caption goes out only when not empty; waveform and poster only when not
// empty (standard base64); duration, width and height only when positive.
ApiResult<responses::UploadInitResponse> upload_init(
    const ApiClient& client, std::int64_t conversation_id, std::string_view filename,
    std::int64_t total_size, std::int64_t total_chunks, std::string_view checksum,
    std::string_view mime_type, const std::optional<std::string>& caption,
    const models::UploadMedia& media);
// One multipart request carrying the chunk as the file part "chunk_<index>".
ApiResult<responses::UploadChunkResponse> upload_chunk(const ApiClient& client,
                                                       std::string_view upload_id,
                                                       std::int64_t chunk_index,
                                                       std::string_view chunk_checksum,
                                                       FileBytes chunk);
ApiResult<models::Message> upload_finalize(const ApiClient& client, std::string_view upload_id);
ApiResult<models::StagedAttachment> schedule_upload_finalize(const ApiClient& client,
                                                             std::string_view upload_id);
ApiResult<Unit> upload_abort(const ApiClient& client, std::string_view upload_id);

// ---- the whole upload ----

// Sends the file into the conversation and returns the message the server made
// of it. An answer that would cut the file into more than
// uploads::kMaxChunkCount chunks is refused (Decoding) before any chunk goes out.
ApiResult<models::Message> upload_file(const ApiClient& client, std::int64_t conversation_id,
                                       FileBytes file, std::string_view filename,
                                       std::string_view mime_type,
                                       const std::optional<std::string>& caption,
                                       const models::UploadMedia& media);
// The same upload, finished as an attachment for a later scheduled message.
ApiResult<models::StagedAttachment> upload_file_staged(const ApiClient& client,
                                                       std::int64_t conversation_id, FileBytes file,
                                                       std::string_view filename,
                                                       std::string_view mime_type,
                                                       const std::optional<std::string>& caption,
                                                       const models::UploadMedia& media);

// Chunks 0 .. chunk_count - 1 on at most kChunksInFlight threads (the calling
// one included), each taking the next index in turn. After the first failure
// no further chunk starts; chunks already on the way finish. Returns the first
// failure in time. An exception inside a chunk is rethrown here once every
// thread has ended.
ApiResult<Unit> upload_chunks_parallel(const ApiClient& client, std::string_view upload_id,
                                       FileBytes file, std::int64_t chunk_size,
                                       std::int64_t chunk_count);
// Cuts chunk `chunk_index`, checksums it and sends it.
ApiResult<Unit> upload_single_chunk(const ApiClient& client, std::string_view upload_id,
                                    FileBytes file, std::int64_t chunk_index,
                                    std::int64_t chunk_size);

}  // namespace tavrin_core::api
