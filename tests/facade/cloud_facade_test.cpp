// The file cloud as the application walks it: the generated proxy, the
// exported entries of libtavrin_core.so, the facade and the stand-in server's
// demo clouds (Anna's folders, Ben without the right to send plain files,
// Clara without the right to see the cloud).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/message_test_support.hpp"
#include "server/cloud_store.hpp"
#include "xbind/app_proxies.hpp"

namespace cloud_facade_test {
namespace {

using tavrin_app::binding::FfiApiError;
using tavrin_app::binding::FfiClient;
using tavrin_app::binding::FfiCloudFile;
using tavrin_app::binding::FfiCloudSendMode;
using tavrin_app::binding::FfiCloudSendReason;
using tavrin_test::CloudData;
using tavrin_test::StateData;
using tavrin_test::support::kAnnaToken;
using tavrin_test::support::kBenToken;
using tavrin_test::support::kClaraToken;
using tavrin_test::support::MessagingWorld;

// Walks the file cloud as three users with different rights and checks what the proxies return for
// status, browsing, search, thumbnails, folders, attaching, sharing and saving. The fixture seeds
// the messaging world and then the demo cloud, and tests look up items by name because ids are
// given out by the server. Most checks go through the real server logic; replies are scripted
// where a test needs a shape or refusal the server would not give by itself. Some tests also edit
// the CloudData area directly, between client calls, to set up a case. The last test maps refusals
// to the cases of FfiApiError.
constexpr const char* kModule = "messenger-external";

// Works for folders, files and breadcrumb entries alike, as it needs only a name member. The order
// is kept, so comparing the result also checks the sorting.
template <class Item>
std::vector<std::string> names(const std::vector<Item>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item.name);
  return out;
}

class CloudFacadeTest : public ::testing::Test {
 protected:
  // Runs after the members are built, so anna_ and ben_ already exist when the data arrives; they
  // are made from just the address and a token.
  void SetUp() override {
    world_.seed();
    tavrin_test::seed_demo_cloud(world_.server.state());
  }

  FfiClient client(const char* token) const {
    return FfiClient::withToken(world_.server.base_url(), token);
  }

  // Returns the first item with this name, whoever owns it, so names used here should be unique in
  // the cloud. A missing name is reported without stopping the test, and the 0 returned then means
  // the top level when passed to cloudList.
  std::int64_t item_id(const std::string& name) {
    return world_.server.state().with([&](StateData& data) -> std::int64_t {
      for (const auto& item : data.area<CloudData>().items)
        if (item.name == name) return item.id;
      ADD_FAILURE() << "no cloud item " << name;
      return 0;
    });
  }

