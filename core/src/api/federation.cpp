// The federation status, identity and directory actions.
#include "api/federation.hpp"

namespace tavrin_core::api {

using responses::FederationIdentityResponse;

// The empty braces are the query: the action takes no arguments, and the decoded answer or the
// error goes back as the client returns it.
ApiResult<responses::FederationStatus> fed_status(const ApiClient& client) {
  return client.get<responses::FederationStatus>("fed_status", {});
}

ApiResult<FederationIdentityResponse> fed_identity_register(const ApiClient& client,
                                                            std::string_view public_key,
                                                            std::string_view display_name) {
  // Both members go out even when a text is empty; an empty display name is sent as "" and not
  // left out.
  return client.post<FederationIdentityResponse>(
      "fed_identity_register", {{"public_key", public_key}, {"display_name", display_name}});
}

ApiResult<FederationIdentityResponse> fed_identity_rotate(
    const ApiClient& client, std::string_view new_public_key, std::string_view rotation_signature,
    std::int64_t timestamp, const std::optional<std::string>& new_signing_pubkey,
    const std::optional<std::string>& new_display_name) {
  // The required members form the body first; the optional ones are added below, so one that is
  // not given leaves no key behind instead of a null.
  Json request = {{"new_public_key", new_public_key},
                  {"rotation_signature", rotation_signature},
                  {"timestamp", timestamp}};
  // Presence decides, not content: without a signing key but with the display name "", the body
  // has four members, the last an empty text.
  if (new_signing_pubkey) request["new_signing_pubkey"] = *new_signing_pubkey;
  if (new_display_name) request["new_display_name"] = *new_display_name;
  return client.post<FederationIdentityResponse>("fed_identity_rotate", request);
}

ApiResult<FederationIdentityResponse> fed_identity_me(const ApiClient& client) {
  return client.get<FederationIdentityResponse>("fed_identity_me", {});
}

ApiResult<responses::FederationDirectoryResponse> fed_directory_lookup(
    const ApiClient& client, std::string_view public_key) {
  // The query entry needs its own string, so the view is copied.
  return client.get<responses::FederationDirectoryResponse>(
      "fed_directory_lookup", {{"public_key", std::string(public_key)}});
}

}  // namespace tavrin_core::api
