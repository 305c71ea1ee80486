#pragma once
// Federation state, the user's federation identity and the directory. Keys,
// signatures and names pass through unchanged: the core neither makes nor
// checks a signature here.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api/endpoint.hpp"
#include "api/responses/federation_responses.hpp"

namespace tavrin_core::api {

ApiResult<responses::FederationStatus> fed_status(const ApiClient& client);
ApiResult<responses::FederationIdentityResponse> fed_identity_register(
    const ApiClient& client, std::string_view public_key, std::string_view display_name);
// The two optional members go out only when given (an empty text is given).
ApiResult<responses::FederationIdentityResponse> fed_identity_rotate(
    const ApiClient& client, std::string_view new_public_key, std::string_view rotation_signature,
    std::int64_t timestamp, const std::optional<std::string>& new_signing_pubkey,
    const std::optional<std::string>& new_display_name);
// The user's own identity ("fed_identity_me"); no identity is no error.
ApiResult<responses::FederationIdentityResponse> fed_identity_me(const ApiClient& client);
// `found` false is no error either.
ApiResult<responses::FederationDirectoryResponse> fed_directory_lookup(const ApiClient& client,
                                                                       std::string_view public_key);

}  // namespace tavrin_core::api
