#pragma once
// The answer of the theme action.
#include <optional>
#include <string>

#include "json/record.hpp"

namespace tavrin_core::api::responses {

// Data of "theme"; texts exactly as received.
struct ThemeResponse {
  std::optional<std::string> theme_name;
  std::optional<std::string> theme_mode;
  std::optional<std::string> accent_theme;
  friend bool operator==(const ThemeResponse&, const ThemeResponse&) = default;
};

}  // namespace tavrin_core::api::responses

namespace tavrin_core::json {

template <>
struct Record<api::responses::ThemeResponse> {
  using R = api::responses::ThemeResponse;
  static constexpr std::string_view name = "ThemeResponse";
  static constexpr auto fields =
      std::make_tuple(field("theme_name", &R::theme_name), field("theme_mode", &R::theme_mode),
                      field("accent_theme", &R::accent_theme));
};

}  // namespace tavrin_core::json
