// The file cloud end to end against the stand-in server's own state: browsing
// Anna's and Ben's clouds, searching, new folders, thumbnails, and files going
// into chats and back into the cloud, with the cards those messages carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/cloud.hpp"
#include "api/messages.hpp"
#include "cloud/verdicts.hpp"
#include "endpoint_test_support.hpp"
#include "models/cloud_card.hpp"
#include "server/cloud_store.hpp"
#include "server/conversation_store.hpp"

namespace cloud_scenario_test {
namespace {

using namespace tavrin_core::net::api_client;
using namespace tavrin_test::endpoints;
using tavrin_core::cloud::CloudSendMode;
using tavrin_core::cloud::CloudSendReason;
using tavrin_core::models::CloudCard;
using tavrin_core::models::CloudFile;
using tavrin_core::models::MessageType;
using tavrin_test::CloudData;
using tavrin_test::StateData;
namespace support = tavrin_test::support;

// Reduces folders, files or crumbs to their names in the order received. Comparing the result with
// a full list thus checks the sorting, the number of entries and that nothing extra came along.
template <class Item>
std::vector<std::string> names(const std::vector<Item>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item.name);
  return out;
}

class CloudScenarioTest : public EndpointTest {
 protected:
  // The base set-up comes first because the seeding writes into the state of the server held in
  // world_. gtest builds a new fixture for each test and calls this before the test body.
  void SetUp() override {
    EndpointTest::SetUp();
    tavrin_test::seed_demo_cloud(world_.server.state());
  }

  // Finds the id by name among the items of all owners, so it serves for Anna's and Ben's items
  // alike. The first match wins; look an id up before a step that adds a second item of the same
  // name.
  std::int64_t item_id(const std::string& name) {
    // The return type is spelled out because the plain `return 0` at the end would be deduced as
    // int and clash with a 64-bit id.
    return with_state([&](StateData& data) -> std::int64_t {
      for (const auto& item : data.area<CloudData>().items)
        if (item.name == name) return item.id;
      // Marks the test as failed but lets it run on, since ASSERT cannot be used in a function
      // that returns a value. The 0 returned next is also what cloud_list takes for the top level,
      // so later output may look like a listing of the top.
      ADD_FAILURE() << "no cloud item " << name;
      return 0;
    });
  }

  template <class F>
  void change_cloud(F&& change) {
    with_state([&](StateData& data) { change(data.area<CloudData>()); });
  }

  // client() without a token acts as Anna in these tests; this and the next helper make the same
  // calls as another user.
  ApiClient ben() const { return client(support::kBenToken); }
  ApiClient clara() const { return client(support::kClaraToken); }

