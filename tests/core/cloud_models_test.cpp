// The file cloud's wire records: the status with its rights, quota and limits,
// folders and files, and the answers of the browsing and chat actions. Numbers
// and flags are lenient, texts, lists and nested records strict.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "api/responses/cloud_responses.hpp"
#include "core/wire_case.hpp"
#include "models/cloud_item.hpp"
#include "models/cloud_status.hpp"

namespace cloud_models_test {
namespace {

using tavrin_core::api::responses::CloudFolderResult;
using tavrin_core::api::responses::CloudListing;
using tavrin_core::api::responses::CloudSaveResult;
using tavrin_core::api::responses::CloudSearchResult;
using tavrin_core::api::responses::CloudShareResult;
using tavrin_core::models::CloudCan;
using tavrin_core::models::CloudCrumb;
using tavrin_core::models::CloudFile;
using tavrin_core::models::CloudFolder;
using tavrin_core::models::CloudLimits;
using tavrin_core::models::CloudMessengerRights;
using tavrin_core::models::CloudPermissions;
using tavrin_core::models::CloudQuota;
using tavrin_core::models::CloudStatus;
using tavrin_test::WireCase;

using Texts = std::vector<std::string>;

// ---- status ----

CloudStatus status_with(void (*change)(CloudStatus&)) {
  // Starts from the defaults, so a caller states only the fields that should differ. The parameter
  // is a plain function pointer, which a lambda converts to only while it captures nothing.
  CloudStatus status;
  change(status);
  return status;
}

const std::vector<WireCase<CloudStatus>> kStatusCases = {
    {"Complete",
     R"({"available":true,"reason":null,
         "permissions":{"view":1,"upload":"true","download":true,"share":"0","public_share":false,"delete":"TRUE"},
         "can":{"send_copy":1,"save":1,"share":0,"public_link":"1","mkdir":true},
         "messenger":{"send_images":true,"send_files":"1"},
         "quota":{"used_bytes":"1000","quota_bytes":5000.9,"free_bytes":"4000","percent":"20.0"},
         "limits":{"cloud_max_file_bytes":"104857600","attach_max_bytes":26214400,
                   "attach_allowed_exts":["pdf","PNG"],"attach_allowed_mimes":["application/pdf"],
                   "attach_image_exts":[" png"]},
         "extra":{"anything":[1,2]}})",
     CloudStatus{.available = true,
                 .permissions = {.view = true,
                                 .upload = true,
                                 .download = true,
                                 .share = false,
                                 .public_share = false,
                                 .delete_ = true},
                 .can = {.send_copy = true, .save = true, .public_link = true, .mkdir = true},
                 .messenger = {.send_images = true, .send_files = true},
                 .quota = CloudQuota{1000, 5000, 4000, 20.0},
                 .limits = CloudLimits{104857600, 26214400, Texts{"pdf", "PNG"},
                                       Texts{"application/pdf"}, Texts{" png"}}}},
    {"AvailableAsText", R"({"available":"1"})", CloudStatus{.available = true}},
    {"EmptyExtensionListIsKept", R"({"available":true,"limits":{"attach_allowed_exts":[]}})",
     CloudStatus{.available = true, .limits = CloudLimits{.attach_allowed_exts = Texts{}}}},
    {"NullQuotaAndLimitsAreAbsent", R"({"available":true,"quota":null,"limits":null})",
     CloudStatus{.available = true}},
    {"AttachMaxZeroAsText", R"({"limits":{"attach_max_bytes":"0"}})",
     CloudStatus{.limits = CloudLimits{.attach_max_bytes = 0}}},
    {"AttachMaxNotANumber", R"({"limits":{"attach_max_bytes":"25 MB"}})",
     CloudStatus{.limits = CloudLimits{}}},
    {"QuotaLenient",
     R"({"quota":{"used_bytes":null,"quota_bytes":"x","free_bytes":"","percent":"n/a"}})",
     CloudStatus{.quota = CloudQuota{}}},
    {"ReasonNullIsAbsent", R"({"reason":null})", CloudStatus{}},
    {"ReasonText", R"({"reason":"disabled"})", CloudStatus{.reason = "disabled"}},
    {"RepeatedKeyTakesTheLast", R"({"available":true,"available":false})", CloudStatus{}},
    {"ArrayOfTwo", R"([true,"disabled"])", CloudStatus{.available = true, .reason = "disabled"}},
    {"NestedArrays", R"([1,null,[true,false,"1"],[],[0,1]])", status_with([](CloudStatus& s) {
       // In array form the position picks the field, in declaration order: 1 is available, null
       // the reason, the third element the permissions, the empty array can, and the last the
       // messenger rights. Quota and limits lie past the end and stay absent.
       s.available = true;
       s.permissions.view = true;
       // Third place in [true,false,"1"]: view, upload, download. Inserting a field before
       // download would shift the meaning of such an array.
       s.permissions.download = true;
       // From [0,1]: the first place, send_images, is 0 and stays false.
       s.messenger.send_files = true;
     })},
    {"ArrayOfEightFails", R"([true,null,{},{},{},null,null,1])", std::nullopt,
     "invalid length 8, expected fewer elements in array"},
    {"PermissionsNullFails", R"({"permissions":null})", std::nullopt,
     "invalid type: null, expected struct CloudPermissions"},
    {"CanTextFails", R"({"can":"all"})", std::nullopt,
     "invalid type: string \"all\", expected struct CloudCan"},
    {"MessengerNumberFails", R"({"messenger":1})", std::nullopt,
     "invalid type: integer `1`, expected struct CloudMessengerRights"},
    {"QuotaTextFails", R"({"quota":"full"})", std::nullopt,
     "invalid type: string \"full\", expected struct CloudQuota"},
    {"LimitsBooleanFails", R"({"limits":true})", std::nullopt,
     "invalid type: boolean `true`, expected struct CloudLimits"},
    {"ReasonNumberFails", R"({"reason":5})", std::nullopt,
     "invalid type: integer `5`, expected a string"},
    {"MimeListAsOneTextFails", R"({"limits":{"attach_allowed_mimes":"image/png"}})", std::nullopt,
     "invalid type: string \"image/png\", expected a sequence"},
    {"NumberAmongImageExtensionsFails", R"({"limits":{"attach_image_exts":["png",5]}})",
     std::nullopt, "invalid type: integer `5`, expected a string"},
    {"NullAmongExtensionsFails", R"({"limits":{"attach_allowed_exts":["pdf",null]}})", std::nullopt,
     "invalid type: null, expected a string"},
    {"DataNullFails", "null", std::nullopt, "invalid type: null, expected struct CloudStatus"},
};
// Null means different things by field: for quota and limits it reads as absent, for permissions
// it fails the whole status. The status has seven fields, so a shorter array is filled up with
// defaults while one of eight elements is refused.
TAVRIN_WIRE_SUITE(CloudStatusDecoding, CloudStatus, kStatusCases);

