// Upload answers from arbitrary JSON: the shared decoding property, and an
// accepted announcement answer never plans more chunks than the bound or a
// chunk outside the file.
#include <cstdint>
#include <cstdlib>

#include "api/responses/upload_responses.hpp"
#include "decode_check.hpp"
#include "uploads/chunk_plan.hpp"

namespace {

namespace uploads = tavrin_core::uploads;
using tavrin_core::api::responses::UploadInitResponse;

// Settles a plan for a file of `length` bytes from the answer's figures and aborts if it breaks a
// bound; an answer that yields no plan passes.
void check_plan(const UploadInitResponse& answer, std::int64_t length) {
  const auto plan = uploads::settle_chunk_plan(length, answer.chunk_size, answer.total_chunks);
  if (!plan) return;
  // The count of at least 1 also keeps the last index used below from going negative.
  if (plan->chunk_size <= 0 || plan->chunk_count < 1 || plan->chunk_count > uploads::kMaxChunkCount)
    std::abort();
  const auto size = static_cast<std::size_t>(length);
  // Only the first and last chunk are tried; with a single chunk both are index 0.
  for (const std::int64_t index : {std::int64_t{0}, plan->chunk_count - 1}) {
    const auto range = uploads::chunk_range(size, plan->chunk_size, index);
    // Comparing with the bytes left after the offset avoids a sum that could wrap, and the first
    // test keeps that subtraction from underflowing.
    if (range.offset > size || range.size > size - range.offset) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto value = tavrin_fuzz::json_input(data, size);
  if (!value) return 0;
  using namespace tavrin_core::api::responses;
  tavrin_fuzz::check_decoding<UploadChunkResponse>(*value);
  tavrin_fuzz::check_decoding<UploadResponse>(*value);
  tavrin_fuzz::check_decoding<UploadInitResponse>(*value);
  if (const auto answer = tavrin_core::net::api_client::decode<UploadInitResponse>(*value)) {
    // An empty file, 2,500 bytes and 20 MiB (20 << 20 = 20,971,520 bytes).
    for (const std::int64_t length : {std::int64_t{0}, std::int64_t{2'500}, std::int64_t{20 << 20}})
      check_plan(answer.value(), length);
  }
  return 0;
}
