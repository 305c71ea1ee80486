#pragma once
// Changes to one shown message that the chat pane and the thread sheet make
// alike, locally, before or without a copy from the server.
#include <cstdint>
#include <string>

#include "xbind/app_types.hpp"

namespace tavrin_app::message_changes {

// What toggling `emoji` does for `userId`: "remove" when the first reaction
// with that emoji is among the user's, "add" otherwise.
std::string reactionToggle(const binding::FfiMessage& message, std::int64_t userId,
                           const std::string& emoji);

// "add" gives `userId`'s reaction `emoji` (once); any other action takes it
// back, and a reaction nobody gives any more goes. Idempotent.
void applyReaction(binding::FfiMessage& message, std::int64_t userId, const std::string& emoji,
                   const std::string& action);

// A deleted message stays in its place, empty and marked.
void markDeleted(binding::FfiMessage& message);

}  // namespace tavrin_app::message_changes