// ---- folders, files and crumbs ----

const std::vector<WireCase<CloudFile>> kFileCases = {
    {"EmptyObject", "{}", CloudFile{}},
    {"Complete",
     R"({"id":17,"name":"Bericht Ärger.pdf","folder_id":3,"mime_type":"application/pdf",
         "size":2048,"width":640,"height":480,"has_thumbnail":true,"created_at":"2026-03-02 08:15:00",
         "updated_at":"2026-06-11T17:40:12Z","mine":true,"sendable_copy":false,
         "sendable_reason":"too_large","owner_id":4})",
     CloudFile{17, "Bericht Ärger.pdf", 3, "application/pdf", 2048, 640, 480, true,
               "2026-03-02 08:15:00", "2026-06-11T17:40:12Z", true, false, "too_large"}},
    {"LenientForms",
     R"({"id":"17","size":" 2048 ","width":"","height":"480","folder_id":null,
         "has_thumbnail":"TRUE","mine":0,"sendable_copy":"1","sendable_reason":null})",
     CloudFile{
         .id = 17, .size = 2048, .height = 480, .has_thumbnail = true, .sendable_copy = true}},
    {"SizeWithUnitIsZero", R"({"size":"12 KB"})", CloudFile{}},
    {"SizeNullIsZero", R"({"size":null})", CloudFile{}},
    {"OtherFlagTextIsFalse", R"({"has_thumbnail":"yes","mine":"0"})", CloudFile{}},
    {"NameNullFails", R"({"name":null})", std::nullopt, "invalid type: null, expected a string"},
    {"NameNumberFails", R"({"name":42})", std::nullopt,
     "invalid type: integer `42`, expected a string"},
    {"MimeTypeBooleanFails", R"({"mime_type":false})", std::nullopt,
     "invalid type: boolean `false`, expected a string"},
    {"CreatedAtNumberFails", R"({"created_at":1718000000})", std::nullopt,
     "invalid type: integer `1718000000`, expected a string"},
    {"SendableReasonObjectFails", R"({"sendable_reason":{}})", std::nullopt,
     "invalid type: map, expected a string"},
    {"ArrayForm", R"([5,"a.txt",null,"text/plain","10"])",
     CloudFile{.id = 5, .name = "a.txt", .mime_type = "text/plain", .size = 10}},
    {"ArrayOfFourteenFails", "[1,\"a\",null,\"t\",1,null,null,false,null,null,false,false,null,1]",
     std::nullopt, "invalid length 14, expected fewer elements in array"},
};
// Size accepts " 2048 " with its blanks, but "12 KB" and null both give the default, so a bad size
// never costs the file. An empty width reads as absent. Flags know only certain words: "TRUE" is
// true, "yes" is false. The record has thirteen fields and owner_id is not among them, so that key
// is ignored in an object, while a fourteenth array element fails.
TAVRIN_WIRE_SUITE(CloudFileDecoding, CloudFile, kFileCases);

