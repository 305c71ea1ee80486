// File-cloud answers from arbitrary JSON: no crash, every failure a Decoding
// error, and decoding is a pure function of the value.
#include <cstdint>

#include "api/responses/cloud_responses.hpp"
#include "decode_check.hpp"
#include "models/cloud_status.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tavrin_fuzz::check_decoding;
  const auto input = tavrin_fuzz::json_input(data, size);
  if (!input) return 0;
  const auto& value = *input;
  using namespace tavrin_core::api::responses;
  check_decoding<tavrin_core::models::CloudStatus>(value);
  check_decoding<CloudListing>(value);
  check_decoding<CloudSearchResult>(value);
  check_decoding<CloudFolderResult>(value);
  check_decoding<CloudShareResult>(value);
  check_decoding<CloudSaveResult>(value);
  return 0;
}
