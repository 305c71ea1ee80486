#pragma once
// Server discovery: the public branding document, read before sign-in and at
// every restore.
#include <string_view>

#include "api/endpoint.hpp"
#include "api/responses/discovery_responses.hpp"

namespace tavrin_core::api {

inline constexpr std::string_view kDiscoveryPath = "/mod-api/settings/config";

// The plain document below the base URL: no envelope, never the token. A
// duplicate key at any depth, a byte-order mark or text after the document is
// a Decoding error.
ApiResult<responses::ServerDiscovery> discover(const ApiClient& client);

// The document's text decoded as discover() does it.
ApiResult<responses::ServerDiscovery> decode_discovery(std::string_view text);

}  // namespace tavrin_core::api
