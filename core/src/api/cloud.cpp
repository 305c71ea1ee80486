/*
 * Builds the requests for cloud files and hands them to the client, whose result each call returns
 * unchanged. Reads send a Query of text pairs, while changes post a Json body. The small helpers
 * at the top decide which optional arguments are sent: one that is absent, empty or, for some ids,
 * not positive leaves no key behind. Required arguments go out as they are, without a check here.
 */
#include "api/cloud.hpp"

#include <utility>

namespace tavrin_core::api {

namespace {

// Query values are text, so an id of 42 becomes "42".
QueryPair pair(std::string key, std::int64_t value) {
  return {std::move(key), std::to_string(value)};
}

// Treats an empty string like an absent one, so callers can pass an untouched text field straight
// through.
bool given(const std::optional<std::string>& text) { return text && !text->empty(); }

void add_if_given(Query& query, const char* key, const std::optional<std::string>& text) {
  if (given(text)) query.push_back({key, *text});
}

void add_if_given(Json& body, const char* key, const std::optional<std::string>& text) {
  if (given(text)) body[key] = *text;
}

// Zero and negative ids count as not given: cloud_mkdir with parent_id 0 sends only the name.
void add_if_positive(Json& body, const char* key, std::optional<std::int64_t> id) {
  if (id && *id > 0) body[key] = *id;
}

}  // namespace

ApiResult<models::CloudStatus> cloud_status(const ApiClient& client) {
  return client.get<models::CloudStatus>("cloud_status", {});
}

ApiResult<responses::CloudListing> cloud_list(const ApiClient& client, std::int64_t folder_id,
                                              std::int64_t limit, std::int64_t offset,
                                              const std::optional<std::string>& search,
                                              const std::optional<std::string>& mime_filter) {
  // Unlike the optional ids in the bodies below, folder_id is sent even when it is 0, as are limit
  // and offset.
  Query query{pair("folder_id", folder_id), pair("limit", limit), pair("offset", offset)};
  add_if_given(query, "search", search);
  add_if_given(query, "mime_filter", mime_filter);
  return client.get<responses::CloudListing>("cloud_list", query);
}

ApiResult<responses::CloudSearchResult> cloud_search(
    const ApiClient& client, std::string_view query, std::int64_t limit, std::int64_t offset,
    const std::optional<std::string>& mime_filter) {
  Query pairs{{"q", std::string(query)}, pair("limit", limit), pair("offset", offset)};
  add_if_given(pairs, "mime_filter", mime_filter);
  return client.get<responses::CloudSearchResult>("cloud_search", pairs);
}

ApiResult<std::vector<std::uint8_t>> cloud_thumb(const ApiClient& client, std::int64_t file_id) {
  // The answer is taken as raw bytes rather than unpacked from JSON, with the sign-in attached and
  // kCloudThumbMaxBytes passed as the limit.
  return client.call_raw("cloud_thumb", net::api_client::kMessengerModule,
                         {pair("file_id", file_id)}, /*use_auth=*/true, kCloudThumbMaxBytes);
}

ApiResult<responses::CloudFolderResult> cloud_mkdir(const ApiClient& client, std::string_view name,
                                                    std::optional<std::int64_t> parent_id) {
  Json body = {{"name", name}};
  add_if_positive(body, "parent_id", parent_id);
  return client.post<responses::CloudFolderResult>("cloud_mkdir", body);
}

ApiResult<models::Message> cloud_attach(const ApiClient& client, std::int64_t file_id,
                                        std::int64_t conversation_id,
                                        const std::optional<std::string>& caption) {
  Json body = {{"file_id", file_id}, {"conversation_id", conversation_id}};
  add_if_given(body, "caption", caption);
  return client.post<models::Message>("cloud_attach", body);
}

ApiResult<responses::CloudShareResult> cloud_share(const ApiClient& client,
                                                   std::string_view item_type, std::int64_t item_id,
                                                   std::int64_t conversation_id,
                                                   const std::optional<std::string>& permission,
                                                   const std::optional<std::string>& expires_at) {
  // The type and both ids are always present; permission and expires_at go out as the caller's
  // text, with no check of their form.
  Json body = {
      {"item_type", item_type}, {"item_id", item_id}, {"conversation_id", conversation_id}};
  add_if_given(body, "permission", permission);
  add_if_given(body, "expires_at", expires_at);
  return client.post<responses::CloudShareResult>("cloud_share", body);
}

ApiResult<responses::CloudSaveResult> cloud_save(const ApiClient& client,
                                                 std::int64_t attachment_id,
                                                 std::optional<std::int64_t> folder_id,
                                                 const std::optional<std::string>& name) {
  // With folder_id 0 and an empty name the body holds attachment_id alone.
  Json body = {{"attachment_id", attachment_id}};
  add_if_positive(body, "folder_id", folder_id);
  add_if_given(body, "name", name);
  return client.post<responses::CloudSaveResult>("cloud_save", body);
}

}  // namespace tavrin_core::api
