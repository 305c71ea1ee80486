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
  using namespace tavrin_core::api::responses;
  return tavrin_fuzz::check_all<TokensResponse, MeResponse, PairingSession, PairingStatus,
                                ThemeResponse, PushPreferences>(data, size);
}