  // A file from Anna's cloud posted into the direct chat; its attachment id.
  std::int64_t attached_invitation() {
    const auto sent = api::cloud_attach(client(), item_id("Einladung Sommerfest.pdf"),
                                        world_.direct_anna_ben, std::nullopt);
    // EXPECT and not ASSERT, because this helper returns a value. On failure it goes on to return
    // 0, which callers must catch with ASSERT_GT before they use the id.
    EXPECT_TRUE(sent) << outcome(sent);
    // The order of the checks matters: the result, then the optional list inside it, then whether
    // that list has a first element.
    if (!sent || !sent->attachments || sent->attachments->empty()) return 0;
    return sent->attachments->front().id;
  }
};

// ---- status ----

TEST_F(CloudScenarioTest, StatusShowsEachUsersRightsQuotaAndLimits) {
  const auto anna = api::cloud_status(client());
  ASSERT_TRUE(anna) << outcome(anna);
  EXPECT_TRUE(anna->available);
  EXPECT_TRUE(anna->permissions.download);
  EXPECT_TRUE(anna->can.share);  // sent as the number 1
  EXPECT_TRUE(anna->can.public_link);
  ASSERT_TRUE(anna->quota.has_value());
  // The sum of seven file sizes, 54,361,991 bytes; the first is the invitation that other tests
  // attach and save. Adding a file to Anna's seeded cloud or resizing one means changing this
  // line.
  EXPECT_EQ(anna->quota->used_bytes,
            48'213 + 734'002 + 21'504 + 3'145'728 + 2'411'520 + 1'024 + 48'000'000);
  EXPECT_EQ(anna->quota->quota_bytes, 1024ll * 1024 * 1024);
  // Limits and the extension list are both optional, so each is asserted before it is read
  // through.
  ASSERT_TRUE(anna->limits.has_value());
  EXPECT_EQ(anna->limits->attach_max_bytes, 25ll * 1024 * 1024);  // sent as text
  ASSERT_TRUE(anna->limits->attach_image_exts.has_value());
  EXPECT_EQ(*anna->limits->attach_image_exts, (std::vector<std::string>{"png", "jpg", "jpeg"}));

  // Ben's rights differ by kind: pictures may go into chats, other files may not.
  const auto ben_status = api::cloud_status(ben());
  ASSERT_TRUE(ben_status) << outcome(ben_status);
  EXPECT_TRUE(ben_status->messenger.send_images);
  EXPECT_FALSE(ben_status->messenger.send_files);

  // Having no right to view is part of a successful answer, not an error. A caller must look at
  // the permissions and not only at whether the call worked.
  const auto clara_status = api::cloud_status(clara());
  ASSERT_TRUE(clara_status) << outcome(clara_status);
  EXPECT_FALSE(clara_status->permissions.view);
}

// Covers two ways of having no cloud: one user lacks an account, or the connection is off for
// everybody. The status call succeeds in both and tells them apart by its reason.
TEST_F(CloudScenarioTest, StatusWithoutCloudCarriesTheReason) {
  change_cloud([&](CloudData& cloud) { cloud.accounts.erase(world_.clara.id); });
  const auto without_account = api::cloud_status(clara());
  ASSERT_TRUE(without_account) << outcome(without_account);
  // Compares the whole record, so the rights must all be at their defaults and quota and limits
  // must be absent.
  EXPECT_EQ(without_account.value(),
            (tavrin_core::models::CloudStatus{.available = false, .reason = "no_permission"}));

  change_cloud([](CloudData& cloud) { cloud.available = false; });
  const auto bridge_down = api::cloud_status(client());
  ASSERT_TRUE(bridge_down) << outcome(bridge_down);
  EXPECT_FALSE(bridge_down->available);
  EXPECT_EQ(bridge_down->reason, "disabled");
  // With the connection off, the status still answers but browsing fails, so the reason can be
  // read from the status alone.
  const auto listing = api::cloud_list(client(), 0, 50, 0, std::nullopt, std::nullopt);
  ASSERT_FALSE(listing);
  // Comparing the complete error checks its kind, here Server, together with the translated text.
  EXPECT_EQ(
      listing.error(),
      ApiError{Server{translated("The File Cloud connection is switched off on this server.")}});
}

// ---- browsing ----

TEST_F(CloudScenarioTest, BrowsesFromTheTopIntoNestedFolders) {
  // After the client come the folder id, the page size, the offset, a name filter and a MIME type
  // filter. Folder 0 stands for the top level.
  const auto top = api::cloud_list(client(), 0, 50, 0, std::nullopt, std::nullopt);
  ASSERT_TRUE(top) << outcome(top);
  EXPECT_TRUE(top->breadcrumb.empty());
  EXPECT_EQ(names(top->folders), (std::vector<std::string>{"Fotos Urlaub", "Projekte"}));
  EXPECT_EQ(names(top->files), (std::vector<std::string>{"Notizen.txt", "Präsentation final.mp4"}));
  EXPECT_EQ(top->total_folders, 2);
  EXPECT_EQ(top->total_files, 2);
  // The answer repeats the page size that was asked for.
  EXPECT_EQ(top->limit, 50);

  const auto projects = item_id("Projekte");
  const auto inside = api::cloud_list(client(), projects, 50, 0, std::nullopt, std::nullopt);
  ASSERT_TRUE(inside) << outcome(inside);
  EXPECT_EQ(inside->folder_id, projects);
  // The breadcrumb ends with the opened folder itself; at the top level it is empty.
  EXPECT_EQ(names(inside->breadcrumb), std::vector<std::string>{"Projekte"});
  EXPECT_EQ(names(inside->files), std::vector<std::string>{"Budget Ärger & Co.xlsx"});
  // ASSERT guards the index below and the next request, which takes its folder id from this
  // listing.
  ASSERT_EQ(inside->folders.size(), 1u);
  EXPECT_EQ(inside->folders[0].parent_id, projects);

  const auto festival =
      api::cloud_list(client(), inside->folders[0].id, 50, 0, std::nullopt, std::nullopt);
  ASSERT_TRUE(festival) << outcome(festival);
  // Runs from the outermost folder inwards, ending at the one being listed.
  EXPECT_EQ(names(festival->breadcrumb), (std::vector<std::string>{"Projekte", "Sommerfest 2026"}));
  // The picture is read at index 1, so both files must be there.
  ASSERT_EQ(festival->files.size(), 2u);
  const CloudFile& picture = festival->files[1];
  EXPECT_EQ(picture.name, "Grillplatz Übersicht.png");
  EXPECT_EQ(picture.width, 1200);
  EXPECT_TRUE(picture.has_thumbnail);
  EXPECT_TRUE(picture.mine);
  EXPECT_TRUE(picture.sendable_copy);
  EXPECT_EQ(picture.folder_id, inside->folders[0].id);
}

TEST_F(CloudScenarioTest, PagesFiltersAndSearchesWithinAFolder) {
  // Page size 1 at offset 1. Folders and files count as one sequence with the folders first: Fotos
  // Urlaub, Projekte, Notizen.txt, Präsentation final.mp4. The second entry is Projekte, which
  // leaves no room for a file.
  const auto second = api::cloud_list(client(), 0, 1, 1, std::nullopt, std::nullopt);
  ASSERT_TRUE(second) << outcome(second);
  EXPECT_EQ(names(second->folders), std::vector<std::string>{"Projekte"});
  EXPECT_TRUE(second->files.empty());
  // The totals describe the whole folder, two folders and two files, and do not shrink with the
  // page.
  EXPECT_EQ(second->total_folders + second->total_files, 4);
  EXPECT_EQ(second->offset, 1);

  const auto photos = item_id("Fotos Urlaub");
  // The MIME filter leaves only the JPEG, although the folder also holds a HEIC picture.
  const auto jpegs = api::cloud_list(client(), photos, 50, 0, std::nullopt, "image/jpeg");
  ASSERT_TRUE(jpegs) << outcome(jpegs);
  EXPECT_EQ(names(jpegs->files), std::vector<std::string>{"Strand am Morgen.jpg"});

  // A part of the name is enough for a match, and the filter has to reach the server intact
  // although it is not ASCII.
  const auto named = api::cloud_list(client(), photos, 50, 0, "旅行", std::nullopt);
  ASSERT_TRUE(named) << outcome(named);
  EXPECT_EQ(names(named->files), std::vector<std::string>{"日本 旅行.heic"});
}

TEST_F(CloudScenarioTest, SearchFindsFilesAcrossFolders) {
  // Upper and lower case are treated alike when matching, yet the answer gives the query back as
  // it was typed. No folder is passed, and the hit lies two folders deep.
  const auto hits = api::cloud_search(client(), "GRILLPLATZ", 50, 0, std::nullopt);
  ASSERT_TRUE(hits) << outcome(hits);
  EXPECT_EQ(hits->query, "GRILLPLATZ");
  EXPECT_EQ(names(hits->files), std::vector<std::string>{"Grillplatz Übersicht.png"});
  EXPECT_EQ(hits->total, 1);

  // An empty query is allowed together with a MIME filter. "image/" works as a prefix, so PNG,
  // JPEG and HEIC all match, and the hits from two folders come in one list sorted by name.
  const auto images = api::cloud_search(client(), "", 50, 0, "image/");
  ASSERT_TRUE(images) << outcome(images);
  EXPECT_EQ(names(images->files),
            (std::vector<std::string>{"Grillplatz Übersicht.png", "Strand am Morgen.jpg",
                                      "日本 旅行.heic"}));

  // One letter is refused, although the empty query above is accepted with its filter.
  const auto too_short = api::cloud_search(client(), "a", 50, 0, std::nullopt);
  ASSERT_FALSE(too_short);
  EXPECT_EQ(too_short.error(),
            ApiError{Server{translated("Please enter at least two characters.")}});
}

TEST_F(CloudScenarioTest, SharedFolderShowsAtTheTopOfTheOtherCloud) {
  // Anna keeps Sommerfest 2026 inside Projekte; for Ben it appears beside his own folder at the
  // top, marked as not his.
  const auto top = api::cloud_list(ben(), 0, 50, 0, std::nullopt, std::nullopt);
  ASSERT_TRUE(top) << outcome(top);
  EXPECT_EQ(names(top->folders), (std::vector<std::string>{"Ben privat", "Sommerfest 2026"}));
  EXPECT_FALSE(top->folders[1].mine);

  const auto shared = api::cloud_list(ben(), top->folders[1].id, 50, 0, std::nullopt, std::nullopt);
  ASSERT_TRUE(shared) << outcome(shared);
  // The path starts at the folder Ben may reach, not at Anna's top.
  EXPECT_EQ(names(shared->breadcrumb), std::vector<std::string>{"Sommerfest 2026"});
  EXPECT_EQ(shared->files.size(), 2u);

  // Projekte is the parent of the shared folder. Sharing a folder does not open the one above it,
  // and the refusal is NotFound, not Forbidden.
  const auto foreign =
      api::cloud_list(ben(), item_id("Projekte"), 50, 0, std::nullopt, std::nullopt);
  ASSERT_FALSE(foreign);
  EXPECT_EQ(foreign.error(),
            ApiError{NotFound{translated("This file or folder is not available.")}});
}

TEST_F(CloudScenarioTest, MkdirCreatesFoldersWhereTheUserMayWrite) {
  const auto projects = item_id("Projekte");
  const auto made = api::cloud_mkdir(client(), "Neuer Ordner ä", projects);
  ASSERT_TRUE(made) << outcome(made);
  EXPECT_EQ(made->folder.name, "Neuer Ordner ä");
  EXPECT_EQ(made->folder.parent_id, projects);
  EXPECT_TRUE(made->folder.mine);

  // A name already taken is no error: the new folder gets " (2)" added, so callers must use the
  // name in the answer and not the one they sent.
  const auto again = api::cloud_mkdir(client(), "Neuer Ordner ä", projects);
  ASSERT_TRUE(again) << outcome(again);
  EXPECT_EQ(again->folder.name, "Neuer Ordner ä (2)");

  // Both new folders are listed in name order next to the one that was there before.
  const auto listing = api::cloud_list(client(), projects, 50, 0, std::nullopt, std::nullopt);
  ASSERT_TRUE(listing) << outcome(listing);
  EXPECT_EQ(names(listing->folders),
            (std::vector<std::string>{"Neuer Ordner ä", "Neuer Ordner ä (2)", "Sommerfest 2026"}));

  // No parent means the top level here, where cloud_list uses 0. The folder made there comes back
  // without a parent_id.
  const auto top = api::cloud_mkdir(client(), "Oben", std::nullopt);
  ASSERT_TRUE(top) << outcome(top);
  EXPECT_FALSE(top->folder.parent_id.has_value());

  // Ben may write into the folder Anna shared for editing; it stays Anna's.
  const auto in_shared = api::cloud_mkdir(ben(), "Von Ben", item_id("Sommerfest 2026"));
  ASSERT_TRUE(in_shared) << outcome(in_shared);
  // mine follows the owner of the folder, not the user who made the request.
  EXPECT_FALSE(in_shared->folder.mine);

  // The empty name goes to the server, and its refusal arrives as a Server error with a translated
  // text.
  const auto nameless = api::cloud_mkdir(client(), "", std::nullopt);
  ASSERT_FALSE(nameless);
  EXPECT_EQ(nameless.error(), ApiError{Server{translated("Please enter a name.")}});
}

TEST_F(CloudScenarioTest, ThumbnailArrivesAsRawBytes) {
  const auto thumb = api::cloud_thumb(client(), item_id("Grillplatz Übersicht.png"));
  ASSERT_TRUE(thumb) << outcome(thumb);
  // The exact length shows that the bytes come through uncut. It has to be an ASSERT because the
  // next check reads the first four of them.
  ASSERT_EQ(thumb->size(), 73u);
  // The first four bytes of the PNG signature. 0x89 is not a valid start of UTF-8 text, so this
  // would fail if the body were treated as text on the way.
  EXPECT_EQ(std::vector<std::uint8_t>(thumb->begin(), thumb->begin() + 4),
            (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'}));

  // The file exists and belongs to Anna; NotFound here speaks of the preview, not of the file.
  const auto none = api::cloud_thumb(client(), item_id("Notizen.txt"));
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), ApiError{NotFound{translated("There is no preview for this file.")}});
  // Ben may reach the shared picture's thumbnail, but not Anna's holiday photos.
  EXPECT_TRUE(api::cloud_thumb(ben(), item_id("Grillplatz Übersicht.png")));
  EXPECT_FALSE(api::cloud_thumb(ben(), item_id("Strand am Morgen.jpg")));
}

// ---- the verdicts on real answers ----

TEST_F(CloudScenarioTest, SendVerdictsForListedFiles) {
  // Feeds the status and the listed files from the server into cloud_send_mode, so the local
  // verdict is checked against real answers without anything being sent.
  const auto status = api::cloud_status(client());
  const auto photos =
      api::cloud_list(client(), item_id("Fotos Urlaub"), 50, 0, std::nullopt, std::nullopt);
  const auto top = api::cloud_list(client(), 0, 50, 0, std::nullopt, std::nullopt);
  // All three answers are read through below, so the test stops here unless each one arrived.
  ASSERT_TRUE(status && photos && top);
  // Looks a file up by name in one listing and judges it with Anna's status; the name must be in
  // the list that is passed.
  const auto verdict = [&](const std::vector<CloudFile>& files, const std::string& name,
                           bool encrypted) {
    const auto file = std::find_if(files.begin(), files.end(),
                                   [&](const CloudFile& f) { return f.name == name; });
    EXPECT_NE(file, files.end()) << name;
    return tavrin_core::cloud::cloud_send_mode(*file, status.value(), encrypted);
  };
  EXPECT_EQ(verdict(photos->files, "Strand am Morgen.jpg", false).mode, CloudSendMode::Copy);
  EXPECT_EQ(verdict(photos->files, "日本 旅行.heic", false).reason, CloudSendReason::Extension);
  // Of the seven sizes in Anna's quota only 48,000,000 is above the attachment limit of 26,214,400
  // bytes.
  EXPECT_EQ(verdict(top->files, "Präsentation final.mp4", false).reason, CloudSendReason::TooLarge);
  // An encrypted chat does not rule out a copy, and as the last check shows, such a copy does not
  // leave the encryption.
  EXPECT_EQ(verdict(top->files, "Notizen.txt", true).mode, CloudSendMode::Copy);
  EXPECT_EQ(verdict(photos->files, "Strand am Morgen.jpg", true).leaves_encryption, false);
}

// ---- items through chats ----

TEST_F(CloudScenarioTest, AttachPostsACopyWithTheCard) {
  // The id is kept because the card in the message must point back to this very item in the cloud.
  const auto file_id = item_id("Einladung Sommerfest.pdf");
  const auto sent = api::cloud_attach(client(), file_id, world_.direct_anna_ben, "Für Samstag");
  ASSERT_TRUE(sent) << outcome(sent);
  EXPECT_EQ(sent->type, MessageType::File);
  // The one text passed in shows up twice, as the body of the message and as the caption of the
  // attachment.
  EXPECT_EQ(sent->body, "Für Samstag");
  ASSERT_TRUE(sent->attachments.has_value());
  ASSERT_EQ(sent->attachments->size(), 1u);
  EXPECT_EQ(sent->attachments->front().original_name, "Einladung Sommerfest.pdf");
  EXPECT_EQ(sent->attachments->front().size, 48'213);
  EXPECT_EQ(sent->attachments->front().caption, "Für Samstag");

  // The card travels in the message's context field and is decoded from there. If that gives no
  // card, the check prints the raw context.
  const auto card = CloudCard::aus_context(sent->context);
  ASSERT_TRUE(card.has_value()) << sent->context.value_or("(no context)");
  EXPECT_EQ(card->item_id, file_id);
  EXPECT_EQ(card->item_type, "file");
  EXPECT_EQ(card->owner_id, world_.anna.id);
  EXPECT_EQ(card->mime_type, "application/pdf");
  // A copy carries no share details; they belong to the cards that cloud_share posts.
  EXPECT_FALSE(card->share.has_value());

  // Ben sees the same message, card included.
  const auto page = api::messages(ben(), world_.direct_anna_ben, 20, std::nullopt);
  ASSERT_TRUE(page) << outcome(page);
  // back() on an empty list would be undefined, so the page must hold a message first.
  ASSERT_FALSE(page->messages.empty());
  // Compares the whole card and not single fields, so Ben must get exactly what Anna's answer
  // held.
  EXPECT_EQ(CloudCard::aus_context(page->messages.back().context), card);
}

// The HEIC picture and the video are the two files the send verdicts also rule out, so the local
// verdict and the server agree on them. These refusals are Server errors, while a user without the
// right to the cloud gets Forbidden.
TEST_F(CloudScenarioTest, AttachRefusesWhatTheServerWillNotCopy) {
  const auto heic =
      api::cloud_attach(client(), item_id("日本 旅行.heic"), world_.group, std::nullopt);
  ASSERT_FALSE(heic);
  EXPECT_EQ(
      heic.error(),
      ApiError{Server{translated(
          "Files of this kind cannot be sent in the messenger. Send it as a share instead.")}});
  const auto big =
      api::cloud_attach(client(), item_id("Präsentation final.mp4"), world_.group, std::nullopt);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error(),
            ApiError{Server{translated(
                "This file is too large for an attachment. Send it as a share instead.")}});
  // Clara may not see the cloud at all.
  const auto foreign =
      api::cloud_attach(clara(), item_id("Notizen.txt"), world_.group, std::nullopt);
  ASSERT_FALSE(foreign);
  EXPECT_EQ(foreign.error(),
            ApiError{Forbidden{translated("You do not have permission to use the File Cloud.")}});
}

// The group has Ben and Clara besides Anna. Sharing sorts the others by outcome: Ben is granted
// access, Clara is listed under without_right, and the call still succeeds. Anna, who shares, is
// in neither list.
TEST_F(CloudScenarioTest, ShareGrantsTheMembersAndPostsTheCard) {
  const auto folder = item_id("Fotos Urlaub");
  // The arguments name the item type, the item, the chat, the permission and when the share ends.
  const auto shared =
      api::cloud_share(client(), "folder", folder, world_.group, "view", "2026-12-31 23:59:59");
  ASSERT_TRUE(shared) << outcome(shared);
  EXPECT_EQ(shared->shared_with, std::vector<std::int64_t>{world_.ben.id});
  EXPECT_EQ(shared->without_right, std::vector<std::int64_t>{world_.clara.id});  // ids as text
  EXPECT_TRUE(shared->failed.empty());

  const auto card = CloudCard::aus_context(shared->message.context);
  ASSERT_TRUE(card.has_value());
  EXPECT_EQ(card->item_type, "folder");
  EXPECT_EQ(card->name, "Fotos Urlaub");
  // A folder has no size, so the card leaves it out instead of saying 0.
  EXPECT_FALSE(card->size.has_value());
  ASSERT_TRUE(card->share.has_value());
  EXPECT_EQ(card->share->kind, "conversation");
  EXPECT_EQ(card->share->permission, "view");
  // The end of the share comes back in the card character for character as it was sent.
  EXPECT_EQ(card->share->expires_at, "2026-12-31 23:59:59");

  // Ben now reaches the folder and its photos.
  const auto top = api::cloud_list(ben(), 0, 50, 0, std::nullopt, std::nullopt);
  ASSERT_TRUE(top) << outcome(top);
  EXPECT_EQ(names(top->folders),
            (std::vector<std::string>{"Ben privat", "Fotos Urlaub", "Sommerfest 2026"}));
  // The same request is refused in the thumbnail test, where nothing has been shared; the share of
  // the folder also opens the files in it.
  EXPECT_TRUE(api::cloud_thumb(ben(), item_id("Strand am Morgen.jpg")));
}

TEST_F(CloudScenarioTest, ShareReportsMembersWithoutCloudAndRefusesWhenNobodyCanReachIt) {
  // Without an account Clara moves from without_right to failed, which keeps a missing right apart
  // from a missing cloud.
  change_cloud([&](CloudData& cloud) { cloud.accounts.erase(world_.clara.id); });
  const auto shared = api::cloud_share(client(), "file", item_id("Notizen.txt"), world_.group,
                                       std::nullopt, std::nullopt);
  ASSERT_TRUE(shared) << outcome(shared);
  EXPECT_EQ(shared->failed, std::vector<std::int64_t>{world_.clara.id});
  ASSERT_TRUE(CloudCard::aus_context(shared->message.context).has_value());
  // No permission was passed, so this is the default: viewing only.
  EXPECT_EQ(CloudCard::aus_context(shared->message.context)->share->permission, "view");

  // Sets up a direct chat of Anna and Clara in the server's state and brings out only its id, so
  // no reference into that state is used later.
  const auto with_clara = with_state([&](StateData& data) {
    return tavrin_test::find_or_add_direct(data, world_.anna.id, world_.clara.id).id;
  });
  // Clara is the only other member and has no cloud, so nobody could open the item. The call then
  // fails as a whole, whereas in the group one such member was only reported.
  const auto nobody = api::cloud_share(client(), "file", item_id("Notizen.txt"), with_clara,
                                       std::nullopt, std::nullopt);
  ASSERT_FALSE(nobody);
  EXPECT_EQ(nobody.error(),
            ApiError{Forbidden{translated("None of the participants can access the File Cloud.")}});

  // The item exists and the group is fine; the empty type alone is enough for a refusal.
  const auto wrong_type = api::cloud_share(client(), "", item_id("Notizen.txt"), world_.group,
                                           std::nullopt, std::nullopt);
  ASSERT_FALSE(wrong_type);
  EXPECT_EQ(wrong_type.error(), ApiError{Server{translated("Invalid type.")}});
}

TEST_F(CloudScenarioTest, SaveStoresAnAttachmentInTheCloud) {
  // Anna posts the file and Ben saves it, so the attachment goes from her cloud through their chat
  // into his.
  const auto attachment = attached_invitation();
  ASSERT_GT(attachment, 0);

  // With neither folder nor name the file lands at the top of Ben's cloud under its original name.
  const auto saved = api::cloud_save(ben(), attachment, std::nullopt, std::nullopt);
  ASSERT_TRUE(saved) << outcome(saved);
  EXPECT_EQ(saved->file.name, "Einladung Sommerfest.pdf");
  EXPECT_EQ(saved->file.size, 48'213);
  EXPECT_TRUE(saved->file.mine);
  EXPECT_FALSE(saved->file.folder_id.has_value());
  ASSERT_TRUE(saved->quota.has_value());
  // Ben already used 88,100 bytes; with the 48,213 of the invitation that makes 136,313. The quota
  // in the answer already includes the new file.
  EXPECT_EQ(saved->quota->used_bytes, 88'100 + 48'213);

  // An empty name counts like none, so the original name is used again. It is taken by now, and
  // the number goes before the extension: "(2).pdf", not ".pdf (2)".
  const auto again = api::cloud_save(ben(), attachment, std::nullopt, "");
  ASSERT_TRUE(again) << outcome(again);
  EXPECT_EQ(again->file.name, "Einladung Sommerfest (2).pdf");

  const auto own_folder = item_id("Ben privat");
  // A name of his own and a folder given together; mine, size and quota were checked on the first
  // save.
  const auto renamed = api::cloud_save(ben(), attachment, own_folder, "Einladung März.pdf");
  ASSERT_TRUE(renamed) << outcome(renamed);
  EXPECT_EQ(renamed->file.name, "Einladung März.pdf");
  EXPECT_EQ(renamed->file.folder_id, own_folder);

  const auto listing = api::cloud_list(ben(), own_folder, 50, 0, std::nullopt, std::nullopt);
  ASSERT_TRUE(listing) << outcome(listing);
  EXPECT_EQ(names(listing->files),
            (std::vector<std::string>{"Einladung März.pdf", "Quittung 03.pdf"}));
}

TEST_F(CloudScenarioTest, SaveRefusesBeyondTheQuotaAndForStrangers) {
  const auto attachment = attached_invitation();
  ASSERT_GT(attachment, 0);
  // Sets the limit between what Ben uses and what he would need: 88,100 bytes fit into 100,000,
  // but the 136,313 after saving do not. Both the amount already used and the new file must
  // therefore be counted.
  change_cloud([&](CloudData& cloud) { cloud.accounts[world_.ben.id].quota_bytes = 100'000; });
  const auto full = api::cloud_save(ben(), attachment, std::nullopt, std::nullopt);
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error(),
            ApiError{Server{translated("There is not enough room left in your File Cloud. Free up "
                                       "space or ask for more.")}});
  // Clara is no member of the direct chat the attachment lives in.
  const auto stranger = api::cloud_save(clara(), attachment, std::nullopt, std::nullopt);
  ASSERT_FALSE(stranger);
  // Checks only the kind of error, not its text; if it is another kind, the failure prints the
  // description.
  EXPECT_TRUE(std::holds_alternative<Forbidden>(stranger.error())) << describe(stranger.error());
}

}  // namespace
}  // namespace cloud_scenario_test
