/*
 * Pairs a plain value type with the Record specialization that tells the JSON reader how to fill
 * it from an object.
 */
#pragma once
// One user who is online now.
#include <cstdint>
#include <string>

#include "json/flex.hpp"
#include "json/record.hpp"

namespace tavrin_core::models {

struct OnlineUser {
  std::int64_t user_id = 0;
  std::string name;
  friend bool operator==(const OnlineUser&, const OnlineUser&) = default;
};

}  // namespace tavrin_core::models

namespace tavrin_core::json {

template <>
struct Record<models::OnlineUser> {
  using R = models::OnlineUser;
  static constexpr std::string_view name = "OnlineUser";
  // The id goes through de_flexible_i64, while the name names no reader of its own.
  static constexpr auto fields =
      std::make_tuple(field("user_id", &R::user_id, de_flexible_i64).or_default(),
                      field("name", &R::name).or_default());
};

}  // namespace tavrin_core::json
