#include "api/discovery.hpp"

#include "json/strict.hpp"

namespace tavrin_core::api {

ApiResult<responses::ServerDiscovery> discover(const ApiClient& client) {
  auto text = client.get_plain(kDiscoveryPath);
  if (!text) return fail(std::move(text).error());
  return decode_discovery(text.value());
}

ApiResult<responses::ServerDiscovery> decode_discovery(std::string_view text) {
  auto document = json::parse_strict(text);
  if (!document) return fail(ApiError{net::api_client::Decoding{std::move(document).error()}});
  return net::api_client::decode<responses::ServerDiscovery>(document.value());
}

}  // namespace tavrin_core::api
