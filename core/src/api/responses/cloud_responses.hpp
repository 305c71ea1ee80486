#pragma once
// The answers of the file-cloud actions: a folder page, search hits, a new
// folder, a share posted into a chat and an attachment saved into the cloud.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/flex.hpp"
#include "json/record.hpp"
#include "models/cloud_item.hpp"
#include "models/cloud_status.hpp"
#include "models/message.hpp"

namespace tavrin_core::api::responses {

// Data of "cloud_list": one page of a folder. Counts, page size and start are
// the server's report, not recomputed.
struct CloudListing {
  std::int64_t folder_id = 0;
  std::vector<models::CloudCrumb> breadcrumb;
  std::vector<models::CloudFolder> folders;
  std::vector<models::CloudFile> files;
  std::int64_t total_folders = 0;
  std::int64_t total_files = 0;
  std::int64_t limit = 0;
  std::int64_t offset = 0;
  friend bool operator==(const CloudListing&, const CloudListing&) = default;
};

// Data of "cloud_search".
struct CloudSearchResult {
  std::string query;
  std::vector<models::CloudFile> files;
  std::int64_t total = 0;
  friend bool operator==(const CloudSearchResult&, const CloudSearchResult&) = default;
};

// Data of "cloud_mkdir".
struct CloudFolderResult {
  models::CloudFolder folder;
  friend bool operator==(const CloudFolderResult&, const CloudFolderResult&) = default;
};

// Data of "cloud_share": the message posted and who got the item.
struct CloudShareResult {
  models::Message message;
  std::vector<std::int64_t> shared_with;
  std::vector<std::int64_t> without_right;  // participants who may not reach it
  std::vector<std::int64_t> failed;
  friend bool operator==(const CloudShareResult&, const CloudShareResult&) = default;
};

// Data of "cloud_save": the new cloud file and the quota after saving.
struct CloudSaveResult {
  models::CloudFile file;
  std::optional<models::CloudQuota> quota;
  friend bool operator==(const CloudSaveResult&, const CloudSaveResult&) = default;
};

}  // namespace tavrin_core::api::responses

namespace tavrin_core::json {

// Lists are strict: null or any other value than an array fails the answer.
template <>
struct Record<api::responses::CloudListing> {
  using R = api::responses::CloudListing;
  static constexpr std::string_view name = "CloudListing";
  static constexpr auto fields = std::make_tuple(
      field("folder_id", &R::folder_id, de_flexible_i64).or_default(),
      field("breadcrumb", &R::breadcrumb).or_default(), field("folders", &R::folders).or_default(),
      field("files", &R::files).or_default(),
      field("total_folders", &R::total_folders, de_flexible_i64).or_default(),
      field("total_files", &R::total_files, de_flexible_i64).or_default(),
      field("limit", &R::limit, de_flexible_i64).or_default(),
      field("offset", &R::offset, de_flexible_i64).or_default());
};

template <>
struct Record<api::responses::CloudSearchResult> {
  using R = api::responses::CloudSearchResult;
  static constexpr std::string_view name = "CloudSearchResult";
  static constexpr auto fields = std::make_tuple(
      field("query", &R::query).or_default(), field("files", &R::files).or_default(),
      field("total", &R::total, de_flexible_i64).or_default());
};

// A missing folder is the all-empty folder; a null one fails.
template <>
struct Record<api::responses::CloudFolderResult> {
  using R = api::responses::CloudFolderResult;
  static constexpr std::string_view name = "CloudFolderResult";
  static constexpr auto fields = std::make_tuple(field("folder", &R::folder).or_default());
};

template <>
struct Record<api::responses::CloudShareResult> {
  using R = api::responses::CloudShareResult;
  static constexpr std::string_view name = "CloudShareResult";
  static constexpr auto fields =
      std::make_tuple(field("message", &R::message),
                      field("shared_with", &R::shared_with, de_flexible_i64_vec).or_default(),
                      field("without_right", &R::without_right, de_flexible_i64_vec).or_default(),
                      field("failed", &R::failed, de_flexible_i64_vec).or_default());
};

template <>
struct Record<api::responses::CloudSaveResult> {
  using R = api::responses::CloudSaveResult;
  static constexpr std::string_view name = "CloudSaveResult";
  static constexpr auto fields =
      std::make_tuple(field("file", &R::file).or_default(), field("quota", &R::quota).or_default());
};

}  // namespace tavrin_core::json