// The optional parent_id and updated_at take null as absent, but a value of the wrong kind, such
// as an array for updated_at, still fails. Ids and the mine flag may come as text, as in "8" and
// "true".
const std::vector<WireCase<CloudFolder>> kFolderCases = {
    {"EmptyObject", "{}", CloudFolder{}},
    {"Complete",
     R"({"id":"8","name":"Fotos Urlaub","parent_id":"2","created_at":"c","updated_at":null,"mine":"true"})",
     CloudFolder{8, "Fotos Urlaub", 2, "c", std::nullopt, true}},
    {"ParentNullIsAbsent", R"({"id":8,"parent_id":null})", CloudFolder{.id = 8}},
    {"UpdatedAtArrayFails", R"({"updated_at":[]})", std::nullopt,
     "invalid type: sequence, expected a string"},
    {"TextIsNotAFolder", R"("Fotos")", std::nullopt,
     "invalid type: string \"Fotos\", expected struct CloudFolder"},
};
// A record must be an object or an array; a bare text in its place fails with the name of the
// struct that was expected.
TAVRIN_WIRE_SUITE(CloudFolderDecoding, CloudFolder, kFolderCases);

// The two fields may come by key or by position. A missing name becomes the empty text, yet a name
// that is present must be a text: [7] decodes, [7,7] does not.
const std::vector<WireCase<CloudCrumb>> kCrumbCases = {
    {"Object", R"({"id":7,"name":"Projekte"})", CloudCrumb{7, "Projekte"}},
    {"ArrayOfTwo", R"([7,"Projekte"])", CloudCrumb{7, "Projekte"}},
    {"ArrayOfOne", "[7]", CloudCrumb{7, ""}},
    {"EmptyArray", "[]", CloudCrumb{}},
    {"ArrayOfThreeFails", R"([7,"Projekte",1])", std::nullopt,
     "invalid length 3, expected fewer elements in array"},
    {"NameNumberFails", "[7,7]", std::nullopt, "invalid type: integer `7`, expected a string"},
};
// The short array form matters beyond this table, since a listing may mix it with objects inside
// one breadcrumb.
TAVRIN_WIRE_SUITE(CloudCrumbDecoding, CloudCrumb, kCrumbCases);

// ---- browsing answers ----

std::string hundred_files_one_nameless() {
  // Builds one JSON object whose files have the ids 1 to 100, with a null name on number 57 only.
  // It shows that a single bad entry deep in a list fails the whole listing, and that the entry is
  // neither dropped nor given an empty name.
  std::string files;
  for (int i = 1; i <= 100; ++i) {
    // The comma goes before each entry except the first, so the list has no trailing comma, which
    // JSON would not allow.
    if (!files.empty()) files += ',';
    // Entry 1 reads {"id":1,"name":"f1"}; entry 57 is the fixed text with the null name.
    files += i == 57
                 ? R"({"id":57,"name":null})"
                 : R"({"id":)" + std::to_string(i) + R"(,"name":"f)" + std::to_string(i) + R"("})";
  }
  return R"({"files":[)" + files + "]}";
}
// Must stand above kListingCases: objects at namespace scope in one file are initialised in order,
// and that table calls c_str() on this string while it is being built. Its static lifetime keeps
// the pointer valid while the tests run.
const std::string kHundredFilesOneNameless = hundred_files_one_nameless();

