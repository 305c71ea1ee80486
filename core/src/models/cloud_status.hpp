#pragma once
// What the file cloud offers the signed-in user: whether the bridge is up, the
// user's rights in the cloud and in the messenger, the quota and the limits of
// files sent as attachments. The input of the send and save verdicts.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/flex.hpp"
#include "json/record.hpp"

namespace tavrin_core::models {

// The user's rights in the cloud itself.
struct CloudPermissions {
  bool view = false;
  bool upload = false;
  bool download = false;
  bool share = false;
  bool public_share = false;
  bool delete_ = false;  // "delete"; the language reserves the word
  friend bool operator==(const CloudPermissions&, const CloudPermissions&) = default;
};

// What the user may do with the cloud from the messenger.
struct CloudCan {
  bool send_copy = false;
  bool save = false;
  bool share = false;
  bool public_link = false;
  bool mkdir = false;
  friend bool operator==(const CloudCan&, const CloudCan&) = default;
};

// The user's messenger rights for cloud files.
struct CloudMessengerRights {
  bool send_images = false;
  bool send_files = false;
  friend bool operator==(const CloudMessengerRights&, const CloudMessengerRights&) = default;
};

struct CloudQuota {
  std::int64_t used_bytes = 0;
  std::int64_t quota_bytes = 0;
  std::optional<std::int64_t> free_bytes;
  std::optional<double> percent;
  friend bool operator==(const CloudQuota&, const CloudQuota&) = default;
};

// An absent list means the server did not say; an empty one allows nothing.
struct CloudLimits {
  std::int64_t cloud_max_file_bytes = 0;
  std::optional<std::int64_t> attach_max_bytes;
  std::optional<std::vector<std::string>> attach_allowed_exts;
  std::optional<std::vector<std::string>> attach_allowed_mimes;
  std::optional<std::vector<std::string>> attach_image_exts;
  friend bool operator==(const CloudLimits&, const CloudLimits&) = default;
};

// Data of "cloud_status".
struct CloudStatus {
  bool available = false;
  std::optional<std::string> reason;
  CloudPermissions permissions;
  CloudCan can;
  CloudMessengerRights messenger;
  std::optional<CloudQuota> quota;
  std::optional<CloudLimits> limits;
  friend bool operator==(const CloudStatus&, const CloudStatus&) = default;
};

}  // namespace tavrin_core::models

namespace tavrin_core::json {

template <>
struct Record<models::CloudPermissions> {
  using R = models::CloudPermissions;
  static constexpr std::string_view name = "CloudPermissions";
  static constexpr auto fields =
      std::make_tuple(field("view", &R::view, de_flexible_bool).or_default(),
                      field("upload", &R::upload, de_flexible_bool).or_default(),
                      field("download", &R::download, de_flexible_bool).or_default(),
                      field("share", &R::share, de_flexible_bool).or_default(),
                      field("public_share", &R::public_share, de_flexible_bool).or_default(),
                      field("delete", &R::delete_, de_flexible_bool).or_default());
};

template <>
struct Record<models::CloudCan> {
  using R = models::CloudCan;
  static constexpr std::string_view name = "CloudCan";
  static constexpr auto fields =
      std::make_tuple(field("send_copy", &R::send_copy, de_flexible_bool).or_default(),
                      field("save", &R::save, de_flexible_bool).or_default(),
                      field("share", &R::share, de_flexible_bool).or_default(),
                      field("public_link", &R::public_link, de_flexible_bool).or_default(),
                      field("mkdir", &R::mkdir, de_flexible_bool).or_default());
};

template <>
struct Record<models::CloudMessengerRights> {
  using R = models::CloudMessengerRights;
  static constexpr std::string_view name = "CloudMessengerRights";
  static constexpr auto fields =
      std::make_tuple(field("send_images", &R::send_images, de_flexible_bool).or_default(),
                      field("send_files", &R::send_files, de_flexible_bool).or_default());
};

template <>
struct Record<models::CloudQuota> {
  using R = models::CloudQuota;
  static constexpr std::string_view name = "CloudQuota";
  static constexpr auto fields =
      std::make_tuple(field("used_bytes", &R::used_bytes, de_flexible_i64).or_default(),
                      field("quota_bytes", &R::quota_bytes, de_flexible_i64).or_default(),
                      field("free_bytes", &R::free_bytes, de_flexible_i64_opt).or_default(),
                      field("percent", &R::percent, de_flexible_f64_opt).or_default());
};

// The lists are strict: not an array, or an entry that is not a string, fails.
template <>
struct Record<models::CloudLimits> {
  using R = models::CloudLimits;
  static constexpr std::string_view name = "CloudLimits";
  static constexpr auto fields = std::make_tuple(
      field("cloud_max_file_bytes", &R::cloud_max_file_bytes, de_flexible_i64).or_default(),
      field("attach_max_bytes", &R::attach_max_bytes, de_flexible_i64_opt).or_default(),
      field("attach_allowed_exts", &R::attach_allowed_exts).or_default(),
      field("attach_allowed_mimes", &R::attach_allowed_mimes).or_default(),
      field("attach_image_exts", &R::attach_image_exts).or_default());
};

// The nested rights records are required to be records when present: null fails.
template <>
struct Record<models::CloudStatus> {
  using R = models::CloudStatus;
  static constexpr std::string_view name = "CloudStatus";
  static constexpr auto fields = std::make_tuple(
      field("available", &R::available, de_flexible_bool).or_default(),
      field("reason", &R::reason).or_default(), field("permissions", &R::permissions).or_default(),
      field("can", &R::can).or_default(), field("messenger", &R::messenger).or_default(),
      field("quota", &R::quota).or_default(), field("limits", &R::limits).or_default());
};

}  // namespace tavrin_core::json
