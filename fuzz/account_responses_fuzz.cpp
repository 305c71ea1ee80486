// Account, pairing, theme and push-preference answers from arbitrary JSON: no
// crash, every failure a Decoding error, and decoding is a pure function of
// the value.
#include <cstdint>

#include "api/responses/account_responses.hpp"
#include "api/responses/pairing_responses.hpp"
#include "api/responses/push_registration_responses.hpp"
#include "api/responses/theme_responses.hpp"
#include "decode_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tavrin_fuzz::check_decoding;
  const auto input = tavrin_fuzz::json_input(data, size);
  if (!input) return 0;
  const auto& value = *input;
  using namespace tavrin_core::api::responses;
  check_decoding<TokensResponse>(value);
  check_decoding<MeResponse>(value);
  check_decoding<PairingSession>(value);
  check_decoding<PairingStatus>(value);
  check_decoding<ThemeResponse>(value);
  check_decoding<PushPreferences>(value);
  return 0;
}
