// Account, pairing, theme and push-preference answers from arbitrary JSON: no
// crash, every failure a Decoding error, and decoding is a pure function of
// the value.
#include <cstdint>
#include <string_view>

#include "api/responses/account_responses.hpp"
#include "api/responses/pairing_responses.hpp"
#include "api/responses/push_registration_responses.hpp"
#include "api/responses/theme_responses.hpp"
#include "net/api_client.hpp"
#include "response_check.hpp"

using fuzz_support::check_decoding;
using tavrin_core::net::api_client::Json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return 0;
  using namespace tavrin_core::api::responses;
  check_decoding<TokensResponse>(value);
  check_decoding<MeResponse>(value);
  check_decoding<PairingSession>(value);
  check_decoding<PairingStatus>(value);
  check_decoding<ThemeResponse>(value);
  check_decoding<PushPreferences>(value);
  return 0;
}
