#pragma once
// The answer of the push preferences read.
#include "json/flex.hpp"
#include "json/record.hpp"

namespace tavrin_core::api::responses {

// Data of "push_preferences_get". A kind the server does not mention is on.
struct PushPreferences {
  bool messenger_message = true;
  bool messenger_reaction = true;
  bool system = true;
  friend bool operator==(const PushPreferences&, const PushPreferences&) = default;
};

}  // namespace tavrin_core::api::responses

namespace tavrin_core::json {

template <>
struct Record<api::responses::PushPreferences> {
  using R = api::responses::PushPreferences;
  static constexpr std::string_view name = "PushPreferences";
  static constexpr auto on = +[] { return true; };
  static constexpr auto fields = std::make_tuple(
      field("messenger_message", &R::messenger_message, de_flexible_bool).or_default(on),
      field("messenger_reaction", &R::messenger_reaction, de_flexible_bool).or_default(on),
      field("system", &R::system, de_flexible_bool).or_default(on));
};

}  // namespace tavrin_core::json