// "Page" mixes both crumb forms in one breadcrumb, and its counters come partly as text and partly
// as numbers. The expected listing is filled by position, so the last four values are
// total_folders, total_files, limit and offset.
const std::vector<WireCase<CloudListing>> kListingCases = {
    {"EmptyObject", "{}", CloudListing{}},
    {"Page",
     R"({"folder_id":"3","breadcrumb":[{"id":1,"name":"Projekte"},[3,"Sommerfest 2026"]],
         "folders":[{"id":9,"name":"Alt","parent_id":3}],
         "files":[{"id":4,"name":"Plan.pdf","size":"99"}],
         "total_folders":"1","total_files":1,"limit":"50","offset":0,"unknown":null})",
     CloudListing{3,
                  {CloudCrumb{1, "Projekte"}, CloudCrumb{3, "Sommerfest 2026"}},
                  {CloudFolder{.id = 9, .name = "Alt", .parent_id = 3}},
                  {CloudFile{.id = 4, .name = "Plan.pdf", .size = 99}},
                  1,
                  1,
                  50,
                  0}},
    {"FilesNullFails", R"({"files":null})", std::nullopt,
     "invalid type: null, expected a sequence"},
    {"FoldersObjectFails", R"({"folders":{}})", std::nullopt,
     "invalid type: map, expected a sequence"},
    {"OneNamelessFileOfHundredFails", kHundredFilesOneNameless.c_str(), std::nullopt,
     "invalid type: null, expected a string"},
    {"CrumbTooLongFails", R"({"breadcrumb":[[1,"a",2]]})", std::nullopt,
     "invalid length 3, expected fewer elements in array"},
    {"DataNullFails", "null", std::nullopt, "invalid type: null, expected struct CloudListing"},
};
// A missing list is empty, but a list sent as null or as an object is an error. Errors inside
// nested entries come up unchanged: the crumb [1,"a",2] fails the listing with the crumb's own
// length message.
TAVRIN_WIRE_SUITE(CloudListingDecoding, CloudListing, kListingCases);

// The total is lenient and may be the text "7", while the query must be a text even when it looks
// like a number.
const std::vector<WireCase<CloudSearchResult>> kSearchCases = {
    {"Hits", R"({"query":"Plan","files":[{"id":4,"name":"Plan.pdf"}],"total":"7"})",
     CloudSearchResult{"Plan", {CloudFile{.id = 4, .name = "Plan.pdf"}}, 7}},
    {"EmptyObject", "{}", CloudSearchResult{}},
    {"FilesNullFails", R"({"query":"x","files":null})", std::nullopt,
     "invalid type: null, expected a sequence"},
    {"QueryNumberFails", R"({"query":12})", std::nullopt,
     "invalid type: integer `12`, expected a string"},
};
TAVRIN_WIRE_SUITE(CloudSearchDecoding, CloudSearchResult, kSearchCases);

// Leaving the folder out gives a folder with default values, whereas an explicit null fails. Code
// that reads this answer can therefore meet a folder that was never sent.
const std::vector<WireCase<CloudFolderResult>> kFolderResultCases = {
    {"Folder", R"({"folder":{"id":12,"name":"Neu","parent_id":3,"mine":1}})",
     CloudFolderResult{CloudFolder{.id = 12, .name = "Neu", .parent_id = 3, .mine = true}}},
    {"MissingFolderIsEmpty", "{}", CloudFolderResult{}},
    {"FolderNullFails", R"({"folder":null})", std::nullopt,
     "invalid type: null, expected struct CloudFolder"},
};
TAVRIN_WIRE_SUITE(CloudFolderResultDecoding, CloudFolderResult, kFolderResultCases);

// ---- chat answers ----

