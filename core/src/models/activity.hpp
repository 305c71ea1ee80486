/*
 * Defines one feed entry and the page that holds such entries, and maps both to JSON for the
 * record reader. Each type is a plain struct, and its Record specialization ties the members to a
 * wire key, a reader and, where given, a default. Ids, flags and counts go through the flexible
 * readers, while texts use the plain one. Nothing here interprets an entry or checks that its
 * parts agree.
 */
#pragma once
// The activity feed: entries that concern the signed-in user (mentions,
// replies, reactions, thread replies), one page at a time.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/flex.hpp"
#include "json/record.hpp"

namespace tavrin_core::models {

// Plain members fall back to 0 or "", so an absent message_id and a sent 0 look the same; the
// optional members keep absence apart.
struct Activity {
  std::int64_t id = 0;
  std::string type;  // "mention", "reply", "reaction", "thread_reply", ... as sent
  std::int64_t actor_id = 0;
  std::string actor_name;
  std::optional<std::string> actor_avatar;
  std::int64_t message_id = 0;
  std::optional<std::string> message_body;
  std::optional<std::string> message_created_at;
  std::int64_t conversation_id = 0;
  std::optional<std::string> conv_type;  // as sent, not an enumeration
  std::optional<std::string> conv_name;
  std::optional<std::string> channel_name;
  std::optional<std::string> read_at;  // none while unread; "" counts as read
  std::string created_at;
  friend bool operator==(const Activity&, const Activity&) = default;
};

// The answer to "activity".
struct ActivityResponse {
  std::vector<Activity> activities;
  bool has_more = false;
  // Read from its own key, not counted from activities, which is one page only.
  std::int64_t unread_count = 0;
  friend bool operator==(const ActivityResponse&, const ActivityResponse&) = default;
};

}  // namespace tavrin_core::models

namespace tavrin_core::json {

template <>
struct Record<models::Activity> {
  using A = models::Activity;
  static constexpr std::string_view name = "Activity";
  // A member left out of this tuple still compiles but is not read from JSON, so a new member
  // needs an entry here.
  static constexpr auto fields = std::make_tuple(
      field("id", &A::id, de_flexible_i64).or_default(), field("type", &A::type).or_default(),
      field("actor_id", &A::actor_id, de_flexible_i64).or_default(),
      field("actor_name", &A::actor_name).or_default(), field("actor_avatar", &A::actor_avatar),
      field("message_id", &A::message_id, de_flexible_i64).or_default(),
      field("message_body", &A::message_body), field("message_created_at", &A::message_created_at),
      field("conversation_id", &A::conversation_id, de_flexible_i64).or_default(),
      field("conv_type", &A::conv_type), field("conv_name", &A::conv_name),
      field("channel_name", &A::channel_name), field("read_at", &A::read_at),
      field("created_at", &A::created_at).or_default());
};

template <>
struct Record<models::ActivityResponse> {
  using R = models::ActivityResponse;
  static constexpr std::string_view name = "ActivityResponse";
  static constexpr auto fields =
      std::make_tuple(field("activities", &R::activities).or_default(),
                      field("has_more", &R::has_more, de_flexible_bool).or_default(),
                      field("unread_count", &R::unread_count, de_flexible_i64).or_default());
};

}  // namespace tavrin_core::json