  // Has to stay above the two clients: members are initialised in declaration order, and client()
  // asks this server for its address.
  MessagingWorld world_;
  const FfiClient anna_ = client(kAnnaToken);
  const FfiClient ben_ = client(kBenToken);
};

TEST_F(CloudFacadeTest, StatusCarriesRightsQuotaAndLimits) {
  const auto anna = anna_.cloudStatus();
  EXPECT_TRUE(anna.available);
  EXPECT_EQ(anna.reason, std::nullopt);
  EXPECT_TRUE(anna.permissions.download);
  EXPECT_TRUE(anna.permissions.publicShare);
  EXPECT_TRUE(anna.can.share);  // the server writes the abilities as numbers
  EXPECT_TRUE(anna.can.publicLink);
  EXPECT_TRUE(anna.sendImages);
  EXPECT_TRUE(anna.sendFiles);
  ASSERT_TRUE(anna.quota.has_value());
  EXPECT_EQ(anna.quota->quotaBytes, 1024ll * 1024 * 1024);
  // The sizes of the files counted against Anna's quota, 54,361,991 bytes in all. Adding a file of
  // hers to the demo cloud changes this sum and the percentage below.
  EXPECT_EQ(anna.quota->usedBytes,
            48'213 + 734'002 + 21'504 + 3'145'728 + 2'411'520 + 1'024 + 48'000'000);
  EXPECT_EQ(anna.quota->freeBytes, anna.quota->quotaBytes - anna.quota->usedBytes);
  // 54,361,991 of 1,073,741,824 bytes is about 5.06 percent, which arrives rounded to one decimal
  // place.
  EXPECT_EQ(anna.quota->percent, 5.1);
  ASSERT_TRUE(anna.limits.has_value());
  EXPECT_EQ(anna.limits->attachMaxBytes, 25ll * 1024 * 1024);  // sent as text
  EXPECT_EQ(anna.limits->cloudMaxFileBytes, 100ll * 1024 * 1024);
  EXPECT_EQ(anna.limits->attachImageExts, (std::vector<std::string>{"png", "jpg", "jpeg"}));
  EXPECT_EQ(anna.limits->attachAllowedMimes.size(), 7u);

  // The messenger rights arrive flattened into the status.
  const auto ben = ben_.cloudStatus();
  EXPECT_TRUE(ben.sendImages);
  EXPECT_FALSE(ben.sendFiles);

  // Removes Clara's cloud account altogether. Her status call then still succeeds and gives the
  // reason in the reply, where other cloud calls without the right throw.
  world_.server.state().with(
      [&](StateData& data) { data.area<CloudData>().accounts.erase(world_.clara.id); });
  const auto clara = client(kClaraToken).cloudStatus();
  EXPECT_FALSE(clara.available);
  EXPECT_EQ(clara.reason, "no_permission");
  EXPECT_FALSE(clara.quota.has_value());
  EXPECT_FALSE(clara.limits.has_value());
}

// Lists a server leaves out arrive empty, so the verdicts read them as "none
// allowed", never as "not said".
TEST_F(CloudFacadeTest, StatusWithMissingListsOrLimitsKeepsItsShape) {
  // The reply mixes forms on purpose: a number as text, a 1 for true, one list filled, one empty
  // and others left out. It is used up by one call, so the second half can script its own.
  world_.server.script_action(kModule, "cloud_status",
                              {.body = R"({"success":true,"data":{"available":true,
                   "permissions":{"download":true},"can":{"share":1},
                   "messenger":{"send_images":true,"send_files":true},
                   "quota":{"used_bytes":"5","quota_bytes":10},
                   "limits":{"attach_allowed_exts":["pdf"],"attach_image_exts":[]}}})",
                               .times = 1});
  const auto partial = anna_.cloudStatus();
  ASSERT_TRUE(partial.limits.has_value());
  EXPECT_TRUE(partial.limits->attachAllowedMimes.empty());
  EXPECT_EQ(partial.limits->attachAllowedExts, std::vector<std::string>{"pdf"});
  // The two limits differ when left out: the cloud file size falls back to 0, while the attachment
  // size stays unset.
  EXPECT_EQ(partial.limits->cloudMaxFileBytes, 0);
  EXPECT_EQ(partial.limits->attachMaxBytes, std::nullopt);
  ASSERT_TRUE(partial.quota.has_value());
  EXPECT_EQ(partial.quota->usedBytes, 5);
  // Nothing is worked out on the client: 10 minus 5 would give 5 free bytes, yet a value the
  // server leaves out stays absent.
  EXPECT_EQ(partial.quota->freeBytes, std::nullopt);
  EXPECT_EQ(partial.quota->percent, std::nullopt);

  const FfiCloudFile pdf{.id = 1, .name = "a.pdf", .mimeType = "application/pdf", .size = 10};
  // The extension pdf is on the allowed list, but the list of MIME types is empty and so allows
  // none. The file can therefore be shared but not sent as a copy, and the reason names the type.
  const auto verdict = tavrin_app::binding::cloudSendMode(pdf, partial, false);
  EXPECT_EQ(verdict.mode, FfiCloudSendMode::share);
  EXPECT_EQ(verdict.reason, FfiCloudSendReason::mimeType);

  // With no limits at all there is nothing to judge the same file by, so the reason becomes
  // unknown instead of naming a type.
  world_.server.script_action(
      kModule, "cloud_status",
      {.body = R"({"success":true,"data":{"available":true,"permissions":{"download":true}}})",
       .times = 1});
  const auto bare = anna_.cloudStatus();
  EXPECT_FALSE(bare.limits.has_value());
  EXPECT_FALSE(bare.quota.has_value());
  EXPECT_EQ(tavrin_app::binding::cloudSendMode(pdf, bare, false).reason,
            FfiCloudSendReason::unknown);
}