const std::vector<WireCase<CloudSaveResult>> kSaveCases = {
    {"FileAndQuota",
     R"({"file":{"id":30,"name":"Quittung (2).pdf","size":"88100"},"quota":{"used_bytes":1,"quota_bytes":"2"}})",
     CloudSaveResult{CloudFile{.id = 30, .name = "Quittung (2).pdf", .size = 88100},
                     CloudQuota{.used_bytes = 1, .quota_bytes = 2}}},
    {"WithoutFile", "{}", CloudSaveResult{}},
    {"QuotaNullIsAbsent", R"({"file":{"id":1},"quota":null})",
     CloudSaveResult{CloudFile{.id = 1}, std::nullopt}},
    {"ArrayForm", R"([{"id":1}])", CloudSaveResult{CloudFile{.id = 1}, std::nullopt}},
    {"FileNullFails", R"({"file":null})", std::nullopt,
     "invalid type: null, expected struct CloudFile"},
    {"FileTextFails", R"({"file":"x.pdf"})", std::nullopt,
     "invalid type: string \"x.pdf\", expected struct CloudFile"},
    {"QuotaNumberFails", R"({"quota":5})", std::nullopt,
     "invalid type: integer `5`, expected struct CloudQuota"},
};
// The file follows the strict rule for nested records, so a missing key gives a default file and
// null fails. The quota is optional and takes null as absent. In array form a single element fills
// the file and leaves the quota absent.
TAVRIN_WIRE_SUITE(CloudSaveDecoding, CloudSaveResult, kSaveCases);

// The id lists here are more forgiving than the other lists: an entry that cannot be read is
// skipped and the rest keep their order.
TEST(CloudShareDecoding, KeepsTheReadableIdsInOrder) {
  const auto decoded = tavrin_core::json::decode_text<CloudShareResult>(
      R"({"message":{"id":5,"conversation_id":2},"shared_with":[1,"2"," 3 ","x",null,4.9,true,[5]],
          "without_right":null,"failed":{"7":7}})");
  // Must be an ASSERT, since the lines below read through the result. The error message is only
  // fetched when the check fails, when there is an error to fetch.
  ASSERT_TRUE(decoded.has_value()) << decoded.error().message;
  EXPECT_EQ(decoded->message.id, 5);
  // 1, "2" and " 3 " give 1, 2 and 3, and 4.9 is cut to 4. The text "x", null, true and the nested
  // [5] give no id.
  EXPECT_EQ(decoded->shared_with, (std::vector<std::int64_t>{1, 2, 3, 4}));
  // Sent as null, which fails other lists in these records but is an empty list here.
  EXPECT_TRUE(decoded->without_right.empty());
  // Sent as an object, {"7":7}, and read as empty; neither its key nor its value is taken as an
  // id.
  EXPECT_TRUE(decoded->failed.empty());
}

// Unlike the file of a save or the folder of a mkdir answer, the message has no default: leaving
// it out is an error in object form and in array form.
TEST(CloudShareDecoding, NeedsTheMessage) {
  struct Case {
    const char* json_text;
    const char* error;
  };
  // The array texts mark both ends of the allowed length: no element at all lacks the message, and
  // five are one more than the four fields.
  for (const auto& c : {
           Case{R"({"shared_with":[1],"without_right":[],"failed":[]})", "missing field `message`"},
           Case{"[]", "invalid length 0, expected struct CloudShareResult with 4 elements"},
           Case{R"({"message":null})", "invalid type: null, expected struct Message"},
           Case{R"([{"id":1},[],[],[],[]])", "invalid length 5, expected fewer elements in array"},
       }) {
    const auto decoded = tavrin_core::json::decode_text<CloudShareResult>(c.json_text);
    // ASSERT leaves the whole test at the first text that decodes by mistake, so the JSON is
    // printed to show which case it was.
    ASSERT_FALSE(decoded.has_value()) << c.json_text;
    EXPECT_EQ(decoded.error().message, c.error) << c.json_text;
  }
  // Two of four elements are enough, because only the message is required. The text "4" is read as
  // the id 4 here too.
  const auto array_form = tavrin_core::json::decode_text<CloudShareResult>(R"([{"id":9},["4"]])");
  ASSERT_TRUE(array_form.has_value()) << array_form.error().message;
  EXPECT_EQ(array_form->message.id, 9);
  EXPECT_EQ(array_form->shared_with, std::vector<std::int64_t>{4});
}

}  // namespace
}  // namespace cloud_models_test
