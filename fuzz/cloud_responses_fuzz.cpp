// File-cloud answers from arbitrary JSON: no crash, every failure a Decoding
// error, and decoding is a pure function of the value.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "api/responses/cloud_responses.hpp"
#include "models/cloud_status.hpp"
#include "net/api_client.hpp"

namespace {

using tavrin_core::net::api_client::Decoding;
using tavrin_core::net::api_client::Json;

template <class T>
void check(const Json& value) {
  auto first = tavrin_core::net::api_client::decode<T>(value);
  if (!first && !std::holds_alternative<Decoding>(first.error())) std::abort();
  auto second = tavrin_core::net::api_client::decode<T>(value);
  if (first.has_value() != second.has_value()) std::abort();
  if (first && !(first.value() == second.value())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return 0;
  using namespace tavrin_core::api::responses;
  check<tavrin_core::models::CloudStatus>(value);
  check<CloudListing>(value);
  check<CloudSearchResult>(value);
  check<CloudFolderResult>(value);
  check<CloudShareResult>(value);
  check<CloudSaveResult>(value);
  return 0;
}
