/*
 * Holds the server's branding as nested value types: a document with a system text, a company
 * block and a theme, whose colours split into a light and a dark palette. Parsing starts at the
 * outermost record and descends through the specialization of each nested type. Those
 * specializations fill gaps with defaults, so a sparse document still parses and the consumer has
 * to handle empty or missing values.
 */
#pragma once
// The server's public branding document ("/mod-api/settings/config"). Texts stay
// as sent: no URL or colour checks here.
#include <optional>
#include <string>

#include "json/record.hpp"

namespace tavrin_core::api::responses {

// These texts are plain strings, so a missing key and an empty text look the same to the reader.
struct BrandConfig {
  std::string company_name;
  std::string logo_url;
  std::string dark_logo_url;
  std::string login_background;
  std::string favicon_url;
  std::string footer_text;
  friend bool operator==(const BrandConfig&, const BrandConfig&) = default;
};

// Colour values as the server writes them.
struct ColorPalette {
  // Unlike the brand texts, a colour that was not sent is nullopt and stays distinct from one sent
  // as an empty string.
  std::optional<std::string> primary;
  std::optional<std::string> primary_dark;  // JSON key "primary-dark"
  std::optional<std::string> accent;
  std::optional<std::string> brown;
  friend bool operator==(const ColorPalette&, const ColorPalette&) = default;
};

struct DiscoveryColors {
  ColorPalette light;
  ColorPalette dark;
  friend bool operator==(const DiscoveryColors&, const DiscoveryColors&) = default;
};

struct DiscoveryTheme {
  std::optional<std::string> accent_theme;
  std::optional<std::string> theme_name;
  std::optional<std::string> theme_mode;
  DiscoveryColors colors;
  friend bool operator==(const DiscoveryTheme&, const DiscoveryTheme&) = default;
};

// An answer without any of the three keys still parses, so check system or the texts needed before
// relying on the content.
struct ServerDiscovery {
  std::string system;
  BrandConfig config;
  DiscoveryTheme theme;
  friend bool operator==(const ServerDiscovery&, const ServerDiscovery&) = default;
};

}  // namespace tavrin_core::api::responses

namespace tavrin_core::json {

// Absent texts are empty, absent records empty; null is accepted only for the
// optional texts. In the array form a theme needs its three texts and a palette
// all four colours; the other records may stop early.
template <>
struct Record<api::responses::BrandConfig> {
  using R = api::responses::BrandConfig;
  static constexpr std::string_view name = "BrandConfig";
  // The order here is also the order of the array form: a field inserted before the end shifts the
  // meaning of those behind it.
  static constexpr auto fields =
      std::make_tuple(field("company_name", &R::company_name).or_default(),
                      field("logo_url", &R::logo_url).or_default(),
                      field("dark_logo_url", &R::dark_logo_url).or_default(),
                      field("login_background", &R::login_background).or_default(),
                      field("favicon_url", &R::favicon_url).or_default(),
                      field("footer_text", &R::footer_text).or_default());
};

template <>
struct Record<api::responses::ColorPalette> {
  using R = api::responses::ColorPalette;
  static constexpr std::string_view name = "ColorPalette";
  // The key with the hyphen cannot be a C++ identifier, so key and member differ. An object with
  // only "primary" sets that member and leaves the other three nullopt.
  static constexpr auto fields =
      std::make_tuple(field("primary", &R::primary), field("primary-dark", &R::primary_dark),
                      field("accent", &R::accent), field("brown", &R::brown));
};

template <>
struct Record<api::responses::DiscoveryColors> {
  using R = api::responses::DiscoveryColors;
  static constexpr std::string_view name = "DiscoveryColors";
  // Each palette defaults on its own: an object with just "dark" leaves light with four nullopt
  // colours, and nothing is copied between them.
  static constexpr auto fields =
      std::make_tuple(field("light", &R::light).or_default(), field("dark", &R::dark).or_default());
};

template <>
struct Record<api::responses::DiscoveryTheme> {
  using R = api::responses::DiscoveryTheme;
  static constexpr std::string_view name = "DiscoveryTheme";
  // As an array, [null, null, null] is a valid theme with default colours, while [null, null]
  // fails for lack of theme_mode.
  static constexpr auto fields = std::make_tuple(
      field("accent_theme", &R::accent_theme), field("theme_name", &R::theme_name),
      field("theme_mode", &R::theme_mode), field("colors", &R::colors).or_default());
};

template <>
struct Record<api::responses::ServerDiscovery> {
  using R = api::responses::ServerDiscovery;
  static constexpr std::string_view name = "ServerDiscovery";
  static constexpr auto fields = std::make_tuple(field("system", &R::system).or_default(),
                                                 field("config", &R::config).or_default(),
                                                 field("theme", &R::theme).or_default());
};

}  // namespace tavrin_core::json
