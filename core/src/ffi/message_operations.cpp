// The message, search and activity operations of the facade: each one
// exchange through the endpoint families, converted into records.
#include <string>
#include <utility>

#include "api/activity.hpp"
#include "api/messages.hpp"
#include "ffi/record_lists.hpp"
#include "ffi/server_call.hpp"
#include "xbind/core_operations.hpp"

namespace tavrin_core::ffi {
namespace {

using net::api_client::ApiClient;

// to_ffi is overloaded, so its bare name cannot be passed to server_call as a conversion. This
// wrapper picks the overload for messages, for the calls that answer with one message.
FfiMessage stored(models::Message message) { return to_ffi(std::move(message)); }

}  // namespace

Result<FfiMessagePage, FfiApiError> fficlient::messages(FfiClient& self,
                                                        std::int64_t conversation_id,
                                                        std::int64_t limit,
                                                        std::optional<std::int64_t> before_id) {
  return server_call(
      self,
      [&](const ApiClient& client) {
        // An absent `before_id` is passed on as absent; this layer puts no number such as 0 in its
        // place.
        return api::messages(client, conversation_id, limit, before_id);
      },
      [](api::responses::MessagesResponse page) {
        // If the server leaves out `has_more`, it counts as false, so a caller that loads page
        // after page stops instead of asking for ever.
        return FfiMessagePage{to_ffi_list(std::move(page.messages)), page.has_more.value_or(false)};
      });
}

Result<std::vector<FfiMessage>, FfiApiError> fficlient::pinned_messages(
    FfiClient& self, std::int64_t conversation_id) {
  return server_call(
      self,
      [&](const ApiClient& client) {
        // This request is made directly on the client by its name, with the id written as text
        // because parameters travel as strings. It reads the same answer type as a normal message
        // page.
        return client.get<api::responses::MessagesResponse>(
            "pinned_messages", {{"conversation_id", std::to_string(conversation_id)}});
      },
      [](api::responses::MessagesResponse page) { return to_ffi_list(std::move(page.messages)); });
}

Result<FfiMessage, FfiApiError> fficlient::send_message(FfiClient& self,
                                                        std::int64_t conversation_id,
                                                        std::string body,
                                                        std::optional<std::int64_t> reply_to_id) {
  // A message that answers no other is marked by an absent `reply_to_id`, not by a special number.
  // What comes back is the message from the server's answer, with the id that later edits,
  // reactions and replies need.
  return server_call(
      self,
      [&](const ApiClient& client) {
        return api::send_message(client, conversation_id, body, reply_to_id, {});
      },
      stored);
}

Result<FfiMessage, FfiApiError> fficlient::thread_reply(FfiClient& self, std::int64_t message_id,
                                                        std::string body,
                                                        bool also_send_to_channel) {
  // The caller names the message being replied to and no conversation. The answer is a single
  // message, even when `also_send_to_channel` is set.
  return server_call(
      self,
      [&](const ApiClient& client) {
        return api::thread_reply(client, message_id, body, also_send_to_channel);
      },
      stored);
}

Result<FfiThreadPage, FfiApiError> fficlient::thread_replies(
    FfiClient& self, std::int64_t message_id, std::int64_t limit,
    std::optional<std::int64_t> before_id) {
  return server_call(
      self,
      [&](const ApiClient& client) {
        return api::thread_replies(client, message_id, limit, before_id);
      },
      [](api::responses::ThreadRepliesResponse page) {
        // The root message comes apart from the replies, so a caller that loads several pages must
        // not add it to its list each time. A missing `has_more` again means that there are no
        // more.
        return FfiThreadPage{to_ffi(std::move(page.root_message)),
                             to_ffi_list(std::move(page.replies)), page.has_more.value_or(false)};
      });
}

Result<FfiMessage, FfiApiError> fficlient::forward_message(FfiClient& self, std::int64_t message_id,
                                                           std::int64_t conversation_id) {
  // Both ids are plain numbers and swapping them would compile: first the message to forward, then
  // the conversation it goes to. The returned record is the message from the answer, not the one
  // that was passed in.
  return server_call(
      self,
      [&](const ApiClient& client) {
        return api::forward_message(client, message_id, conversation_id);
      },
      stored);
}

Result<Unit, FfiApiError> fficlient::edit_message(FfiClient& self, std::int64_t message_id,
                                                  std::string body) {
  // Without a conversion function the result holds only success or an error. The changed message
  // is not returned, so the caller updates its own copy or fetches it again.
  return server_call(
      self, [&](const ApiClient& client) { return api::edit_message(client, message_id, body); });
}

Result<Unit, FfiApiError> fficlient::delete_message(FfiClient& self, std::int64_t message_id) {
  return server_call(
      self, [&](const ApiClient& client) { return api::delete_message(client, message_id); });
}

Result<Unit, FfiApiError> fficlient::pin_message(FfiClient& self, std::int64_t message_id,
                                                 std::string action) {
  // The action is handed on as text and not interpreted here, so a word the server does not know
  // can show up only as an error of the call.
  return server_call(
      self, [&](const ApiClient& client) { return api::pin_message(client, message_id, action); });
}

Result<Unit, FfiApiError> fficlient::send_reaction(FfiClient& self, std::int64_t message_id,
                                                   std::string emoji, std::string action) {
  // Emoji and action are both texts, so their order matters and the compiler cannot check it. One
  // function covers each kind of change to a reaction, told apart by `action` alone.
  return server_call(self, [&](const ApiClient& client) {
    return api::send_reaction(client, message_id, emoji, action);
  });
}

Result<Unit, FfiApiError> fficlient::mark_read(FfiClient& self, std::int64_t conversation_id) {
  // Works on the whole conversation: no message id is taken, so the caller cannot mark only a part
  // of it through this call.
  return server_call(
      self, [&](const ApiClient& client) { return api::mark_read(client, conversation_id); });
}

Result<Unit, FfiApiError> fficlient::mark_delivered(FfiClient& self, std::int64_t conversation_id) {
  // Separate from marking as read; neither call triggers the other here, so the application makes
  // each one when it applies.
  return server_call(
      self, [&](const ApiClient& client) { return api::mark_delivered(client, conversation_id); });
}

Result<std::vector<FfiReadStatus>, FfiApiError> fficlient::read_status(
    FfiClient& self, std::int64_t conversation_id) {
  // The lambda names the element type because to_ffi_list serves several kinds of record and
  // cannot be passed by its bare name.
  return server_call(
      self, [&](const ApiClient& client) { return api::read_status(client, conversation_id); },
      [](std::vector<api::responses::ReadStatusEntry> entries) {
        return to_ffi_list(std::move(entries));
      });
}

Result<Unit, FfiApiError> fficlient::send_typing(FfiClient& self, std::int64_t conversation_id) {
  return server_call(
      self, [&](const ApiClient& client) { return api::send_typing(client, conversation_id); });
}

Result<std::optional<FfiLinkPreview>, FfiApiError> fficlient::link_preview(FfiClient& self,
                                                                           std::string url) {
  // The conversion states its return type because its two returns differ, an empty optional and a
  // record, and no common type could be deduced. A page without a preview is a success with an
  // empty optional, not an error.
  return server_call(
      self, [&](const ApiClient& client) { return api::link_preview(client, url); },
      [](std::optional<api::responses::LinkPreview> preview) -> std::optional<FfiLinkPreview> {
        if (!preview) return std::nullopt;
        return to_ffi(std::move(*preview));
      });
}

Result<std::vector<FfiSearchResult>, FfiApiError> fficlient::search(FfiClient& self,
                                                                    std::string query,
                                                                    std::int64_t limit) {
  // Only the list of results is taken from the answer. A search that finds nothing gives an empty
  // list.
  return server_call(
      self, [&](const ApiClient& client) { return api::search(client, query, limit); },
      [](api::responses::SearchResponse found) { return to_ffi_list(std::move(found.results)); });
}

Result<FfiActivityPage, FfiApiError> fficlient::activity(FfiClient& self,
                                                         std::optional<std::int64_t> before_id,
                                                         std::int64_t limit,
                                                         std::optional<std::string> filter) {
  // Here `before_id` comes before `limit`, the reverse of the order in messages(). With two plain
  // numbers a mix-up would compile.
  return server_call(
      self,
      [&](const ApiClient& client) { return api::activity(client, before_id, limit, filter); },
      [](models::ActivityResponse page) {
        // `has_more` and the unread count are copied without a fallback, unlike in the message
        // pages, where the flag may be missing.
        return FfiActivityPage{to_ffi_list(std::move(page.activities)), page.has_more,
                               page.unread_count};
      });
}

Result<std::int64_t, FfiApiError> fficlient::mark_activity_read(FfiClient& self,
                                                                std::int64_t activity_id) {
  // Unlike marking a conversation as read, this returns a number, handed on unchanged from the
  // endpoint function.
  return server_call(
      self, [&](const ApiClient& client) { return api::mark_activity_read(client, activity_id); },
      as_is);
}

Result<std::int64_t, FfiApiError> fficlient::mark_all_activities_read(FfiClient& self) {
  // Takes no id and captures nothing, because the request depends on the client alone. The number
  // returned is passed on in the same way as for a single activity.
  return server_call(
      self, [](const ApiClient& client) { return api::mark_all_activities_read(client); }, as_is);
}

}  // namespace tavrin_core::ffi
