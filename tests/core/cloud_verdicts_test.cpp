// The send and save verdicts as tables: each row one status, one file or size,
// and the answer every screen must give.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "cloud/verdicts.hpp"
#include "core/wire_case.hpp"

namespace cloud_verdicts_test {
namespace {

using namespace tavrin_core::cloud;
using tavrin_core::models::CloudFile;
using tavrin_core::models::CloudLimits;
using tavrin_core::models::CloudQuota;
using tavrin_core::models::CloudStatus;

using Texts = std::vector<std::string>;
// Both ends of the range serve the save table: kMax passes when no file limit is set and sits next
// to the overflow edge of used plus new bytes, while kMin with a negative used count pushes the
// same sum below the range.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// A status that lets every allowed file go as a copy.
CloudStatus open_status() {
  // Every condition the verdicts look at starts out met, so a row that changes one field shows the
  // effect of that field alone. The quota is not set here; rows that need one go through
  // with_quota or set it themselves.
  CloudStatus status;
  status.available = true;
  status.permissions.download = true;
  status.can.share = true;
  status.can.save = true;
  status.messenger = {.send_images = true, .send_files = true};
  // All three attach lists must be present: rows below show that an absent list turns the answer
  // into Unknown, while an empty one is a real list that matches nothing. The absent attach limit
  // leaves the default of 26'214'400 bytes in force, and the cloud limit of 0 means no limit.
  status.limits =
      CloudLimits{.cloud_max_file_bytes = 0,
                  .attach_max_bytes = std::nullopt,
                  .attach_allowed_exts = Texts{"pdf", "png", "jpg", "gz", "txt"},
                  .attach_allowed_mimes = Texts{"application/pdf", "image/png", "image/jpeg",
                                                "application/gzip", "text/plain"},
                  .attach_image_exts = Texts{"png", "jpg"}};
  return status;
}

// Name and type both pass the lists of open_status, so a row that passes a size tests the size
// step. The default of 1000 stays below the default limits.
CloudFile pdf(std::int64_t size = 1000) {
  return CloudFile{.name = "Bericht.pdf", .mime_type = "application/pdf", .size = size};
}

// Ten bytes fit under every limit used with this helper, which leaves the name and the MIME type
// to decide the row.
CloudFile named(std::string name, std::string mime_type) {
  return CloudFile{.name = std::move(name), .mime_type = std::move(mime_type), .size = 10};
}

template <class F>
CloudStatus changed(F change) {
  // Each call builds its own status, so a change made for one row cannot leak into another.
  CloudStatus status = open_status();
  change(status);
  return status;
}

// A copy carries no reason and does not leave the encryption, which is why the same constant is
// expected for normal and encrypted chats.
constexpr CloudSendVerdict kCopy{CloudSendMode::Copy, std::nullopt, false};

// In the rows, leaves is true exactly where the chat is encrypted and the answer is Share: the
// shared link takes the content out of the encrypted chat. In a normal chat there is nothing to
// leave.
CloudSendVerdict share(CloudSendReason reason, bool leaves) {
  return {CloudSendMode::Share, reason, leaves};
}
// The last member stays false even for encrypted chats, since a blocked file goes nowhere.
CloudSendVerdict blocked(CloudSendReason reason) { return {CloudSendMode::Blocked, reason, false}; }

struct SendCase {
  const char* name;
  CloudStatus status;
  CloudFile file;
  bool encrypted;
  CloudSendVerdict expected;
};

// The empty class ties the parameter type to a suite name of its own; SaveCase needs a separate
// one.
class CloudSendVerdictTable : public testing::TestWithParam<SendCase> {};

TEST_P(CloudSendVerdictTable, Decides) {
  const auto& c = GetParam();
  // Mode, reason and the leaves flag are compared as one value, so a right mode with a wrong
  // reason still fails.
  EXPECT_EQ(cloud_send_mode(c.file, c.status, c.encrypted), c.expected);
}

using R = CloudSendReason;

// The rows also fix the order of the steps. With limits absent, 30'000'000 bytes give TooLarge and
// 10 bytes give Unknown, so size is judged before the lists. Limits are inclusive: 26'214'400
// passes and 26'214'401 does not. An encrypted chat uses 3'400'000 instead and ignores the
// server's limit, and a server limit of 0 or -1 falls back to the default.
INSTANTIATE_TEST_SUITE_P(
    Cases, CloudSendVerdictTable,
    testing::Values(
        SendCase{"Copy", open_status(), pdf(), false, kCopy},
        SendCase{"CopyIntoEncryptedChatStaysInside", open_status(), pdf(), true, kCopy},
        SendCase{"BridgeDownBlocksEvenWithEveryRight",
                 changed([](CloudStatus& s) { s.available = false; }), pdf(), true,
                 blocked(R::BridgeUnavailable)},
        SendCase{"NoDownloadRightSharesOutOfEncryption",
                 changed([](CloudStatus& s) { s.permissions.download = false; }), pdf(), true,
                 share(R::NoCloudRight, true)},
        SendCase{"NoDownloadRightNoShareBlocks", changed([](CloudStatus& s) {
                   // Without the download right a share is the way out; taking can.share away as
                   // well closes it. The reason stays NoCloudRight, only the mode turns to
                   // Blocked.
                   s.permissions.download = false;
                   s.can.share = false;
                 }),
                 pdf(), true, blocked(R::NoCloudRight)},
        SendCase{"NoDownloadRightNormalChat",
                 changed([](CloudStatus& s) { s.permissions.download = false; }), pdf(), false,
                 share(R::NoCloudRight, false)},
        SendCase{"DefaultLimitPasses", open_status(), pdf(26'214'400), false, kCopy},
        SendCase{"DefaultLimitExceeded", open_status(), pdf(26'214'401), false,
                 share(R::TooLarge, false)},
        SendCase{"ServerLimitApplies",
                 changed([](CloudStatus& s) { s.limits->attach_max_bytes = 1000; }), pdf(1001),
                 false, share(R::TooLarge, false)},
        SendCase{"ServerLimitAbove",
                 changed([](CloudStatus& s) { s.limits->attach_max_bytes = 40'000'000; }),
                 pdf(30'000'000), false, kCopy},
        SendCase{"ServerLimitZeroIsNoLimit",
                 changed([](CloudStatus& s) { s.limits->attach_max_bytes = 0; }),
                 pdf(26'214'401), false, share(R::TooLarge, false)},
        SendCase{"ServerLimitNegativeIsNoLimit",
                 changed([](CloudStatus& s) { s.limits->attach_max_bytes = -1; }),
                 pdf(26'214'400), false, kCopy},
        SendCase{"EncryptedLimitIgnoresServerLimit",
                 changed([](CloudStatus& s) { s.limits->attach_max_bytes = 1000; }),
                 pdf(3'400'000), true, kCopy},
        SendCase{"EncryptedLimitExceeded",
                 changed([](CloudStatus& s) { s.limits->attach_max_bytes = 1000; }),
                 pdf(3'400'001), true, share(R::TooLarge, true)},
        SendCase{"NegativeSizePassesSizeStep", open_status(), pdf(-5), false, kCopy},
        SendCase{"LimitsAbsentSmallFileUnknown",
                 changed([](CloudStatus& s) { s.limits.reset(); }), pdf(10), false,
                 share(R::Unknown, false)},
        SendCase{"LimitsAbsentSizeComesFirst", changed([](CloudStatus& s) { s.limits.reset(); }),
                 pdf(30'000'000), false, share(R::TooLarge, false)},
        SendCase{"MimeListAbsentUnknown",
                 changed([](CloudStatus& s) { s.limits->attach_allowed_mimes.reset(); }), pdf(),
                 false, share(R::Unknown, false)},
        SendCase{"ImageListAbsentUnknown",
                 changed([](CloudStatus& s) { s.limits->attach_image_exts.reset(); }), pdf(),
                 false, share(R::Unknown, false)},
        SendCase{"CapitalNameMatchesSmallEntry", open_status(),
                 named("REPORT.PDF", "application/pdf"), false, kCopy},
        SendCase{"EntryWithDotNeverMatches",
                 changed([](CloudStatus& s) { s.limits->attach_allowed_exts = Texts{".pdf"}; }),
                 pdf(), false, share(R::Extension, false)},
        SendCase{"EntryWithBlankNeverMatches",
                 changed([](CloudStatus& s) { s.limits->attach_allowed_exts = Texts{" pdf"}; }),
                 pdf(), false, share(R::Extension, false)},
        SendCase{"CapitalEntryMatches",
                 changed([](CloudStatus& s) { s.limits->attach_allowed_exts = Texts{"PDF"}; }),
                 pdf(), false, kCopy},
        SendCase{"LastExtensionCounts", open_status(),
                 named("archive.tar.gz", "application/gzip"), false, kCopy},
        SendCase{"EmptyExtensionListAllowsNothing",
                 changed([](CloudStatus& s) { s.limits->attach_allowed_exts = Texts{}; }), pdf(),
                 false, share(R::Extension, false)},
        SendCase{"LeadingDotNameHasNoExtension", open_status(), named(".profile", "text/plain"),
                 false, share(R::Extension, false)},
        SendCase{"EmptyEntryAllowsNoExtension", changed([](CloudStatus& s) {
                   // The extension of ".profile" is the empty text, so it matches the empty entry.
                   // With the list of open_status the same file is refused for its extension.
                   s.limits->attach_allowed_exts = Texts{"pdf", ""};
                 }),
                 named(".profile", "text/plain"), false, kCopy},
        SendCase{"TrailingDotEmptyEntry", changed([](CloudStatus& s) {
                   // The last dot ends the name, so nothing follows it and the extension is empty,
                   // which the one entry here matches.
                   s.limits->attach_allowed_exts = Texts{""};
                 }),
                 named("notes.", "text/plain"), false, kCopy},
        SendCase{"DotBeforeSlashEmptyEntry", changed([](CloudStatus& s) {
                   // The dot belongs to the folder part. Taking it for the file's dot would give
                   // "b/readme", which this list does not hold, and the row would turn to Share.
                   s.limits->attach_allowed_exts = Texts{""};
                 }),
                 named("a.b/readme", "text/plain"), false, kCopy},
        SendCase{"DotBeforeSlashIsNoExtension", open_status(), named("a.txt/readme", "text/plain"),
                 false, share(R::Extension, false)},
        SendCase{"MimeDiffersInCaseOnly", open_status(), named("a.pdf", "Application/PDF"), false,
                 kCopy},
        SendCase{"MimeWithParameterFails", open_status(),
                 named("a.txt", "text/plain; charset=utf-8"), false, share(R::MimeType, false)},
        SendCase{"EmptyMimeListAllowsNothing",
                 changed([](CloudStatus& s) { s.limits->attach_allowed_mimes = Texts{}; }), pdf(),
                 false, share(R::MimeType, false)},
        SendCase{"ImageNeedsImageRight",
                 changed([](CloudStatus& s) { s.messenger.send_images = false; }),
                 named("Strand.JPG", "image/jpeg"), false, share(R::NoMessengerRight, false)},
        SendCase{"ImageDoesNotNeedFileRight",
                 changed([](CloudStatus& s) { s.messenger.send_files = false; }),
                 named("Strand.jpg", "image/jpeg"), false, kCopy},
        SendCase{"FileNeedsFileRight",
                 changed([](CloudStatus& s) { s.messenger.send_files = false; }), pdf(), true,
                 share(R::NoMessengerRight, true)},
        SendCase{"EmptyImageListMakesEveryFileAFile", changed([](CloudStatus& s) {
                   // With an empty image list "Strand.jpg" counts as a plain file, so the file
                   // right decides and the missing image right has no effect. An absent list would
                   // give Unknown instead.
                   s.limits->attach_image_exts = Texts{};
                   s.messenger.send_images = false;
                 }),
                 named("Strand.jpg", "image/jpeg"), false, kCopy},
        SendCase{"NoRightNoShareBlocks", changed([](CloudStatus& s) {
                   // The same pair as for the download right, one step later: the messenger right
                   // is missing and sharing is closed too, so the reason stays and the mode is
                   // Blocked.
                   s.messenger.send_files = false;
                   s.can.share = false;
                 }),
                 pdf(), true, blocked(R::NoMessengerRight)},
        SendCase{"ServerOpinionIgnored", open_status(),
                 [] {
                   CloudFile f = pdf();
                   // The file arrives marked as not sendable and too large, yet at 1000 bytes the
                   // answer is Copy: the verdict comes from the status and the file's own size,
                   // name and type.
                   f.sendable_copy = false;
                   f.sendable_reason = "too_large";
                   return f;
                 }(),
                 false, kCopy}),
    tavrin_test::WireCaseName{});

TEST(CloudFileExtension, FollowsTheLastDot) {
  struct Case {
    const char* name;
    const char* extension;
  };
  // Lower-casing touches ASCII letters alone: "x.ÄB" becomes "Äb", with the umlaut kept as it was.
  // A leading dot, a trailing dot or a dot before a slash gives an empty extension, and "a..b"
  // counts from the second dot.
  for (const auto& c :
       {Case{"Bericht.PDF", "pdf"}, Case{"archive.tar.gz", "gz"}, Case{".profile", ""},
        Case{"notes.", ""}, Case{"a.b/readme", ""}, Case{"dir/a.TXT", "txt"}, Case{"ohne", ""},
        Case{"", ""}, Case{".", ""}, Case{"x.Ä", "Ä"}, Case{"x.ÄB", "Äb"}, Case{"a..b", "b"}}) {
    // All inputs share one test, so the name is printed to tell which of them failed.
    EXPECT_EQ(cloud_file_extension(c.name), c.extension) << c.name;
  }
}

struct SaveCase {
  const char* name;
  std::int64_t bytes;
  bool encrypted;
  CloudStatus status;
  // Whether the user has already agreed that the content leaves the encrypted chat. It matters
  // when encrypted is true; for a normal chat the verdict is Ok with or without it.
  bool confirmed;
  CloudSaveVerdict expected;
};

class CloudSaveVerdictTable : public testing::TestWithParam<SaveCase> {};

TEST_P(CloudSaveVerdictTable, Decides) {
  const auto& c = GetParam();
  EXPECT_EQ(cloud_save_verdict(c.bytes, c.encrypted, c.status, c.confirmed), c.expected);
}

CloudStatus with_quota(std::int64_t used, std::int64_t quota) {
  // Capturing by reference is fine here, because changed runs the lambda before it returns.
  return changed(
      [&](CloudStatus& s) { s.quota = CloudQuota{.used_bytes = used, .quota_bytes = quota}; });
}

using V = CloudSaveVerdict;

// Used plus new bytes may reach the quota but not pass it: 400 + 600 = 1'000 is Ok, 400 + 601 is
// QuotaExceeded. The sum stops at the ends of the range: kMax - 1 + 10 becomes kMax, still above
// 1'000, where a wrapped sum would be negative and slip through. kMax + 2 also becomes kMax, which
// equals a quota of kMax and passes.
INSTANTIATE_TEST_SUITE_P(
    Cases, CloudSaveVerdictTable,
    testing::Values(
        SaveCase{"Ok", 100, false, open_status(), false, V::Ok},
        SaveCase{"UnavailableBeforeEverything", 100, true, changed([](CloudStatus& s) {
                   // Three obstacles at once: no bridge, no save right and an encrypted chat
                   // without confirmation. Unavailable has to win over the other two.
                   s.available = false;
                   s.can.save = false;
                 }),
                 false, V::Unavailable},
        SaveCase{"NoSaveRight", 100, false, changed([](CloudStatus& s) { s.can.save = false; }),
                 false, V::NoPermission},
        SaveCase{"UploadRightPlaysNoPart", 100, false,
                 changed([](CloudStatus& s) { s.permissions.upload = false; }), false, V::Ok},
        SaveCase{"EncryptedAsksFirst", 500'000'000, true,
                 changed([](CloudStatus& s) { s.limits->cloud_max_file_bytes = 10; }), false,
                 V::ConfirmLeavesE2e},
        SaveCase{"ConfirmedThenTooLarge", 11, true,
                 changed([](CloudStatus& s) { s.limits->cloud_max_file_bytes = 10; }), true,
                 V::TooLarge},
        SaveCase{"ConfirmationIrrelevantOutsideEncryption", 100, false, open_status(), true, V::Ok},
        SaveCase{"CloudLimitEqualPasses", 10, false,
                 changed([](CloudStatus& s) { s.limits->cloud_max_file_bytes = 10; }), false,
                 V::Ok},
        SaveCase{"CloudLimitZeroIsNoLimit", kMax, false, open_status(), false, V::Ok},
        SaveCase{"AttachLimitPlaysNoPart", 2'000, false,
                 changed([](CloudStatus& s) { s.limits->attach_max_bytes = 1'000; }), false, V::Ok},
        SaveCase{"LimitsAbsent", kMax, false, changed([](CloudStatus& s) { s.limits.reset(); }),
                 false, V::Ok},
        SaveCase{"QuotaReachedExactly", 600, false, with_quota(400, 1'000), false, V::Ok},
        SaveCase{"QuotaExceeded", 601, false, with_quota(400, 1'000), false, V::QuotaExceeded},
        SaveCase{"QuotaZeroNeverBlocks", kMax, false, with_quota(kMax, 0), false, V::Ok},
        SaveCase{"SumSaturatesInsteadOfWrapping", 10, false, with_quota(kMax - 1, 1'000), false,
                 V::QuotaExceeded},
        SaveCase{"SaturatedSumAtTheQuotaPasses", 2, false, with_quota(kMax, kMax), false, V::Ok},
        SaveCase{"NegativeSumSaturatesLow", kMin, false, with_quota(-1, 10), false, V::Ok},
        SaveCase{"TooLargeBeforeQuota", 2'000, false, changed([](CloudStatus& s) {
                   // Both checks would fail, since 2'000 is over the file limit of 1'000 and over
                   // the quota of 10. The file limit is the one reported.
                   s.limits->cloud_max_file_bytes = 1'000;
                   s.quota = CloudQuota{.used_bytes = 0, .quota_bytes = 10};
                 }),
                 false, V::TooLarge}),
    tavrin_test::WireCaseName{});

}  // namespace
}  // namespace cloud_verdicts_test