TEST_F(CloudFacadeTest, BrowsesFoldersWithTheirPathAndPages) {
  // Folder id 0 stands for the top level, which has no breadcrumb. Folders and files come in
  // separate lists, each with its own total.
  const auto top = anna_.cloudList(0, 50, 0, std::nullopt, std::nullopt);
  EXPECT_TRUE(top.breadcrumb.empty());
  EXPECT_EQ(names(top.folders), (std::vector<std::string>{"Fotos Urlaub", "Projekte"}));
  EXPECT_EQ(names(top.files), (std::vector<std::string>{"Notizen.txt", "Präsentation final.mp4"}));
  EXPECT_EQ(top.totalFolders, 2);
  EXPECT_EQ(top.totalFiles, 2);
  EXPECT_EQ(top.limit, 50);
  EXPECT_EQ(top.offset, 0);

  const auto projects = item_id("Projekte");
  const auto inside = anna_.cloudList(projects, 50, 0, std::nullopt, std::nullopt);
  EXPECT_EQ(inside.folderId, projects);
  ASSERT_EQ(inside.folders.size(), 1u);
  EXPECT_EQ(inside.folders[0].parentId, projects);
  EXPECT_TRUE(inside.folders[0].mine);
  const auto festival = anna_.cloudList(inside.folders[0].id, 50, 0, std::nullopt, std::nullopt);
  // The breadcrumb runs from the outermost folder down and ends with the listed folder itself.
  EXPECT_EQ(names(festival.breadcrumb), (std::vector<std::string>{"Projekte", "Sommerfest 2026"}));
  EXPECT_EQ(festival.breadcrumb[0].id, projects);
  ASSERT_EQ(festival.files.size(), 2u);
  // Index 1 is valid because of the ASSERT above. The reference points into festival, which
  // therefore has to stay alive until the last check on picture.
  const FfiCloudFile& picture = festival.files[1];
  EXPECT_EQ(picture.name, "Grillplatz Übersicht.png");
  EXPECT_EQ(picture.folderId, inside.folders[0].id);
  EXPECT_EQ(picture.mimeType, "image/png");
  EXPECT_EQ(picture.size, 734'002);
  EXPECT_EQ(picture.width, 1200);
  EXPECT_EQ(picture.height, 800);
  EXPECT_TRUE(picture.hasThumbnail);
  EXPECT_EQ(picture.createdAt, "2026-03-02 08:15:00");
  EXPECT_EQ(picture.updatedAt, "2026-06-11 17:40:12");
  EXPECT_TRUE(picture.mine);
  EXPECT_TRUE(picture.sendableCopy);
  EXPECT_FALSE(festival.files[0].hasThumbnail);

  // The second entry of the top on a page of one; totals stay those of the folder.
  const auto second = anna_.cloudList(0, 1, 1, std::nullopt, std::nullopt);
  // Paging runs over folders and files as one sequence with the folders first: Fotos Urlaub,
  // Projekte, Notizen.txt, Präsentation final.mp4. Offset 1 with limit 1 picks Projekte and leaves
  // no room for a file.
  EXPECT_EQ(names(second.folders), std::vector<std::string>{"Projekte"});
  EXPECT_TRUE(second.files.empty());
  EXPECT_EQ(second.totalFolders + second.totalFiles, 4);
  EXPECT_EQ(second.limit, 1);
  EXPECT_EQ(second.offset, 1);

  const auto photos = item_id("Fotos Urlaub");
  // The last argument filters by MIME type, the one before it searches by text; each is tried
  // alone on the same folder of two files.
  EXPECT_EQ(names(anna_.cloudList(photos, 50, 0, std::nullopt, "image/jpeg").files),
            std::vector<std::string>{"Strand am Morgen.jpg"});
  EXPECT_EQ(names(anna_.cloudList(photos, 50, 0, "旅行", std::nullopt).files),
            std::vector<std::string>{"日本 旅行.heic"});
  // Empty search and filter texts are left out: the whole folder.
  EXPECT_EQ(anna_.cloudList(photos, 50, 0, "", "").files.size(), 2u);
}

TEST_F(CloudFacadeTest, ALongListingKeepsTheServersOrder) {
  const auto folder = world_.server.state().with([&](StateData& data) {
    auto& cloud = data.area<CloudData>();
    const auto id = cloud.add({.is_folder = true, .owner_id = world_.anna.id, .name = "Viele"}).id;
    // The zero-padded numbers make the order by name equal to the order of creation; without
    // padding, f10 would sort before f2. The size repeats the number, so it can serve as a
    // position mark below.
    for (int i = 0; i < 200; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "f%03d.txt", i);
      cloud.add({.owner_id = world_.anna.id,
                 .parent_id = id,
                 .name = name,
                 .mime_type = "text/plain",
                 .size = i});
    }
    return id;
  });
  // The limit of 500 lies above the 200 files, so one page has to hold them all.
  const auto listing = anna_.cloudList(folder, 500, 0, std::nullopt, std::nullopt);
  ASSERT_EQ(listing.files.size(), 200u);
  EXPECT_TRUE(listing.folders.empty());
  // The file at position i must have size i. Any swap between server and proxy shows up, and the
  // index in the message tells where.
  for (std::size_t i = 0; i < listing.files.size(); ++i)
    EXPECT_EQ(listing.files[i].size, static_cast<std::int64_t>(i)) << i;
}

