// Message answers from arbitrary JSON: no crash, every failure a Decoding
// error, and decoding is a pure function of the value.
#include <cstdint>

#include "api/responses/message_responses.hpp"
#include "decode_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tavrin_fuzz::check_decoding;
  const auto input = tavrin_fuzz::json_input(data, size);
  if (!input) return 0;
  const auto& value = *input;
  using namespace tavrin_core::api::responses;
  check_decoding<MessagesResponse>(value);
  check_decoding<ThreadRepliesResponse>(value);
  check_decoding<SendMessageResponse>(value);
  return 0;
}
