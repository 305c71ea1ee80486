// File-cloud answers from arbitrary JSON: no crash, every failure a Decoding
// error, and decoding is a pure function of the value.
#include <cstdint>
#include <string_view>

#include "api/responses/cloud_responses.hpp"
#include "models/cloud_status.hpp"
#include "net/api_client.hpp"
#include "response_check.hpp"

using fuzz_support::check_decoding;
using tavrin_core::net::api_client::Json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return 0;
  using namespace tavrin_core::api::responses;
  check_decoding<tavrin_core::models::CloudStatus>(value);
  check_decoding<CloudListing>(value);
  check_decoding<CloudSearchResult>(value);
  check_decoding<CloudFolderResult>(value);
  check_decoding<CloudShareResult>(value);
  check_decoding<CloudSaveResult>(value);
  return 0;
}