TEST_F(CloudFacadeTest, SearchReturnsOnlyTheMatchingFiles) {
  // The text matches regardless of case and finds a file two folders deep, so the search is not
  // tied to one folder.
  const auto hits = anna_.cloudSearch("GRILLPLATZ", 50, 0, std::nullopt);
  EXPECT_EQ(names(hits), std::vector<std::string>{"Grillplatz Übersicht.png"});
  // An empty text sets no condition, so the type alone decides. "image/" matches as a prefix and
  // covers png, jpeg and heic together.
  EXPECT_EQ(names(anna_.cloudSearch("", 50, 0, "image/")),
            (std::vector<std::string>{"Grillplatz Übersicht.png", "Strand am Morgen.jpg",
                                      "日本 旅行.heic"}));
  // Limit and offset count through the sorted hits: skipping one of the three and taking one gives
  // the second.
  EXPECT_EQ(names(anna_.cloudSearch("", 1, 1, "image/")),
            std::vector<std::string>{"Strand am Morgen.jpg"});
  EXPECT_TRUE(anna_.cloudSearch("Zeppelin", 50, 0, std::nullopt).empty());
  // Ben finds what Anna shares with him, not her holiday photos.
  EXPECT_EQ(names(ben_.cloudSearch("", 50, 0, "image/")),
            std::vector<std::string>{"Grillplatz Übersicht.png"});
}

