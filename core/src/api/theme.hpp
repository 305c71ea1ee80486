#pragma once
// The server's theme and brand logo, beside the discovery document.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "api/endpoint.hpp"
#include "api/responses/theme_responses.hpp"

namespace tavrin_core::api {

// The most logo bytes a server can make the client hold; a logo is a small
// image, and a longer answer fails as Network instead of being kept.
inline constexpr std::size_t kBrandLogoMaxBytes = 4u * 1024u * 1024u;

// With the bearer token when the client holds one.
ApiResult<responses::ThemeResponse> theme(const ApiClient& client);
// The logo's bytes as received (any length up to kBrandLogoMaxBytes, zero
// included); never carries the token.
ApiResult<std::vector<std::uint8_t>> brand_logo(const ApiClient& client);

}  // namespace tavrin_core::api
