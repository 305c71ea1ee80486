// The demo clouds: Anna's project and photo folders, Ben's own files and the
// folder Anna shares with him, Clara without the right to see the cloud.
#include "server/cloud_store.hpp"

namespace tavrin_test {
namespace {

// A 2 × 2 PNG; its bytes are no valid UTF-8, so a client that reads the
// thumbnail as text shows it.
const std::string kThumbnailPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00"
    "\x02\x08\x02\x00\x00\x00\xfd\xd4\x9a\x73\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63\xd0\xeb"
    "\x0e\x07\x22\x06\x08\x05\x00\x1d\x2a\x04\x41\xc2\xf1\x6b\x29\x00\x00\x00\x00\x49\x45\x4e\x44"
    "\xae\x42\x60\x82",
    73);

// One fixed pair of stamps goes on all seeded items, so two runs of the seeding give the same
// JSON.
constexpr const char* kCreated = "2026-03-02 08:15:00";
constexpr const char* kChanged = "2026-06-11 17:40:12";

// The id stays unset here because CloudData::add assigns it. A parent of 0 puts the folder at the
// owner's top level.
CloudItem folder(std::int64_t owner, std::int64_t parent, std::string name) {
  return {.is_folder = true,
          .owner_id = owner,
          .parent_id = parent,
          .name = std::move(name),
          .created_at = kCreated,
          .updated_at = kChanged};
}

// Leaves is_folder at its default, which is what marks the item as a file; width, height and
// thumbnail stay unset too.
CloudItem file(std::int64_t owner, std::int64_t parent, std::string name, std::string mime_type,
               std::int64_t size) {
  return {.owner_id = owner,
          .parent_id = parent,
          .name = std::move(name),
          .mime_type = std::move(mime_type),
          .size = size,
          .created_at = kCreated,
          .updated_at = kChanged};
}

CloudItem picture(std::int64_t owner, std::int64_t parent, std::string name, std::string mime_type,
                  std::int64_t size, std::int64_t width, std::int64_t height) {
  // Starts from file() so the shared fields are set in one place. Width and height are the claimed
  // size of the full image and don't match the 2 × 2 thumbnail.
  CloudItem item = file(owner, parent, std::move(name), std::move(mime_type), size);
  item.width = width;
  item.height = height;
  item.thumbnail = kThumbnailPng;
  return item;
}

// A ben of 0 means that he doesn't exist; the folders are then seeded without the grant.
void seed_anna(CloudData& cloud, std::int64_t anna, std::int64_t ben) {
  cloud.accounts[anna] = CloudAccount{.public_share = true, .public_link = true};
  const auto projects = cloud.add(folder(anna, 0, "Projekte")).id;
  auto& festival = cloud.add(folder(anna, projects, "Sommerfest 2026"));
  // The grant sits on the folder alone. CloudData::access climbs the parents, so Ben may also edit
  // the invitation and the picture inside, while "Projekte" and the budget file next to the folder
  // stay closed to him.
  if (ben > 0) festival.grants.push_back({.user_id = ben, .permission = "edit"});
  // The id is copied out before the next add, which appends to the container that the reference
  // points into.
  const auto festival_id = festival.id;
  cloud.add(file(anna, festival_id, "Einladung Sommerfest.pdf", "application/pdf", 48'213));
  cloud.add(
      picture(anna, festival_id, "Grillplatz Übersicht.png", "image/png", 734'002, 1200, 800));
  cloud.add(file(anna, projects, "Budget Ärger & Co.xlsx",
                 "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", 21'504));
  const auto photos = cloud.add(folder(anna, 0, "Fotos Urlaub")).id;
  cloud.add(picture(anna, photos, "Strand am Morgen.jpg", "image/jpeg", 3'145'728, 4032, 3024));
  cloud.add(picture(anna, photos, "日本 旅行.heic", "image/heic", 2'411'520, 4032, 3024));
  cloud.add(file(anna, 0, "Notizen.txt", "text/plain", 1'024));
  cloud.add(file(anna, 0, "Präsentation final.mp4", "video/mp4", 48'000'000));
}

void seed_ben(CloudData& cloud, std::int64_t ben) {
  // Ben may look but may not send plain files from the cloud.
  cloud.accounts[ben] = CloudAccount{.send_files = false, .quota_bytes = 50ll * 1024 * 1024};
  const auto own = cloud.add(folder(ben, 0, "Ben privat")).id;
  cloud.add(file(ben, own, "Quittung 03.pdf", "application/pdf", 88'100));
}

// More receipts than a folder listing shows at once.
void seed_anna_archive(CloudData& cloud, std::int64_t anna) {
  const auto archive = cloud.add(folder(anna, 0, "Belege-Archiv")).id;
  for (int i = 1; i <= kDemoArchiveEntries; ++i) {
    // Adding 100'000 and cutting the leading 1 pads to five digits: 7 becomes "100007", then
    // "00007". With equal widths, sorting by name gives numeric order.
    const std::string number = std::to_string(100'000 + i).substr(1);
    // Each tenth entry is a JPEG made by file(), not picture(), so it has no dimensions or
    // thumbnail. Entry 10 is "Kassenbon 00010.jpg" with 180'010 bytes.
    cloud.add(i % 10 == 0
                  ? file(anna, archive, "Kassenbon " + number + ".jpg", "image/jpeg", 180'000 + i)
                  : file(anna, archive, "Beleg " + number + ".pdf", "application/pdf", 40'000 + i));
  }
}

}  // namespace

// Adds items but no account, and without an account cloud_status_json reports the cloud as
// unavailable to Anna. A second call adds a second archive folder, as add doesn't compare names.
void seed_demo_cloud_archive(ServerState& state) {
  state.with([](StateData& data) {
    if (const User* anna = data.find_user_by_username("anna"))
      seed_anna_archive(data.area<CloudData>(), anna->id);
  });
}

// The users must exist beforehand; a missing one is skipped.
void seed_demo_cloud(ServerState& state) {
  state.with([](StateData& data) {
    auto& cloud = data.area<CloudData>();
    const User* anna = data.find_user_by_username("anna");
    const User* ben = data.find_user_by_username("ben");
    const User* clara = data.find_user_by_username("clara");
    if (anna) seed_anna(cloud, anna->id, ben ? ben->id : 0);
    if (ben) seed_ben(cloud, ben->id);
    // An account with view off differs from no account: the status then still reads as available,
    // with the view permission false.
    if (clara) cloud.accounts[clara->id] = CloudAccount{.view = false};
  });
}

}  // namespace tavrin_test
