#pragma once
// The server's file cloud: one folder tree per user with files, grants that let
// other users reach an item (and, for a folder, everything below it), what each
// user may do with the cloud, quotas and the attachment limits. Reached through
// `StateData::area<CloudData>()` inside `ServerState::with`.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/server_state.hpp"

namespace tavrin_test {

// Another user's right on an item: "view" or "edit".
struct CloudGrant {
  std::int64_t user_id = 0;
  std::string permission = "view";
  std::optional<std::string> expires_at;
};

struct CloudItem {
  std::int64_t id = 0;
  bool is_folder = false;
  std::int64_t owner_id = 0;
  std::int64_t parent_id = 0;  // 0: the owner's top
  std::string name;
  std::string mime_type{};  // files only
  std::int64_t size = 0;
  std::optional<std::int64_t> width{};
  std::optional<std::int64_t> height{};
  std::optional<std::string> thumbnail{};  // raw image bytes
  std::string created_at{};
  std::string updated_at{};
  std::vector<CloudGrant> grants{};
};

// What one user may do with the cloud; a user without an account has no cloud.
struct CloudAccount {
  bool view = true;
  bool upload = true;
  bool download = true;
  bool share = true;
  bool public_share = false;
  bool delete_items = true;
  bool send_copy = true;
  bool save = true;
  bool can_share = true;
  bool public_link = false;
  bool mkdir = true;
  bool send_images = true;
  bool send_files = true;
  std::int64_t quota_bytes = 1024ll * 1024 * 1024;
};

struct CloudLimitsConfig {
  std::int64_t cloud_max_file_bytes = 100ll * 1024 * 1024;
  std::int64_t attach_max_bytes = 25ll * 1024 * 1024;
  std::vector<std::string> allowed_exts{"pdf", "txt", "png", "jpg", "jpeg", "xlsx", "docx", "zip"};
  std::vector<std::string> allowed_mimes{
      "application/pdf",
      "text/plain",
      "image/png",
      "image/jpeg",
      "application/zip",
      "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
      "application/vnd.openxmlformats-officedocument.wordprocessingml.document"};
  std::vector<std::string> image_exts{"png", "jpg", "jpeg"};
};

struct CloudData {
  bool available = true;  // the bridge to the cloud
  // What the status says while the bridge is off: "disabled" or "module_missing".
  std::string unavailable_reason = "disabled";
  CloudLimitsConfig limits;
  std::map<std::int64_t, CloudAccount> accounts;  // by user id
  std::vector<CloudItem> items;                   // ascending id
  std::int64_t next_item_id = 1;

  CloudItem* find(std::int64_t id);
  const CloudItem* find(std::int64_t id) const;
  // Stores `item` with the next id; returns the stored copy.
  CloudItem& add(CloudItem item);
  const CloudAccount* account(std::int64_t user_id) const;

  // "owner", or the permission of the nearest grant on the item or a folder
  // above it; none when the user may not reach the item.
  std::optional<std::string> access(const CloudItem& item, std::int64_t user_id) const;
  bool may_change(const CloudItem& item, std::int64_t user_id) const;  // owner or "edit"
  // The items a user sees in a folder (0: the own top plus items shared with
  // them from elsewhere): folders first, each group by name.
  std::vector<const CloudItem*> children(std::int64_t folder_id, std::int64_t user_id) const;
  // Folders from the outermost one the user can reach down to `folder_id`.
  std::vector<const CloudItem*> path_to(std::int64_t folder_id, std::int64_t user_id) const;
  // Every file the user can reach, ascending id.
  std::vector<const CloudItem*> reachable_files(std::int64_t user_id) const;
  std::int64_t used_bytes(std::int64_t owner_id) const;
  // A name not yet taken among the folder's items: "a.pdf", "a (2).pdf", ...
  std::string free_name(std::int64_t owner_id, std::int64_t parent_id,
                        const std::string& wanted) const;
};

// The item as the browsing answers show it to `viewer`. `lenient` writes some
// values in the server's looser forms (ids and sizes as strings, flags as numbers).
nlohmann::json cloud_file_json(const CloudData& cloud, const CloudItem& file, std::int64_t viewer,
                               bool lenient = false);
nlohmann::json cloud_folder_json(const CloudItem& folder, std::int64_t viewer,
                                 bool lenient = false);
nlohmann::json cloud_quota_json(const CloudData& cloud, std::int64_t user_id);
// Data of "cloud_status" for the user.
nlohmann::json cloud_status_json(const CloudData& cloud, std::int64_t user_id);
// The card a chat message carries in its context for the item; `share` is the
// grant a share gave the chat, none for a copy.
nlohmann::json cloud_card_json(const CloudItem& item, const std::optional<CloudGrant>& share);

// Why the server refuses to attach the file as a copy ("too_large",
// "extension", "mime_type"); none when it would.
std::optional<std::string> copy_refusal(const CloudData& cloud, const CloudItem& file);

// Case-insensitive for ASCII letters; other bytes must match exactly.
bool contains_ignoring_ascii_case(std::string_view text, std::string_view part);

// Clouds for the users named anna, ben and clara, where they exist: folder
// trees with spaces and non-ASCII in names, thumbnails, a folder Anna shares
// with Ben, and rights that differ per user.
void seed_demo_cloud(ServerState& state);
// The demo's "Belege-Archiv" of Anna: more entries than a listing shows.
inline constexpr int kDemoArchiveEntries = 5'000;
void seed_demo_cloud_archive(ServerState& state);

}  // namespace tavrin_test
