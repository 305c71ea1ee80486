#pragma once
// The answer of marking activity entries read.
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/flex.hpp"
#include "json/record.hpp"
#include "models/activity.hpp"

namespace tavrin_core::api::responses {

// The answer to "activity_mark_read", for one entry or for all.
struct ActivityMarkReadResponse {
  std::int64_t unread_count = 0;
  friend bool operator==(const ActivityMarkReadResponse&,
                         const ActivityMarkReadResponse&) = default;
};

}  // namespace tavrin_core::api::responses

namespace tavrin_core::json {

template <>
struct Record<api::responses::ActivityMarkReadResponse> {
  using R = api::responses::ActivityMarkReadResponse;
  static constexpr std::string_view name = "ActivityMarkReadResponse";
  static constexpr auto fields =
      std::make_tuple(field("unread_count", &R::unread_count, de_flexible_i64).or_default());
};

}  // namespace tavrin_core::json
