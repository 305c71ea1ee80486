#pragma once
// The file-cloud actions: the user's cloud status, browsing (pages, search,
// thumbnails, new folders) and moving items between the cloud and a chat.
// Arguments go out as given: the core neither checks names nor clamps numbers.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/endpoint.hpp"
#include "api/responses/cloud_responses.hpp"
#include "models/cloud_status.hpp"

namespace tavrin_core::api {

// A thumbnail is read whole into memory; a server that sends more than this is
// answered with Network instead of exhausting it.
inline constexpr std::size_t kCloudThumbMaxBytes = 4u * 1024u * 1024u;

ApiResult<models::CloudStatus> cloud_status(const ApiClient& client);

// One page of a folder (0: the top). "search" and "mime_filter" go out only
// when given and not empty.
ApiResult<responses::CloudListing> cloud_list(const ApiClient& client, std::int64_t folder_id,
                                              std::int64_t limit, std::int64_t offset,
                                              const std::optional<std::string>& search,
                                              const std::optional<std::string>& mime_filter);
// "q" goes out even when empty.
ApiResult<responses::CloudSearchResult> cloud_search(const ApiClient& client,
                                                     std::string_view query, std::int64_t limit,
                                                     std::int64_t offset,
                                                     const std::optional<std::string>& mime_filter);
// The thumbnail's bytes as the server sent them, without envelope; an empty
// answer is an empty byte string, a missing thumbnail NotFound.
ApiResult<std::vector<std::uint8_t>> cloud_thumb(const ApiClient& client, std::int64_t file_id);
// A parent of 0 or below means the top, like none.
ApiResult<responses::CloudFolderResult> cloud_mkdir(const ApiClient& client, std::string_view name,
                                                    std::optional<std::int64_t> parent_id);

// A new message with a copy of the cloud file attached; an empty caption is
// left out, a caption of blanks is sent as it is.
ApiResult<models::Message> cloud_attach(const ApiClient& client, std::int64_t file_id,
                                        std::int64_t conversation_id,
                                        const std::optional<std::string>& caption);
// A message pointing at the item in the cloud. `item_type`, `permission` and
// `expires_at` are the server's vocabulary, passed through unchecked; empty
// permission and expiry are left out.
ApiResult<responses::CloudShareResult> cloud_share(const ApiClient& client,
                                                   std::string_view item_type, std::int64_t item_id,
                                                   std::int64_t conversation_id,
                                                   const std::optional<std::string>& permission,
                                                   const std::optional<std::string>& expires_at);
// A chat attachment saved into the cloud; a folder of 0 or below and an empty
// name are left out (the server then picks the top and the attachment's name).
ApiResult<responses::CloudSaveResult> cloud_save(const ApiClient& client,
                                                 std::int64_t attachment_id,
                                                 std::optional<std::int64_t> folder_id,
                                                 const std::optional<std::string>& name);

}  // namespace tavrin_core::api
