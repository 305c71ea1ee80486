#include "api/discovery.hpp"

#include "json/record_shape.hpp"
#include "json/strict.hpp"

namespace tavrin_core::api {

ApiResult<responses::ServerDiscovery> discover(const ApiClient& client) {
  auto text = client.get_plain(kDiscoveryPath);
  if (!text) return fail(std::move(text).error());
  return decode_discovery(text.value());
}

ApiResult<responses::ServerDiscovery> decode_discovery(std::string_view text) {
  // Only the members the decoder reads are kept: the read limit, not the
  // document's count of values, bounds the memory.
  auto document = json::parse_strict(text, json::shape_of<responses::ServerDiscovery>());
  if (!document) return fail(ApiError{net::api_client::Decoding{std::move(document).error()}});
  return net::api_client::decode<responses::ServerDiscovery>(document.value());
}

}  // namespace tavrin_core::api
