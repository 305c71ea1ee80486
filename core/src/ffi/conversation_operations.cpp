// The conversation, group, channel and user operations of the facade: each
// one exchange through the endpoint families, converted into records.
#include <string>
#include <utility>

#include "api/activity.hpp"
#include "api/conversations.hpp"
#include "ffi/record_lists.hpp"
#include "ffi/server_call.hpp"
#include "xbind/core_operations.hpp"

namespace tavrin_core::ffi {
namespace {

using models::ConversationDetail;
using net::api_client::ApiClient;
using Conversations = std::vector<FfiConversation>;

// Shared by the plain and the archived list: both answers have the same shape and differ in the
// action name alone. A const client is enough, since no call here changes the session.
Result<Conversations, FfiApiError> conversation_list(const FfiClient& self, const char* action) {
  return server_call(
      self,
      [&](const ApiClient& client) {
        // The empty braces mean the action is sent without parameters of its own.
        return client.get<api::responses::ConversationsResponse>(action, {});
      },
      [](api::responses::ConversationsResponse listed) {
        // Keeps the conversations and drops the envelope around them.
        return to_ffi_list(std::move(listed.conversations));
      });
}

// The three readers of one conversation's detail share its request; each
// keeps one part of the answer.
template <class Keep>
auto from_detail(const FfiClient& self, std::int64_t id, Keep keep) {
  // Keep decides the result type, which is why the return type is auto: one reader yields a single
  // record, the others lists. Each use sends its own request, so calling two readers for one
  // conversation costs two exchanges, and their answers may reflect different moments.
  return server_call(
      self, [&](const ApiClient& client) { return api::conversation(client, id); }, keep);
}

// to_ffi is overloaded and cannot be passed as an argument without choosing an overload; this
// function makes that choice by its parameter type. It serves the channel update as well as the
// creating calls.
FfiConversation created(models::Conversation conversation) {
  return to_ffi(std::move(conversation));
}

// Names one overload for lists of users, so it can be handed over directly or called from another
// converter.
std::vector<FfiUser> user_list(std::vector<models::UserInfo> users) {
  return to_ffi_list(std::move(users));
}

}  // namespace

Result<Conversations, FfiApiError> fficlient::conversations(FfiClient& self) {
  return conversation_list(self, "conversations");
}

// Has the same result type as the active list; the records carry no archive mark, so the caller
// must remember which list it asked for.
Result<Conversations, FfiApiError> fficlient::archived_conversations(FfiClient& self) {
  return conversation_list(self, "archived_conversations");
}

Result<FfiConversation, FfiApiError> fficlient::conversation(FfiClient& self, std::int64_t id) {
  return from_detail(
      self, id, [](ConversationDetail detail) { return to_ffi(std::move(detail.conversation)); });
}

Result<std::vector<FfiParticipant>, FfiApiError> fficlient::participants(
    FfiClient& self, std::int64_t conversation_id) {
  // Fetches the whole detail and moves the participants out; the rest of the answer is discarded.
  return from_detail(self, conversation_id, [](ConversationDetail detail) {
    return to_ffi_list(std::move(detail.participants));
  });
}

Result<Conversations, FfiApiError> fficlient::channels(FfiClient& self, std::int64_t group_id) {
  return from_detail(self, group_id, [](ConversationDetail detail) {
    // A detail without a channel list gives an empty list and still counts as success, so the
    // caller cannot tell "no list sent" from "no channels".
    return to_ffi_list(std::move(detail.channels).value_or(std::vector<models::Conversation>{}));
  });
}

Result<FfiConversation, FfiApiError> fficlient::create_direct(FfiClient& self,
                                                              std::int64_t user_id) {
  return server_call(
      self,
      [&](const ApiClient& client) {
        // A direct chat is described by the other user alone: name and member list are passed as
        // absent, not as empty values.
        return api::create_conversation(client, models::ConversationType::Direct, user_id,
                                        std::nullopt, std::nullopt);
      },
      created);
}

Result<FfiConversation, FfiApiError> fficlient::create_group(FfiClient& self, std::string name,
                                                             std::vector<std::int64_t> user_ids) {
  return server_call(
      self,
      [&](const ApiClient& client) {
        // The mirror case of a direct chat: no single partner, but a name and members. The moves
        // empty the captured parameters, so this lambda may run once; a second run would send
        // whatever the moves left.
        return api::create_conversation(client, models::ConversationType::Group, std::nullopt,
                                        std::move(name), std::move(user_ids));
      },
      created);
}

Result<Unit, FfiApiError> fficlient::conversation_delete(FfiClient& self,
                                                         std::int64_t conversation_id) {
  // Without a converter the call yields Unit: the caller learns whether it succeeded and gets no
  // data. The other operations returning Unit take this form as well.
  return server_call(self, [&](const ApiClient& client) {
    return api::conversation_delete(client, conversation_id);
  });
}

Result<Unit, FfiApiError> fficlient::leave_conversation(FfiClient& self,
                                                        std::int64_t conversation_id) {
  return server_call(self, [&](const ApiClient& client) {
    return api::leave_conversation(client, conversation_id);
  });
}

Result<Unit, FfiApiError> fficlient::conversation_archive(FfiClient& self,
                                                          std::int64_t conversation_id,
                                                          bool archived) {
  // The flag is the wanted state, not a toggle: true archives and false brings the conversation
  // back. Pin and mute take their flags the same way.
  return server_call(self, [&](const ApiClient& client) {
    return api::conversation_archive(client, conversation_id, archived);
  });
}

Result<Unit, FfiApiError> fficlient::conversation_pin(FfiClient& self, std::int64_t conversation_id,
                                                      bool pinned) {
  return server_call(self, [&](const ApiClient& client) {
    return api::conversation_pin(client, conversation_id, pinned);
  });
}

Result<Unit, FfiApiError> fficlient::conversation_mute(FfiClient& self,
                                                       std::int64_t conversation_id, bool muted) {
  return server_call(self, [&](const ApiClient& client) {
    return api::conversation_mute(client, conversation_id, muted);
  });
}

Result<std::string, FfiApiError> fficlient::conversation_avatar(
    FfiClient& self, std::int64_t conversation_id, std::span<const std::uint8_t> file_data,
    std::string filename, std::string mime_type) {
  // file_data is a view and owns nothing, so the caller has to keep the bytes alive and unchanged
  // until this returns. The endpoint's answer is already a plain text, which as_is hands on.
  return server_call(
      self,
      [&](const ApiClient& client) {
        return api::conversation_avatar(client, conversation_id, file_data, filename, mime_type);
      },
      as_is);
}

Result<Unit, FfiApiError> fficlient::add_participant(FfiClient& self, std::int64_t conversation_id,
                                                     std::int64_t user_id) {
  return server_call(self, [&](const ApiClient& client) {
    // Adding and removing share one endpoint function, and this word alone picks the direction. It
    // is ordinary text, so the compiler will not notice a misspelling.
    return api::manage_participant(client, conversation_id, user_id, "add");
  });
}

Result<Unit, FfiApiError> fficlient::remove_participant(FfiClient& self,
                                                        std::int64_t conversation_id,
                                                        std::int64_t user_id) {
  return server_call(self, [&](const ApiClient& client) {
    return api::manage_participant(client, conversation_id, user_id, "remove");
  });
}

Result<Unit, FfiApiError> fficlient::update_role(FfiClient& self, std::int64_t conversation_id,
                                                 std::int64_t user_id, std::string role) {
  // The role is handed on exactly as received. The conversation records later compare roles byte
  // for byte, so "Admin" would not count as "admin" there.
  return server_call(self, [&](const ApiClient& client) {
    return api::update_role(client, conversation_id, user_id, role);
  });
}

Result<Unit, FfiApiError> fficlient::transfer_admin(FfiClient& self, std::int64_t conversation_id,
                                                    std::int64_t user_id) {
  return server_call(self, [&](const ApiClient& client) {
    return api::transfer_admin(client, conversation_id, user_id);
  });
}

Result<Unit, FfiApiError> fficlient::delete_group(FfiClient& self, std::int64_t conversation_id) {
  return server_call(
      self, [&](const ApiClient& client) { return api::delete_group(client, conversation_id); });
}

Result<Unit, FfiApiError> fficlient::group_enable_channels(FfiClient& self, std::int64_t group_id) {
  return server_call(
      self, [&](const ApiClient& client) { return api::group_enable_channels(client, group_id); });
}

Result<FfiConversation, FfiApiError> fficlient::channel_create(FfiClient& self,
                                                               std::int64_t group_id,
                                                               std::string name,
                                                               std::string channel_type) {
  // channel_type is forwarded as text. The answer is a full conversation, so the new channel comes
  // back as the same record the lists use.
  return server_call(
      self,
      [&](const ApiClient& client) {
        return api::channel_create(client, group_id, name, channel_type);
      },
      created);
}

Result<FfiConversation, FfiApiError> fficlient::channel_update(
    FfiClient& self, std::int64_t channel_id, std::optional<std::string> name,
    std::optional<std::string> description) {
  return server_call(
      self,
      [&](const ApiClient& client) {
        // An absent name or description is passed on as absent, which stays distinct from an empty
        // text. Both are moved out of the parameters, so this lambda too may run once.
        return api::channel_update(client, channel_id, std::move(name), std::move(description));
      },
      created);
}

Result<Unit, FfiApiError> fficlient::channel_delete(FfiClient& self, std::int64_t channel_id) {
  return server_call(
      self, [&](const ApiClient& client) { return api::channel_delete(client, channel_id); });
}

Result<std::vector<FfiUser>, FfiApiError> fficlient::users(FfiClient& self) {
  // This endpoint function already returns the bare list of users, so user_list fits as the
  // converter without unwrapping.
  return server_call(
      self, [](const ApiClient& client) { return api::admin_users(client); }, user_list);
}

Result<std::vector<FfiUser>, FfiApiError> fficlient::blocked_users(FfiClient& self) {
  return server_call(
      self,
      [](const ApiClient& client) {
        // The raw request returns the envelope type instead, hence the extra step below that takes
        // out users before the shared conversion.
        return client.get<api::responses::AdminUsersResponse>("blocked_users", {});
      },
      [](api::responses::AdminUsersResponse listed) { return user_list(std::move(listed.users)); });
}

Result<Unit, FfiApiError> fficlient::block_user(FfiClient& self, std::int64_t user_id,
                                                std::string action) {
  // One call covers the directions the server knows; the action text says which and is passed on
  // unchanged.
  return server_call(
      self, [&](const ApiClient& client) { return api::block_user(client, user_id, action); });
}

Result<std::vector<std::int64_t>, FfiApiError> fficlient::online_user_ids(FfiClient& self) {
  return server_call(
      self, [](const ApiClient& client) { return api::online_users(client); },
      [](std::vector<models::OnlineUser> online) {
        // Reduces the online users to their ids in the server's order, without sorting or removing
        // duplicates: users 7, 3, 7 give 7, 3, 7. Nobody online gives an empty list, not a
        // failure.
        std::vector<std::int64_t> ids;
        // The final length is known, so the vector allocates once.
        ids.reserve(online.size());
        for (const auto& user : online) ids.push_back(user.user_id);
        return ids;
      });
}

}  // namespace tavrin_core::ffi
