/*
 * Sends the account requests through the given client, one request per call. tokens and
 * profile_avatar take the wanted part out of the answer and pass on the error of a failed call;
 * the other two return the client's result as it is.
 */
#include "api/account.hpp"

#include <utility>

namespace tavrin_core::api {

ApiResult<std::vector<responses::TokenInfo>> tokens(const ApiClient& client) {
  auto answer = client.get<responses::TokensResponse>("auth_tokens", {});
  if (!answer) return fail(std::move(answer).error());
  return std::move(answer).value().tokens;
}

ApiResult<Unit> revoke_token(const ApiClient& client, std::int64_t token_id) {
  return client.post_unit("auth_revoke", {{"token_id", token_id}});
}

ApiResult<responses::MeResponse> profile_update(const ApiClient& client,
                                                std::string_view status_text) {
  return client.post<responses::MeResponse>("profile_update", {{"status_text", status_text}});
}

ApiResult<std::string> profile_avatar(const ApiClient& client, std::span<const std::uint8_t> bytes,
                                      std::string_view file_name, std::string_view content_type) {
  const MultipartFile file{.field_name = "file",
                           .file_name = std::string(file_name),
                           .content_type = std::string(content_type),
                           .content = bytes};
  auto data = client.call_multipart("profile_avatar", {}, file);
  if (!data) return fail(std::move(data).error());
  const Json& value = data.value();
  // A missing or non-text URL is not a failure: the upload itself succeeded.
  if (value.is_object()) {
    const auto url = value.find("avatar_url");
    // Both checks are needed: get<std::string> throws on null or a number.
    if (url != value.end() && url->is_string()) return url->get<std::string>();
  }
  // Reached for data that is no object, has no avatar_url or holds one that is not text, such as
  // null.
  return std::string{};
}

}  // namespace tavrin_core::api
