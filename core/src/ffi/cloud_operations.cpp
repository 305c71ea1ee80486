// The file-cloud operations of the facade, each one exchange through the
// cloud endpoints, and the two verdicts the application asks without one.
#include <string>
#include <utility>
#include <variant>

#include "api/cloud.hpp"
#include "cloud/verdicts.hpp"
#include "ffi/cloud_records.hpp"
#include "ffi/message_records.hpp"
#include "ffi/record_lists.hpp"
#include "ffi/server_call.hpp"
#include "xbind/core_operations.hpp"

namespace tavrin_core::ffi {
namespace {

using net::api_client::ApiClient;
using net::api_client::ApiResult;
using Thumbnail = std::optional<std::vector<std::uint8_t>>;

// The records of this family convert one to one.
inline constexpr auto converted = [](auto answer) { return to_ffi(std::move(answer)); };

// A file without a thumbnail is answered with an empty body or NotFound;
// either is "none", not a failure.
ApiResult<Thumbnail> thumbnail_of(ApiResult<std::vector<std::uint8_t>> answer) {
  // The success path below reads value(), so failures have to leave here first.
  if (!answer) {
    // NotFound turns into a success holding no thumbnail; any other error goes on unchanged and
    // still reaches the caller as a failure.
    if (std::holds_alternative<net::api_client::NotFound>(answer.error())) return Thumbnail{};
    return fail(std::move(answer).error());
  }
  // An answer of 0 bytes gives none, one of 512 bytes gives those 512 bytes, so a thumbnail that
  // is present has at least one byte.
  if (answer.value().empty()) return Thumbnail{};
  return Thumbnail{std::move(answer).value()};
}

}  // namespace

Result<FfiCloudStatus, FfiApiError> fficlient::cloud_status(FfiClient& self) {
  // converted picks the to_ffi overload by the type the endpoint returns, here the status. An
  // endpoint with a new answer type needs its own overload before it can be used this way.
  return server_call(
      self, [](const ApiClient& client) { return api::cloud_status(client); }, converted);
}

Result<FfiCloudListing, FfiApiError> fficlient::cloud_list(FfiClient& self, std::int64_t folder_id,
                                                           std::int64_t limit, std::int64_t offset,
                                                           std::optional<std::string> search,
                                                           std::optional<std::string> mime_filter) {
  // The lambda captures the parameters by reference, which spares copies but ties it to this call:
  // it has to run before the function returns and must not be stored for later. The other
  // operations with arguments rely on the same rule.
  return server_call(
      self,
      [&](const ApiClient& client) {
        return api::cloud_list(client, folder_id, limit, offset, search, mime_filter);
      },
      converted);
}

// The server's echo of the query and its total are not the application's concern.
Result<std::vector<FfiCloudFile>, FfiApiError> fficlient::cloud_search(
    FfiClient& self, std::string query, std::int64_t limit, std::int64_t offset,
    std::optional<std::string> mime_filter) {
  return server_call(
      self,
      [&](const ApiClient& client) {
        return api::cloud_search(client, query, limit, offset, mime_filter);
      },
      [](api::responses::CloudSearchResult found) { return to_ffi_list(std::move(found.files)); });
}

Result<Thumbnail, FfiApiError> fficlient::cloud_thumb(FfiClient& self, std::int64_t file_id) {
  // thumbnail_of sits inside the exchange step because NotFound can still be told apart there; in
  // the result the error is already an FfiApiError. Its value has the final type, so as_is passes
  // it on. The caller sees a failure, a success without a picture, or a success with bytes.
  return server_call(
      self,
      [&](const ApiClient& client) { return thumbnail_of(api::cloud_thumb(client, file_id)); },
      as_is);
}

Result<FfiCloudFolder, FfiApiError> fficlient::cloud_mkdir(FfiClient& self, std::string name,
                                                           std::optional<std::int64_t> parent_id) {
  // The answer wraps the new folder, so the converter unwraps it before choosing the record. A
  // missing parent_id is handed to the endpoint as missing, not replaced by a number here.
  return server_call(
      self, [&](const ApiClient& client) { return api::cloud_mkdir(client, name, parent_id); },
      [](api::responses::CloudFolderResult made) { return to_ffi(std::move(made.folder)); });
}

Result<FfiCloudSaveResult, FfiApiError> fficlient::cloud_save(FfiClient& self,
                                                              std::int64_t attachment_id,
                                                              std::optional<std::int64_t> folder_id,
                                                              std::optional<std::string> name) {
  // The record brings the saved file and, if the server sent one, the quota.
  return server_call(
      self,
      [&](const ApiClient& client) {
        return api::cloud_save(client, attachment_id, folder_id, name);
      },
      converted);
}

Result<FfiCloudShareResult, FfiApiError> fficlient::cloud_share(
    FfiClient& self, std::string item_type, std::int64_t item_id, std::int64_t conversation_id,
    std::optional<std::string> permission, std::optional<std::string> expires_at) {
  // A successful Result is not the whole story: the record has its own without_right and failed
  // fields beside shared_with, and a caller has to read those too.
  return server_call(
      self,
      [&](const ApiClient& client) {
        return api::cloud_share(client, item_type, item_id, conversation_id, permission,
                                expires_at);
      },
      converted);
}

Result<FfiMessage, FfiApiError> fficlient::cloud_attach(FfiClient& self, std::int64_t file_id,
                                                        std::int64_t conversation_id,
                                                        std::optional<std::string> caption) {
  // The answer becomes a message record, so this conversion is not among those of
  // cloud_records.hpp.
  return server_call(
      self,
      [&](const ApiClient& client) {
        return api::cloud_attach(client, file_id, conversation_id, caption);
      },
      converted);
}

FfiCloudSendVerdict func::cloud_send_mode(FfiCloudFile file, FfiCloudStatus status,
                                          bool chat_encrypted) {
  // Takes no client, so neither lock nor network is involved. The records go back into model types
  // because the rule is written against those; the verdict is as current as the status the caller
  // passes in.
  return to_ffi(
      cloud::cloud_send_mode(from_ffi(file), ffi_cloud_status_zurueck(status), chat_encrypted));
}

FfiCloudSaveVerdict func::cloud_save_verdict(std::int64_t bytes, bool chat_encrypted,
                                             FfiCloudStatus status, bool already_confirmed) {
  // Size and flags pass through as they are; the status alone needs converting back.
  return to_ffi(cloud::cloud_save_verdict(bytes, chat_encrypted, ffi_cloud_status_zurueck(status),
                                          already_confirmed));
}

}  // namespace tavrin_core::ffi
