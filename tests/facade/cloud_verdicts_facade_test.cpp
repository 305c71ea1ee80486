// The two cloud verdicts through the boundary: a status and a file written by
// the application's side, read back by the core, decided and returned.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "xbind/app_proxies.hpp"

namespace cloud_verdicts_facade_test {
namespace {

using namespace tavrin_app::binding;

// Two functions are checked here against tables of rows: cloudSendMode for a file leaving the
// cloud and cloudSaveVerdict for bytes entering it. Each row starts from a fresh permissive
// status, applies its own change, calls the function and compares the whole result. Because the
// starting point allows everything, a row with one change isolates one rule, while a row that
// breaks several rules at once fixes which of them wins. Rows share no state, so they can be
// reordered or extended freely.
constexpr std::int64_t kDefaultCopyLimit = 26'214'400;
// Encrypted sends are held to this limit although open_status allows 10'000'000: 3'400'000 bytes
// still go as a copy, 3'400'001 become a share.
constexpr std::int64_t kEncryptedCopyLimit = 3'400'000;
// Adding even 1 to this value overflows, which the saturation row of the save test relies on.
constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();

// Everything allowed: a file of this world goes as a copy.
FfiCloudStatus open_status() {
  // A zero cloudMaxFileBytes or quotaBytes means no limit, so neither save size test can fail
  // until a row changes them. attachMaxBytes is a real limit.
  return {
      .available = true,
      .permissions = {true, true, true, true, true, true},
      .can = {true, true, true, true, true},
      .sendImages = true,
      .sendFiles = true,
      .quota = FfiCloudQuota{.usedBytes = 0, .quotaBytes = 0},
      .limits = FfiCloudLimits{.cloudMaxFileBytes = 0,
                               .attachMaxBytes = 10'000'000,
                               .attachAllowedExts = {"pdf", "png", "txt"},
                               .attachAllowedMimes = {"application/pdf", "image/png", "text/plain"},
                               .attachImageExts = {"png"}}};
}

FfiCloudFile cloud_file(std::string name, std::string mime_type, std::int64_t size) {
  return {.id = 1,
          .name = std::move(name),
          .mimeType = std::move(mime_type),
          .size = size,
          .mine = true,
          .sendableCopy = true};
}

// Extension and MIME type are both in the lists of open_status and 1'000 bytes is below every copy
// limit, so an unchanged row yields a copy.
FfiCloudFile pdf(std::int64_t size = 1'000) {
  return cloud_file("Plan.pdf", "application/pdf", size);
}

// The change edits status and file in place before the call; expected covers mode, reason and the
// leaves-encryption flag together.
struct SendCase {
  const char* name;
  std::function<void(FfiCloudStatus&, FfiCloudFile&)> change;
  bool encrypted;
  FfiCloudSendVerdict expected;
};

FfiCloudSendVerdict copy() { return {FfiCloudSendMode::copy, std::nullopt, false}; }
// The flag is true only in rows where an encrypted chat falls back to a share; unencrypted shares
// keep the default.
FfiCloudSendVerdict share(FfiCloudSendReason reason, bool leaves = false) {
  return {FfiCloudSendMode::share, reason, leaves};
}
// The flag stays false even for encrypted rows, since a blocked file goes nowhere.
FfiCloudSendVerdict blocked(FfiCloudSendReason reason) {
  return {FfiCloudSendMode::blocked, reason, false};
}

void no_change(FfiCloudStatus&, FfiCloudFile&) {}

TEST(CloudSendModeFacade, DecidesByTheFirstRuleThatFails) {
  using R = FfiCloudSendReason;
  const std::vector<SendCase> cases = {
      {"allowed", no_change, false, copy()},
      {"allowed, encrypted", no_change, true, copy()},
      {"ascii case of the extension ignored", [](auto&, auto& f) { f.name = "PLAN.PDF"; }, false,
       copy()},
      {"the server's own opinion plays no part",
       [](auto&, auto& f) {
         // Both fields speak against a copy, yet a copy is expected: the verdict comes from the
         // rights, limits and lists instead.
         f.sendableCopy = false;
         f.sendableReason = "too_large";
       },
       false, copy()},
      {"unavailable beats everything",
       [](auto& s, auto& f) {
         // Three rules fail at once, and only the availability reason may come back.
         s.available = false;
         s.permissions.download = false;
         f.size = kLargest;
       },
       true, blocked(R::bridgeUnavailable)},
      {"no download right", [](auto& s, auto&) { s.permissions.download = false; }, false,
       share(R::noCloudRight)},
      {"no download right, encrypted: the share leaves the encryption",
       [](auto& s, auto&) { s.permissions.download = false; }, true, share(R::noCloudRight, true)},
      {"no share ability either",
       [](auto& s, auto&) {
         // Without the share ability there is no fallback, so the mode turns to blocked while the
         // reason stays that of the missing download right.
         s.permissions.download = false;
         s.can.share = false;
       },
       true, blocked(R::noCloudRight)},
      {"at the server's limit", [](auto&, auto& f) { f.size = 10'000'000; }, false, copy()},
      {"above the server's limit", [](auto&, auto& f) { f.size = 10'000'001; }, false,
       share(R::tooLarge)},
      {"no server limit: the default",
       [](auto& s, auto& f) {
         // An absent limit selects the default, so 26'214'400 bytes pass although the starting
         // status would stop at 10'000'000.
         s.limits->attachMaxBytes = std::nullopt;
         f.size = kDefaultCopyLimit;
       },
       false, copy()},
      {"above the default",
       [](auto& s, auto& f) {
         // Zero counts as absent here too: the default applies, and one byte above it is too
         // large.
         s.limits->attachMaxBytes = 0;
         f.size = kDefaultCopyLimit + 1;
       },
       false, share(R::tooLarge)},
      {"encrypted: its own limit", [](auto&, auto& f) { f.size = kEncryptedCopyLimit; }, true,
       copy()},
      {"encrypted: above its own limit", [](auto&, auto& f) { f.size = kEncryptedCopyLimit + 1; },
       true, share(R::tooLarge, true)},
      {"no limits, small file", [](auto& s, auto&) { s.limits = std::nullopt; }, false,
       share(R::unknown)},
      {"no limits, large file",
       [](auto& s, auto& f) {
         // The size is still tested against the default when the limits are missing, and before
         // the unknown reason: 26'214'401 bytes give tooLarge, 1'000 give unknown.
         s.limits = std::nullopt;
         f.size = kDefaultCopyLimit + 1;
       },
       false, share(R::tooLarge)},
      {"empty extension list", [](auto& s, auto&) { s.limits->attachAllowedExts.clear(); }, false,
       share(R::extension)},
      {"extension not listed", [](auto&, auto& f) { f.name = "Plan.docx"; }, false,
       share(R::extension)},
      {"empty MIME list", [](auto& s, auto&) { s.limits->attachAllowedMimes.clear(); }, false,
       share(R::mimeType)},
      {"picture without the picture right",
       [](auto& s, auto& f) {
         // A png passes the extension and MIME lists, which leaves the picture right as the only
         // rule that can fail.
         s.sendImages = false;
         f = cloud_file("Foto.png", "image/png", 500);
       },
       false, share(R::noMessengerRight)},
      {"other file needs only the file right", [](auto& s, auto&) { s.sendImages = false; }, false,
       copy()},
      {"other file without the file right", [](auto& s, auto&) { s.sendFiles = false; }, false,
       share(R::noMessengerRight)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each row, because the change writes into both objects and would otherwise
    // leak into the next row.
    FfiCloudStatus status = open_status();
    FfiCloudFile file = pdf();
    c.change(status, file);
    EXPECT_EQ(cloudSendMode(file, status, c.encrypted), c.expected);
  }
}

// The save decision takes a byte count rather than a file, so the change only touches the status.
struct SaveCase {
  const char* name;
  std::function<void(FfiCloudStatus&)> change;
  std::int64_t bytes;
  bool encrypted;
  bool confirmed;
  FfiCloudSaveVerdict expected;
};

// A total of 0 stands for no quota, whatever the used value is.
void quota(FfiCloudStatus& status, std::int64_t used, std::int64_t total) {
  status.quota = FfiCloudQuota{.usedBytes = used, .quotaBytes = total};
}

// The rows fix this order: availability, the save ability, the question about leaving the
// encryption, then the file size and quota tests.
TEST(CloudSaveVerdictFacade, DecidesByTheFirstTestThatApplies) {
  using V = FfiCloudSaveVerdict;
  const auto unchanged = [](FfiCloudStatus&) {};
  // The returned lambda holds the byte count by value because it runs long after this call has
  // ended. It needs the limits that open_status fills in.
  const auto max_file = [](std::int64_t bytes) {
    return [bytes](FfiCloudStatus& s) { s.limits->cloudMaxFileBytes = bytes; };
  };
  const std::vector<SaveCase> cases = {
      {"allowed", unchanged, 1'000, false, false, V::ok},
      {"unavailable beats no right and encryption",
       [](auto& s) {
         s.available = false;
         s.can.save = false;
       },
       1'000, true, false, V::unavailable},
      {"no save ability", [](auto& s) { s.can.save = false; }, 1'000, true, false, V::noPermission},
      {"only the save ability counts",
       [](auto& s) {
         // All six permissions and both send rights are off, and the save still succeeds through
         // can.save alone.
         s.permissions = {false, false, false, false, false, false};
         s.sendImages = s.sendFiles = false;
       },
       1'000, false, false, V::ok},
      {"encrypted: ask before any size test", max_file(10), 1'000, true, false,
       V::confirmLeavesE2e},
      {"encrypted and confirmed: on to the size tests", max_file(10), 1'000, true, true,
       V::tooLarge},
      {"encrypted and confirmed", unchanged, 1'000, true, true, V::ok},
      {"not encrypted: the confirmation plays no part", max_file(10), 1'000, false, true,
       V::tooLarge},
      {"exactly the largest file", max_file(10'000), 10'000, false, false, V::ok},
      {"one byte more", max_file(10'000), 10'001, false, false, V::tooLarge},
      {"no file limit", max_file(0), kLargest, false, false, V::ok},
      {"no limits", [](auto& s) { s.limits = std::nullopt; }, kLargest, false, false, V::ok},
      {"a negative size never fails the size test", max_file(10), -5, false, false, V::ok},
      {"fills the quota exactly", [](auto& s) { quota(s, 900, 1'000); }, 100, false, false, V::ok},
      {"one byte over the quota", [](auto& s) { quota(s, 900, 1'000); }, 101, false, false,
       V::quotaExceeded},
      {"no quota set", [](auto& s) { quota(s, 900, 0); }, 1'000'000, false, false, V::ok},
      {"no quota reported", [](auto& s) { s.quota = std::nullopt; }, kLargest, false, false, V::ok},
      {"the sum saturates instead of wrapping",
       [](auto& s) {
         // With no file limit in the way, the quota test sees 1 + kLargest. A wrapped sum would be
         // negative and pass under 1'000; the saturated one exceeds it.
         s.limits = std::nullopt;
         quota(s, 1, 1'000);
       },
       kLargest, false, false, V::quotaExceeded},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FfiCloudStatus status = open_status();
    c.change(status);
    // The two flags are both bool and stand on either side of the status, so swapping them would
    // still compile.
    EXPECT_EQ(cloudSaveVerdict(c.bytes, c.encrypted, status, c.confirmed), c.expected);
  }
}

}  // namespace
}  // namespace cloud_verdicts_facade_test
