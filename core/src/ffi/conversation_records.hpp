#pragma once
// Conversations, members and users as the application gets them. Here the
// core decides once for every screen: the title, the signed-in user's rights
// and the id under which a conversation's messages travel (`thread_id`).
#include "models/conversation.hpp"
#include "xbind/core_types.hpp"

namespace tavrin_core::ffi {

FfiConversation to_ffi(models::Conversation conversation);
FfiParticipant to_ffi(models::Participant participant);
FfiUser to_ffi(models::UserInfo user);

}  // namespace tavrin_core::ffi
