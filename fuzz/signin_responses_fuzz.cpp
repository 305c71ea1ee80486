// Sign-in and push-configuration answers from arbitrary JSON: no crash, every
// failure a Decoding error, and decoding is a pure function of the value.
#include <cstdint>

#include "api/responses/push_responses.hpp"
#include "api/responses/signin_responses.hpp"
#include "decode_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tavrin_fuzz::check_decoding;
  const auto input = tavrin_fuzz::json_input(data, size);
  if (!input) return 0;
  using namespace tavrin_core::api::responses;
  check_decoding<AuthLoginResponse>(*input);
  check_decoding<PushConfigResponse>(*input);
  return 0;
}
