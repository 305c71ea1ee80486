// Message answers from arbitrary JSON: no crash, every failure a Decoding
// error, and decoding is a pure function of the value.
#include <cstdint>

#include "api/responses/message_responses.hpp"
#include "decode_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavrin_core::api::responses;
  return tavrin_fuzz::check_all<MessagesResponse, ThreadRepliesResponse, SendMessageResponse>(data,
                                                                                              size);
}
