/*
 * Edits a message record in place and works out what a tap on a reaction means. The toggle only
 * names the action; passing that name to applyReaction carries it out. Telling the list model
 * about the edit is left to the caller.
 */
#include "chat/message_changes.hpp"

#include <algorithm>

namespace tavrin_app::message_changes {

namespace b = binding;

std::string reactionToggle(const b::FfiMessage& m, std::int64_t userId, const std::string& emoji) {
  const auto first = std::find_if(m.reactions.begin(), m.reactions.end(),
                                  [&](const b::FfiReaction& r) { return r.emoji == emoji; });
  // Looks at the same entry applyReaction would change, the first with this emoji.
  const bool mine =
      first != m.reactions.end() &&
      std::find(first->userIds.begin(), first->userIds.end(), userId) != first->userIds.end();
  return mine ? "remove" : "add";
}

void applyReaction(b::FfiMessage& m, std::int64_t userId, const std::string& emoji,
                   const std::string& action) {
  auto found = std::find_if(m.reactions.begin(), m.reactions.end(),
                            [&](const b::FfiReaction& r) { return r.emoji == emoji; });
  if (action == "add") {
    if (found == m.reactions.end()) {
      m.reactions.push_back({emoji, {userId}});
    } else if (std::find(found->userIds.begin(), found->userIds.end(), userId) ==
               found->userIds.end()) {
      found->userIds.push_back(userId);
    }
  } else if (found != m.reactions.end()) {
    std::erase(found->userIds, userId);
    // Must come last, since erasing the reaction invalidates `found`.
    if (found->userIds.empty()) m.reactions.erase(found);
  }
}

void markDeleted(b::FfiMessage& m) {
  m.isDeleted = true;
  // Attachments and the other fields keep their values, so readers must go by isDeleted.
  m.body.clear();
  m.reactions.clear();
}

}  // namespace tavrin_app::message_changes