TEST_F(CloudFacadeTest, ThumbnailIsItsBytesOrAbsent) {
  const auto png = anna_.cloudThumb(item_id("Grillplatz Übersicht.png"));
  ASSERT_TRUE(png.has_value());
  // Has to end the test on a mismatch, since the next check reads the first four bytes.
  ASSERT_EQ(png->size(), 73u);
  EXPECT_EQ(std::vector<std::uint8_t>(png->begin(), png->begin() + 4),
            (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'}));

  // The server answers 404 for a file without a thumbnail.
  EXPECT_EQ(anna_.cloudThumb(item_id("Notizen.txt")), std::nullopt);
  // An id that does not exist gives the same result as a file without a thumbnail; the caller
  // cannot tell the two apart.
  EXPECT_EQ(anna_.cloudThumb(987654), std::nullopt);

  // Looked up beforehand because item_id() itself calls with() on the state; doing it inside the
  // lambda would nest the two calls.
  const auto beach = item_id("Strand am Morgen.jpg");
  world_.server.state().with(
      [&](StateData& data) { data.area<CloudData>().find(beach)->thumbnail = std::string(); });
  EXPECT_EQ(anna_.cloudThumb(beach), std::nullopt) << "200 with an empty body";

  // Any other refusal stays an error.
  try {
    (void)client(kClaraToken).cloudThumb(item_id("Grillplatz Übersicht.png"));
    // Reached only when the call returns normally. Without this line a missing refusal would pass
    // unnoticed.
    ADD_FAILURE() << "no error";
  } catch (const FfiApiError& error) {
    EXPECT_NE(error.as<FfiApiError::Forbidden>(), nullptr) << error.what();
  }
}

TEST_F(CloudFacadeTest, MkdirReturnsTheNewFolder) {
  const auto projects = item_id("Projekte");
  const auto made = anna_.cloudMkdir("Neuer Ordner ä", projects);
  EXPECT_EQ(made.name, "Neuer Ordner ä");
  EXPECT_EQ(made.parentId, projects);
  EXPECT_TRUE(made.mine);
  EXPECT_GT(made.id, 0);
  // A name already taken in the same folder is no error: the server adds a number, and the caller
  // has to use the name it gets back.
  EXPECT_EQ(anna_.cloudMkdir("Neuer Ordner ä", projects).name, "Neuer Ordner ä (2)");
  // Without a parent the folder lands at the top level, and its parentId is absent rather than 0.
  EXPECT_EQ(anna_.cloudMkdir("Oben", std::nullopt).parentId, std::nullopt);

  const auto listing = anna_.cloudList(made.id, 50, 0, std::nullopt, std::nullopt);
  EXPECT_EQ(listing.folderId, made.id);
  EXPECT_EQ(names(listing.breadcrumb), (std::vector<std::string>{"Projekte", "Neuer Ordner ä"}));

  // Ben writes into the folder Anna shares for editing; it stays Anna's.
  EXPECT_FALSE(ben_.cloudMkdir("Von Ben", item_id("Sommerfest 2026")).mine);
}

TEST_F(CloudFacadeTest, AttachSendsACopyAsAMessageWithItsCard) {
  const auto file_id = item_id("Einladung Sommerfest.pdf");
  // The copy travels as an ordinary attachment, while the card keeps pointing to the original
  // through its item and owner ids. The checks below cover both halves.
  const auto sent = anna_.cloudAttach(file_id, world_.direct_anna_ben, "Für Samstag");
  EXPECT_EQ(sent.conversationId, world_.direct_anna_ben);
  EXPECT_EQ(sent.kind, "file");
  EXPECT_EQ(sent.body, "Für Samstag");
  ASSERT_EQ(sent.attachments.size(), 1u);
  EXPECT_EQ(sent.attachments[0].originalName, "Einladung Sommerfest.pdf");
  EXPECT_EQ(sent.attachments[0].size, 48'213);
  ASSERT_TRUE(sent.cloudCard.has_value());
  EXPECT_EQ(sent.cloudCard->itemType, "file");
  EXPECT_EQ(sent.cloudCard->itemId, file_id);
  EXPECT_EQ(sent.cloudCard->ownerId, world_.anna.id);

  // Reads the conversation as the receiver. Exactly one message shows that attachment and card
  // arrive together and not as two posts.
  const auto page = ben_.messages(world_.direct_anna_ben, 10, std::nullopt);
  ASSERT_EQ(page.messages.size(), 1u);
  EXPECT_EQ(page.messages[0].id, sent.id);
  EXPECT_EQ(page.messages[0].cloudCard, sent.cloudCard);

  // Leaves the caption out and sends to a group. at(0) throws if there is no attachment, which
  // fails the test instead of reading out of bounds.
  const auto without_caption =
      anna_.cloudAttach(item_id("Notizen.txt"), world_.group, std::nullopt);
  EXPECT_EQ(without_caption.attachments.at(0).originalName, "Notizen.txt");
}

TEST_F(CloudFacadeTest, ShareGrantsTheMembersAndPostsTheCard) {
  const auto photos = item_id("Fotos Urlaub");
  const auto shared =
      anna_.cloudShare("folder", photos, world_.group, "view", "2026-12-31 23:59:59");
  // The sender is in none of the lists. Ben is granted access, while Clara has a cloud account
  // without the right to see it and is reported apart; the card is posted all the same.
  EXPECT_EQ(shared.sharedWith, std::vector<std::int64_t>{world_.ben.id});
  EXPECT_EQ(shared.withoutRight, std::vector<std::int64_t>{world_.clara.id});
  EXPECT_TRUE(shared.failed.empty());
  EXPECT_EQ(shared.message.conversationId, world_.group);
  ASSERT_TRUE(shared.message.cloudCard.has_value());
  EXPECT_EQ(shared.message.cloudCard->itemType, "folder");
  EXPECT_EQ(shared.message.cloudCard->name, "Fotos Urlaub");
  EXPECT_EQ(shared.message.cloudCard->shareKind, "conversation");
  EXPECT_EQ(shared.message.cloudCard->permission, "view");
  EXPECT_EQ(shared.message.cloudCard->expiresAt, "2026-12-31 23:59:59");

  // Ben now reaches the folder and its thumbnails.
  EXPECT_EQ(names(ben_.cloudList(0, 50, 0, std::nullopt, std::nullopt).folders),
            (std::vector<std::string>{"Ben privat", "Fotos Urlaub", "Sommerfest 2026"}));
  // The share was made on the folder, yet it also opens the files inside it.
  EXPECT_TRUE(ben_.cloudThumb(item_id("Strand am Morgen.jpg")).has_value());

  // Without permission and expiry the server picks its default.
  world_.server.state().with(
      [&](StateData& data) { data.area<CloudData>().accounts.erase(world_.clara.id); });
  const auto note =
      anna_.cloudShare("file", item_id("Notizen.txt"), world_.group, std::nullopt, std::nullopt);
  // With her account gone, Clara now counts as failed and no longer as without the right. The two
  // lists tell these cases apart.
  EXPECT_EQ(note.failed, std::vector<std::int64_t>{world_.clara.id});
  ASSERT_TRUE(note.message.cloudCard.has_value());
  EXPECT_EQ(note.message.cloudCard->permission, "view");
  EXPECT_EQ(note.message.cloudCard->expiresAt, std::nullopt);
}

TEST_F(CloudFacadeTest, SaveStoresAnAttachmentInTheCloud) {
  // Sends a file first, only to obtain an attachment id that Ben may save from.
  const auto sent =
      anna_.cloudAttach(item_id("Einladung Sommerfest.pdf"), world_.direct_anna_ben, std::nullopt);
  ASSERT_EQ(sent.attachments.size(), 1u);
  const auto attachment = sent.attachments[0].id;

  // With neither folder nor name given, the file goes to the top level of Ben's cloud under its
  // original name.
  const auto saved = ben_.cloudSave(attachment, std::nullopt, std::nullopt);
  EXPECT_EQ(saved.file.name, "Einladung Sommerfest.pdf");
  EXPECT_EQ(saved.file.size, 48'213);
  EXPECT_EQ(saved.file.mimeType, "application/pdf");
  EXPECT_TRUE(saved.file.mine);
  EXPECT_EQ(saved.file.folderId, std::nullopt);
  ASSERT_TRUE(saved.quota.has_value());
  // The saved copy counts against Ben's quota, not Anna's: 88,100 bytes before plus 48,213 make
  // 136,313.
  EXPECT_EQ(saved.quota->usedBytes, 88'100 + 48'213);
  EXPECT_EQ(saved.quota->quotaBytes, 50ll * 1024 * 1024);

  const auto own_folder = item_id("Ben privat");
  const auto renamed = ben_.cloudSave(attachment, own_folder, "Einladung März.pdf");
  EXPECT_EQ(renamed.file.name, "Einladung März.pdf");
  EXPECT_EQ(renamed.file.folderId, own_folder);
  // An empty name counts as none, so the original name is used again. The first save already took
  // it at the top level, so a number is added, placed before the extension.
  EXPECT_EQ(ben_.cloudSave(attachment, std::nullopt, "").file.name, "Einladung Sommerfest (2).pdf");

  const auto listing = ben_.cloudList(own_folder, 50, 0, std::nullopt, std::nullopt);
  // Holds the renamed copy next to the seeded file; the two saves without a folder must not appear
  // here.
  EXPECT_EQ(names(listing.files),
            (std::vector<std::string>{"Einladung März.pdf", "Quittung 03.pdf"}));
}

// Each case of the error a refused cloud call ends in, from a real refusal,
// with no partial result.
TEST_F(CloudFacadeTest, EveryRefusalArrivesAsItsErrorCase) {
  // expected_case is the position of the alternative inside the error's variant, for example 3 for
  // NotFound and 6 for Network. Reordering the alternatives means changing these numbers too.
  struct Case {
    const char* name;
    std::function<void()> call;
    std::size_t expected_case;
  };
  // Both scripted replies are set before the table runs and serve one call each. The table
  // therefore holds just one cloudSearch and one cloudStatus; a second of either would get the
  // server's real answer.
  world_.server.script_action(kModule, "cloud_search", {.status = 429, .times = 1});
  world_.server.script_action(
      kModule, "cloud_status",
      {.body = R"({"success":true,"data":{"permissions":null}})", .times = 1});
  const auto clara = client(kClaraToken);
  // Points at a local port where nothing is expected to listen, so the call fails before any HTTP
  // reply exists. A service running there would change the outcome.
  const auto nobody = FfiClient::withToken("http://127.0.0.1:9", kAnnaToken);
  // The lambdas capture by reference and run only in the loop below, so clara and nobody have to
  // outlive the table. Ids are looked up at that moment as well.
  const std::vector<Case> cases = {
      {"Unauthorized", [&] { client("falsch").cloudMkdir("x", std::nullopt); }, 0},
      {"Forbidden", [&] { clara.cloudList(0, 50, 0, std::nullopt, std::nullopt); }, 2},
      {"Forbidden share",
       [&] { clara.cloudShare("file", item_id("Notizen.txt"), world_.group, "view", ""); }, 2},
      {"NotFound", [&] { ben_.cloudList(item_id("Projekte"), 50, 0, std::nullopt, std::nullopt); },
       3},
      {"NotFound save", [&] { ben_.cloudSave(987654, std::nullopt, std::nullopt); }, 3},
      {"RateLimited", [&] { anna_.cloudSearch("Plan", 10, 0, std::nullopt); }, 4},
      {"Server mkdir", [&] { anna_.cloudMkdir("", std::nullopt); }, 5},
      {"Server attach",
       [&] { anna_.cloudAttach(item_id("Präsentation final.mp4"), world_.group, std::nullopt); },
       5},
      {"Network", [&] { nobody.cloudThumb(1); }, 6},
      {"Decoding", [&] { anna_.cloudStatus(); }, 7},
  };
  for (const auto& c : cases) {
    // Adds the row's name to any failure in this round, as all rows share the same lines of code.
    SCOPED_TRACE(c.name);
    try {
      c.call();
      ADD_FAILURE() << "no error";
    } catch (const FfiApiError& error) {
      // Compares the index instead of asking for one type, so a single loop can serve all rows.
      // Exceptions of another type are not caught here and end the whole test.
      EXPECT_EQ(error.value().index(), c.expected_case) << error.what();
    }
  }
}

}  // namespace
}  // namespace cloud_facade_test
