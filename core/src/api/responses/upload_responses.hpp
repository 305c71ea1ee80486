#pragma once
// The answers of the chunked-upload actions.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "json/flex.hpp"
#include "json/record.hpp"
#include "models/message.hpp"

namespace tavrin_core::api::responses {

// The answer to "upload_init": how the server wants the file cut.
struct UploadInitResponse {
  std::string upload_id;
  std::int64_t chunk_size = 0;               // 0 and below: the client's default
  std::optional<std::int64_t> total_chunks;  // none: worked out from the chunk size
  friend bool operator==(const UploadInitResponse&, const UploadInitResponse&) = default;
};

// The answer to "upload_chunk"; read only to make sure the server took the chunk.
struct UploadChunkResponse {
  std::int64_t chunk_index = 0;
  std::optional<std::int64_t> chunk_size;
  std::string status;
  friend bool operator==(const UploadChunkResponse&, const UploadChunkResponse&) = default;
};

// The answer to "upload_finalize": the file message as sent.
struct UploadResponse {
  models::Message message;
  friend bool operator==(const UploadResponse&, const UploadResponse&) = default;
};

}  // namespace tavrin_core::api::responses

namespace tavrin_core::json {

template <>
struct Record<api::responses::UploadInitResponse> {
  using R = api::responses::UploadInitResponse;
  static constexpr std::string_view name = "UploadInitResponse";
  static constexpr auto fields =
      std::make_tuple(field("upload_id", &R::upload_id).or_default(),
                      field("chunk_size", &R::chunk_size, de_flexible_i64).or_default(),
                      field("total_chunks", &R::total_chunks, de_flexible_i64_opt).or_default());
};

template <>
struct Record<api::responses::UploadChunkResponse> {
  using R = api::responses::UploadChunkResponse;
  static constexpr std::string_view name = "UploadChunkResponse";
  static constexpr auto fields =
      std::make_tuple(field("chunk_index", &R::chunk_index, de_flexible_i64).or_default(),
                      field("chunk_size", &R::chunk_size, de_flexible_i64_opt).or_default(),
                      field("status", &R::status).or_default());
};

template <>
struct Record<api::responses::UploadResponse> {
  using R = api::responses::UploadResponse;
  static constexpr std::string_view name = "UploadResponse";
  static constexpr auto fields = std::make_tuple(field("message", &R::message));
};

}  // namespace tavrin_core::json
