// Message answers from arbitrary JSON: no crash, every failure a Decoding
// error, and decoding is a pure function of the value.
#include <cstdint>
#include <string_view>

#include "api/responses/message_responses.hpp"
#include "decode_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tavrin_core::net::api_client::Json;
  using tavrin_fuzz::check_decoding;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return 0;
  using namespace tavrin_core::api::responses;
  check_decoding<MessagesResponse>(value);
  check_decoding<ThreadRepliesResponse>(value);
  check_decoding<SendMessageResponse>(value);
  return 0;
}
