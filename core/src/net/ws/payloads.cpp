/*
 * Joins an update's list of changes and its single change into one list of views, without copying
 * the texts.
 */
#include "net/ws/payloads.hpp"

#include <algorithm>

namespace tavrin_core::net::ws {

std::vector<std::string_view> WsConversationUpdate::change_list() const {
  std::vector<std::string_view> items(changes.begin(), changes.end());
  // With changes {"a", "b"}, a change "c" gives a, b, c, while "b" adds nothing. Repeats within
  // `changes` itself stay.
  if (change && !change->empty() &&
      std::find(changes.begin(), changes.end(), *change) == changes.end())
    items.emplace_back(*change);
  return items;
}

}  // namespace tavrin_core::net::ws
