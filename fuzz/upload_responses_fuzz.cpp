// Upload answers from arbitrary JSON: no crash, every failure a Decoding
// error, and an accepted announcement answer never plans more chunks than the
// bound or a chunk outside the file.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "api/responses/upload_responses.hpp"
#include "net/api_client.hpp"
#include "uploads/chunk_plan.hpp"

namespace {

using tavrin_core::net::api_client::Decoding;
using tavrin_core::net::api_client::Json;
namespace uploads = tavrin_core::uploads;

template <class T>
tavrin_core::net::api_client::ApiResult<T> checked(const Json& value) {
  auto decoded = tavrin_core::net::api_client::decode<T>(value);
  if (!decoded && !std::holds_alternative<Decoding>(decoded.error())) std::abort();
  return decoded;
}

void check_plan(const tavrin_core::api::responses::UploadInitResponse& answer,
                std::int64_t length) {
  const auto plan = uploads::settle_chunk_plan(length, answer.chunk_size, answer.total_chunks);
  if (!plan) return;
  if (plan->chunk_size <= 0 || plan->chunk_count < 1 || plan->chunk_count > uploads::kMaxChunkCount)
    std::abort();
  const auto size = static_cast<std::size_t>(length);
  for (const std::int64_t index : {std::int64_t{0}, plan->chunk_count - 1}) {
    const auto range = uploads::chunk_range(size, plan->chunk_size, index);
    if (range.offset > size || range.size > size - range.offset) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return 0;
  using namespace tavrin_core::api::responses;
  (void)checked<UploadChunkResponse>(value);
  (void)checked<UploadResponse>(value);
  if (const auto answer = checked<UploadInitResponse>(value)) {
    for (const std::int64_t length : {std::int64_t{0}, std::int64_t{2'500}, std::int64_t{20 << 20}})
      check_plan(answer.value(), length);
  }
  return 0;
}
