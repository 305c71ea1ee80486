#pragma once
// The file cloud's folders and files as the browsing answers carry them. Times
// stay the server's text; the core neither parses nor checks them. Texts are
// strict (a JSON string only), numbers and flags lenient.
#include <cstdint>
#include <optional>
#include <string>

#include "json/flex.hpp"
#include "json/record.hpp"

namespace tavrin_core::models {

// One folder on the path from the top of the cloud to a listed folder.
struct CloudCrumb {
  std::int64_t id = 0;
  std::string name;
  friend bool operator==(const CloudCrumb&, const CloudCrumb&) = default;
};

struct CloudFolder {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::int64_t> parent_id;
  std::optional<std::string> created_at;
  std::optional<std::string> updated_at;
  bool mine = false;
  friend bool operator==(const CloudFolder&, const CloudFolder&) = default;
};

struct CloudFile {
  std::int64_t id = 0;  // also the key of the thumbnail download
  std::string name;     // as stored; may contain "/"
  std::optional<std::int64_t> folder_id;
  std::string mime_type;
  std::int64_t size = 0;
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> height;
  bool has_thumbnail = false;
  std::optional<std::string> created_at;
  std::optional<std::string> updated_at;
  bool mine = false;
  // The server's own opinion; the send verdict decides without it.
  bool sendable_copy = false;
  std::optional<std::string> sendable_reason;
  friend bool operator==(const CloudFile&, const CloudFile&) = default;
};

}  // namespace tavrin_core::models

namespace tavrin_core::json {

template <>
struct Record<models::CloudCrumb> {
  using R = models::CloudCrumb;
  static constexpr std::string_view name = "CloudCrumb";
  static constexpr auto fields = std::make_tuple(field("id", &R::id, de_flexible_i64).or_default(),
                                                 field("name", &R::name).or_default());
};

template <>
struct Record<models::CloudFolder> {
  using R = models::CloudFolder;
  static constexpr std::string_view name = "CloudFolder";
  static constexpr auto fields = std::make_tuple(
      field("id", &R::id, de_flexible_i64).or_default(), field("name", &R::name).or_default(),
      field("parent_id", &R::parent_id, de_flexible_i64_opt).or_default(),
      field("created_at", &R::created_at).or_default(),
      field("updated_at", &R::updated_at).or_default(),
      field("mine", &R::mine, de_flexible_bool).or_default());
};

template <>
struct Record<models::CloudFile> {
  using R = models::CloudFile;
  static constexpr std::string_view name = "CloudFile";
  static constexpr auto fields = std::make_tuple(
      field("id", &R::id, de_flexible_i64).or_default(), field("name", &R::name).or_default(),
      field("folder_id", &R::folder_id, de_flexible_i64_opt).or_default(),
      field("mime_type", &R::mime_type).or_default(),
      field("size", &R::size, de_flexible_i64).or_default(),
      field("width", &R::width, de_flexible_i64_opt).or_default(),
      field("height", &R::height, de_flexible_i64_opt).or_default(),
      field("has_thumbnail", &R::has_thumbnail, de_flexible_bool).or_default(),
      field("created_at", &R::created_at).or_default(),
      field("updated_at", &R::updated_at).or_default(),
      field("mine", &R::mine, de_flexible_bool).or_default(),
      field("sendable_copy", &R::sendable_copy, de_flexible_bool).or_default(),
      field("sendable_reason", &R::sendable_reason).or_default());
};

}  // namespace tavrin_core::json
