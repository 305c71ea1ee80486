// Scheduled messages through the facade: list, create, change and cancel,
// each one exchange converted into records. Their files are staged by the
// upload operations.
#include <string>
#include <utility>
#include <vector>

#include "api/activity.hpp"
#include "ffi/record_lists.hpp"
#include "ffi/scheduled_records.hpp"
#include "ffi/server_call.hpp"
#include "xbind/core_operations.hpp"

namespace tavrin_core::ffi {
namespace {

using net::api_client::ApiClient;

// A named function with one signature, because to_ffi is overloaded and cannot be passed to
// server_call as a converter by its bare name.
FfiScheduledMessage scheduled(models::ScheduledMessage message) {
  return to_ffi(std::move(message));
}

}  // namespace

Result<std::vector<FfiScheduledMessage>, FfiApiError> fficlient::scheduled_messages(
    FfiClient& self, std::optional<std::int64_t> conversation_id) {
  // Capturing by reference is fine because server_call runs the exchange and the conversion before
  // it returns. An absent conversation_id is passed on as absent.
  return server_call(
      self,
      [&](const ApiClient& client) { return api::scheduled_messages(client, conversation_id); },
      [](std::vector<models::ScheduledMessage> listed) { return to_ffi_list(std::move(listed)); });
}

Result<FfiScheduledMessage, FfiApiError> fficlient::schedule_create(
    FfiClient& self, std::int64_t conversation_id, std::int64_t scheduled_at, std::string body,
    std::optional<std::int64_t> reply_to_id, std::vector<FfiStagedAttachment> attachments) {
  // The records are converted before the exchange, in the caller's order, so the exchange itself
  // only reads the finished list.
  std::vector<models::StagedAttachment> staged;
  staged.reserve(attachments.size());
  for (auto& attachment : attachments) staged.push_back(from_ffi(std::move(attachment)));
  return server_call(
      self,
      [&](const ApiClient& client) {
        // The empty braces pass a default value for an argument that this operation does not offer
        // to the application.
        return api::schedule_create(client, conversation_id, scheduled_at, body, reply_to_id, {},
                                    staged);
      },
      scheduled);
}

Result<FfiScheduledMessage, FfiApiError> fficlient::schedule_update(
    FfiClient& self, std::int64_t schedule_id, std::optional<std::int64_t> scheduled_at,
    std::optional<std::string> body) {
  return server_call(
      self,
      [&](const ApiClient& client) {
        // Moving the captured body works only because server_call invokes the exchange once; its
        // other mention there sits in decltype and is never run. A repeated exchange would find a
        // moved-from text.
        return api::schedule_update(client, schedule_id, scheduled_at, std::move(body));
      },
      scheduled);
}

Result<bool, FfiApiError> fficlient::schedule_cancel(FfiClient& self, std::int64_t schedule_id) {
  // The bool is the server call's own answer, so a false is still a successful result and distinct
  // from an FfiApiError.
  return server_call(
      self, [&](const ApiClient& client) { return api::schedule_cancel(client, schedule_id); },
      as_is);
}

}  // namespace tavrin_core::ffi
