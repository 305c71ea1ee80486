/*
 * Keeps the cloud's folders and files as one flat list linked by parent_id, and answers who may
 * see or change what. Access is worked out on each request by climbing from an item through its
 * parents, and listings, paths and the file search all build on that one check. The JSON builders
 * turn items, quota and account rights into replies; they don't check access to an item
 * themselves, so callers do that first. The last part saves and restores the whole state,
 * including the id counter.
 */
#include "server/cloud_store.hpp"

#include <algorithm>
#include <cmath>

#include "server/json_values.hpp"
#include "server/state_codec.hpp"

namespace tavrin_test {

using nlohmann::json;

namespace {

// Changes A to Z and nothing else, whatever the locale. The bytes of a UTF-8 letter such as "Ä"
// pass through untouched.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

// Gives the part after the last dot in lower case: "Foto.JPG" yields "jpg", "a.tar.gz" yields
// "gz". Names with no dot, with their last dot in front (".profile") or at the end ("a.") yield an
// empty string.
std::string extension_of(const std::string& name) {
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {};
  return lower_ascii(name.substr(dot + 1));
}

// Lowers the searched text but not the entries, so the configured lists have to be in lower case
// to match.
bool listed(const std::vector<std::string>& entries, const std::string& text) {
  return std::find(entries.begin(), entries.end(), lower_ascii(text)) != entries.end();
}

json flag_json(bool value, bool lenient) { return lenient ? json(value ? 1 : 0) : json(value); }

// Folders come first, then names in byte order, so "Z" sorts before "a". The id settles equal
// names; without it std::sort, which isn't stable, could return them in either order.
bool by_kind_then_name(const CloudItem* a, const CloudItem* b) {
  if (a->is_folder != b->is_folder) return a->is_folder;
  if (a->name != b->name) return a->name < b->name;
  return a->id < b->id;
}

}  // namespace

// The pointer leads into items, so don't keep it across changes to that list.
CloudItem* CloudData::find(std::int64_t id) {
  for (auto& item : items)
    if (item.id == id) return &item;
  return nullptr;
}

const CloudItem* CloudData::find(std::int64_t id) const {
  // Casting away const is acceptable here because the other overload merely reads.
  return const_cast<CloudData*>(this)->find(id);
}

CloudItem& CloudData::add(CloudItem item) {
  // Overwrites an id set by the caller. The counter only moves forward here, so the id of a
  // removed item isn't handed out again.
  item.id = next_item_id++;
  items.push_back(std::move(item));
  return items.back();
}

const CloudAccount* CloudData::account(std::int64_t user_id) const {
  const auto it = accounts.find(user_id);
  return it == accounts.end() ? nullptr : &it->second;
}

// Returns "owner", the permission of the nearest grant, or nothing. Nearest wins: with "edit" on a
// folder and another permission on a file inside it, the file's own applies. Ownership counts for
// the item itself alone; owning a folder above gives no right to another user's item in it.
std::optional<std::string> CloudData::access(const CloudItem& item, std::int64_t user_id) const {
  if (item.owner_id == user_id) return "owner";
  // The item's own grants, then those of each folder above it; depth bounded
  // so a broken tree cannot loop.
  const CloudItem* current = &item;
  for (int depth = 0; current && depth < 64; ++depth) {
    for (const auto& grant : current->grants)
      if (grant.user_id == user_id) return grant.permission;
    // The climb ends at the top level (parent_id 0) and also where the parent no longer exists.
    current = current->parent_id > 0 ? find(current->parent_id) : nullptr;
  }
  return std::nullopt;
}

bool CloudData::may_change(const CloudItem& item, std::int64_t user_id) const {
  const auto right = access(item, user_id);
  // An empty optional equals neither string, so no access also means no change.
  return right == "owner" || right == "edit";
}

// A folder_id of 0 or less asks for the user's root, which isn't a stored folder but is put
// together from own top-level items and items shared by others.
std::vector<const CloudItem*> CloudData::children(std::int64_t folder_id,
                                                  std::int64_t user_id) const {
  std::vector<const CloudItem*> found;
  for (const auto& item : items) {
    if (folder_id > 0) {
      // Access is tested per child, so entries of one folder can be hidden from a user who sees
      // others.
      if (item.parent_id == folder_id && access(item, user_id)) found.push_back(&item);
      continue;
    }
    const CloudItem* parent = item.parent_id > 0 ? find(item.parent_id) : nullptr;
    const bool own_top = item.owner_id == user_id && item.parent_id == 0;
    // A shared item appears at the root when its parent is out of the user's reach. A granted
    // folder inside a private one shows up there; the files in it inherit the grant, have a
    // reachable parent and are therefore found by opening the folder.
    const bool shared_root =
        item.owner_id != user_id && access(item, user_id) && !(parent && access(*parent, user_id));
    if (own_top || shared_root) found.push_back(&item);
  }
  std::sort(found.begin(), found.end(), by_kind_then_name);
  return found;
}

// Stops below the first folder that the user can't access, so a path never reveals private
// parents. For "Projekte / Sommerfest 2026" the owner gets both, a user with a grant on the inner
// folder just that one.
std::vector<const CloudItem*> CloudData::path_to(std::int64_t folder_id,
                                                 std::int64_t user_id) const {
  std::vector<const CloudItem*> path;
  const CloudItem* current = folder_id > 0 ? find(folder_id) : nullptr;
  // The size limit also ends the loop when parents form a circle.
  while (current && access(*current, user_id) && path.size() < 64) {
    // Inserting at the front turns the climb into an order from the outermost folder down.
    path.insert(path.begin(), current);
    current = current->parent_id > 0 ? find(current->parent_id) : nullptr;
  }
  return path;
}

// Ignores the folder structure and keeps the order of items; unlike children, nothing is sorted.
std::vector<const CloudItem*> CloudData::reachable_files(std::int64_t user_id) const {
  std::vector<const CloudItem*> files;
  for (const auto& item : items)
    if (!item.is_folder && access(item, user_id)) files.push_back(&item);
  return files;
}

// Files count towards their owner wherever they lie; files shared with a user cost that user
// nothing.
std::int64_t CloudData::used_bytes(std::int64_t owner_id) const {
  std::int64_t used = 0;
  for (const auto& item : items)
    if (!item.is_folder && item.owner_id == owner_id) used += item.size;
  return used;
}

// Compares names byte for byte among the owner's items in the same parent. Files and folders share
// one set of names, so a folder can block a file's name.
std::string CloudData::free_name(std::int64_t owner_id, std::int64_t parent_id,
                                 const std::string& wanted) const {
  const auto taken = [&](const std::string& name) {
    return std::any_of(items.begin(), items.end(), [&](const CloudItem& item) {
      return item.owner_id == owner_id && item.parent_id == parent_id && item.name == name;
    });
  };
  if (!taken(wanted)) return wanted;
  const auto dot = wanted.rfind('.');
  // Requiring dot > 0 keeps a name like ".profile" whole: it becomes ".profile (2)", whereas
  // "Notizen.txt" becomes "Notizen (2).txt".
  const bool has_extension = dot != std::string::npos && dot > 0;
  const std::string stem = has_extension ? wanted.substr(0, dot) : wanted;
  const std::string extension = has_extension ? wanted.substr(dot) : "";
  // Counting starts at 2 since the existing item is the first. The loop ends because a finite list
  // can't take every number.
  for (int n = 2;; ++n) {
    std::string candidate = stem + " (" + std::to_string(n) + ")" + extension;
    if (!taken(candidate)) return candidate;
  }
}

// The first failing check names the reason, so a file that is both too big and of a wrong type
// reports "too_large". A size equal to the limit passes.
std::optional<std::string> copy_refusal(const CloudData& cloud, const CloudItem& file) {
  if (file.size > cloud.limits.attach_max_bytes) return "too_large";
  if (!listed(cloud.limits.allowed_exts, extension_of(file.name))) return "extension";
  if (!listed(cloud.limits.allowed_mimes, file.mime_type)) return "mime_type";
  return std::nullopt;
}

// Lenient mode changes how ids, size and some flags are written; sendable_copy stays a boolean and
// owner_id a plain number. A file at the top level gets a null folder_id.
json cloud_file_json(const CloudData& cloud, const CloudItem& file, std::int64_t viewer,
                     bool lenient) {
  const auto refusal = copy_refusal(cloud, file);
  return {{"id", number_json(file.id, lenient)},
          {"name", file.name},
          {"folder_id", file.parent_id > 0 ? number_json(file.parent_id, lenient) : json()},
          {"mime_type", file.mime_type},
          {"size", number_json(file.size, lenient)},
          {"width", optional_json(file.width)},
          {"height", optional_json(file.height)},
          {"has_thumbnail", flag_json(file.thumbnail.has_value(), lenient)},
          {"created_at", file.created_at},
          {"updated_at", file.updated_at},
          {"mine", flag_json(file.owner_id == viewer, lenient)},
          {"sendable_copy", !refusal.has_value()},
          {"sendable_reason", optional_json(refusal)},
          {"owner_id", file.owner_id}};
}

json cloud_folder_json(const CloudItem& folder, std::int64_t viewer, bool lenient) {
  return {{"id", number_json(folder.id, lenient)},
          {"name", folder.name},
          {"parent_id", folder.parent_id > 0 ? number_json(folder.parent_id, lenient) : json()},
          {"created_at", folder.created_at},
          {"updated_at", folder.updated_at},
          {"mine", flag_json(folder.owner_id == viewer, lenient)}};
}

json cloud_quota_json(const CloudData& cloud, std::int64_t user_id) {
  const CloudAccount* account = cloud.account(user_id);
  const std::int64_t quota = account ? account->quota_bytes : 0;
  const std::int64_t used = cloud.used_bytes(user_id);
  // Scaling by 1000 before rounding and dividing by 10 after keeps one decimal: 88'100 of
  // 52'428'800 bytes gives 1.68, rounded 2, so 0.2 percent. A quota of 0 skips the division.
  const double percent =
      quota > 0 ? std::round(1000.0 * static_cast<double>(used) / static_cast<double>(quota)) / 10.0
                : 0.0;
  // Usage above the quota reports 0 free bytes, not a negative number, while percent may exceed
  // 100.
  return {{"used_bytes", used},
          {"quota_bytes", quota},
          {"free_bytes", std::max<std::int64_t>(quota - used, 0)},
          {"percent", percent}};
}

// A cloud that is switched off takes precedence over a missing account when the reason is chosen.
json cloud_status_json(const CloudData& cloud, std::int64_t user_id) {
  const CloudAccount* account = cloud.account(user_id);
  if (!cloud.available || !account) {
    // The reason is the server's code; its texts are the catalogue's.
    return {{"available", false},
            {"reason", cloud.available ? "no_permission" : cloud.unavailable_reason}};
  }
  const CloudAccount& a = *account;
  // Value types differ on purpose within this reply: permissions are booleans, and
  // attach_max_bytes is a decimal string beside the numeric cloud_max_file_bytes. Changing one
  // changes what clients must parse.
  return {{"available", true},
          {"reason", nullptr},
          {"permissions",
           {{"view", a.view},
            {"upload", a.upload},
            {"download", a.download},
            {"share", a.share},
            {"public_share", a.public_share},
            {"delete", a.delete_items}}},
          // The server writes these abilities as numbers.
          {"can",
           {{"send_copy", flag_json(a.send_copy, true)},
            {"save", flag_json(a.save, true)},
            {"share", flag_json(a.can_share, true)},
            {"public_link", flag_json(a.public_link, true)},
            {"mkdir", flag_json(a.mkdir, true)}}},
          {"messenger", {{"send_images", a.send_images}, {"send_files", a.send_files}}},
          {"quota", cloud_quota_json(cloud, user_id)},
          {"limits",
           {{"cloud_max_file_bytes", cloud.limits.cloud_max_file_bytes},
            {"attach_max_bytes", std::to_string(cloud.limits.attach_max_bytes)},
            {"attach_allowed_exts", cloud.limits.allowed_exts},
            {"attach_allowed_mimes", cloud.limits.allowed_mimes},
            {"attach_image_exts", cloud.limits.image_exts}}}};
}

json cloud_card_json(const CloudItem& item, const std::optional<CloudGrant>& share) {
  // Folders carry null for mime_type and size, and share stays null unless a grant is passed in.
  json card = {{"kind", "cloud_item"},
               {"v", 1},
               {"item_type", item.is_folder ? "folder" : "file"},
               {"item_id", item.id},
               {"name", item.name},
               {"owner_id", item.owner_id},
               {"mime_type", item.is_folder ? json() : json(item.mime_type)},
               {"size", item.is_folder ? json() : json(item.size)},
               {"has_thumbnail", item.thumbnail.has_value()},
               {"share", nullptr}};
  if (share) {
    card["share"] = {{"kind", "conversation"},
                     {"permission", share->permission},
                     {"expires_at", optional_json(share->expires_at)}};
  }
  return card;
}

// An empty part matches any text. Case is ignored for ASCII alone, so "übersicht" doesn't find
// "Übersicht".
bool contains_ignoring_ascii_case(std::string_view text, std::string_view part) {
  return lower_ascii(text).find(lower_ascii(part)) != std::string::npos;
}

TAVRIN_STATE_FIELDS(CloudGrant, user_id, permission, expires_at)
TAVRIN_STATE_FIELDS(CloudAccount, view, upload, download, share, public_share, delete_items,
                    send_copy, save, can_share, public_link, mkdir, send_images, send_files,
                    quota_bytes)
TAVRIN_STATE_FIELDS(CloudLimitsConfig, cloud_max_file_bytes, attach_max_bytes, allowed_exts,
                    allowed_mimes, image_exts)

// The thumbnail is raw image bytes.
void to_json(nlohmann::json& j, const CloudItem& item) {
  // The thumbnail goes through bytes_to_text because JSON strings must be UTF-8, and the library
  // throws when it dumps other bytes. The keys have to match those read by from_json.
  j = {{"id", item.id},
       {"is_folder", item.is_folder},
       {"owner_id", item.owner_id},
       {"parent_id", item.parent_id},
       {"name", item.name},
       {"mime_type", item.mime_type},
       {"size", item.size},
       {"width", item.width},
       {"height", item.height},
       {"thumbnail", item.thumbnail ? nlohmann::json(bytes_to_text(*item.thumbnail)) : nullptr},
       {"created_at", item.created_at},
       {"updated_at", item.updated_at},
       {"grants", item.grants}};
}

// at() throws on a missing key, so a field added here makes older saved states fail to load.
void from_json(const nlohmann::json& j, CloudItem& item) {
  j.at("id").get_to(item.id);
  j.at("is_folder").get_to(item.is_folder);
  j.at("owner_id").get_to(item.owner_id);
  j.at("parent_id").get_to(item.parent_id);
  j.at("name").get_to(item.name);
  j.at("mime_type").get_to(item.mime_type);
  j.at("size").get_to(item.size);
  j.at("width").get_to(item.width);
  j.at("height").get_to(item.height);
  // Null leaves the thumbnail as it was, so the target has to be a fresh item.
  if (const auto& thumbnail = j.at("thumbnail"); !thumbnail.is_null()) {
    item.thumbnail = bytes_from_text(thumbnail.get<std::string>());
  }
  j.at("created_at").get_to(item.created_at);
  j.at("updated_at").get_to(item.updated_at);
  j.at("grants").get_to(item.grants);
}

// next_item_id belongs beside items: if the counter started over under loaded items, add would
// give out ids already in use, and find would return the older item.
TAVRIN_STATE_AREA(CloudData, available, unavailable_reason, limits, accounts, items, next_item_id)

}  // namespace tavrin_test
