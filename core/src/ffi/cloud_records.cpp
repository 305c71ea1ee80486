/*
 * Converts file-cloud answers into the records of the application, and status and file back into
 * model types for the verdicts. Permissions, rights, quota and file go through shared field lists,
 * which to_record reads in one direction and to_wire in the other. Types whose shape differs, such
 * as the status with its flattened messenger flags, are written out by hand. Verdict enums are
 * cast by number, which the assertions at the top guard at compile time.
 */
#include "ffi/cloud_records.hpp"

#include <tuple>
#include <utility>

#include "ffi/message_records.hpp"
#include "ffi/record_lists.hpp"

namespace tavrin_core::ffi {
namespace {

// The verdicts number their cases as the records do; a case added on one side
// only must not slip through as another.
static_assert(static_cast<int>(cloud::CloudSendMode::Copy) ==
              static_cast<int>(FfiCloudSendMode::copy));
// A case inserted ahead of this one on one side shifts its number there, and the build stops here
// instead of the cast below yielding a neighbouring case.
static_assert(static_cast<int>(cloud::CloudSendMode::Blocked) ==
              static_cast<int>(FfiCloudSendMode::blocked));
static_assert(static_cast<int>(cloud::CloudSendReason::BridgeUnavailable) ==
              static_cast<int>(FfiCloudSendReason::bridgeUnavailable));
// Reasons are cast by number too, so new ones have to be added to both enums at the same position.
static_assert(static_cast<int>(cloud::CloudSendReason::Unknown) ==
              static_cast<int>(FfiCloudSendReason::unknown));
static_assert(static_cast<int>(cloud::CloudSaveVerdict::Ok) ==
              static_cast<int>(FfiCloudSaveVerdict::ok));
static_assert(static_cast<int>(cloud::CloudSaveVerdict::Unavailable) ==
              static_cast<int>(FfiCloudSaveVerdict::unavailable));

// Records that mirror a wire model field for field, as pairs of the wire
// member and the record member: one list serves both ways, so the two
// directions cannot drift apart.
constexpr auto kPermissionFields = std::tuple(
    std::pair(&models::CloudPermissions::view, &FfiCloudPermissions::view),
    std::pair(&models::CloudPermissions::upload, &FfiCloudPermissions::upload),
    std::pair(&models::CloudPermissions::download, &FfiCloudPermissions::download),
    std::pair(&models::CloudPermissions::share, &FfiCloudPermissions::share),
    std::pair(&models::CloudPermissions::public_share, &FfiCloudPermissions::public_share),
    std::pair(&models::CloudPermissions::delete_, &FfiCloudPermissions::delete_));

// A right that is added to both structs also needs a pair here; without it the field keeps its
// default in both directions and the compiler does not object.
constexpr auto kCanFields =
    std::tuple(std::pair(&models::CloudCan::send_copy, &FfiCloudCan::send_copy),
               std::pair(&models::CloudCan::save, &FfiCloudCan::save),
               std::pair(&models::CloudCan::share, &FfiCloudCan::share),
               std::pair(&models::CloudCan::public_link, &FfiCloudCan::public_link),
               std::pair(&models::CloudCan::mkdir, &FfiCloudCan::mkdir));

// The two members of a pair must be assignable to each other both ways, since the quota also
// travels back with the status.
constexpr auto kQuotaFields =
    std::tuple(std::pair(&models::CloudQuota::used_bytes, &FfiCloudQuota::used_bytes),
               std::pair(&models::CloudQuota::quota_bytes, &FfiCloudQuota::quota_bytes),
               std::pair(&models::CloudQuota::free_bytes, &FfiCloudQuota::free_bytes),
               std::pair(&models::CloudQuota::percent, &FfiCloudQuota::percent));

// The file verdict sees just what this list carries back, so a field missing here would reach
// cloud_send_mode as its default.
constexpr auto kFileFields =
    std::tuple(std::pair(&models::CloudFile::id, &FfiCloudFile::id),
               std::pair(&models::CloudFile::name, &FfiCloudFile::name),
               std::pair(&models::CloudFile::folder_id, &FfiCloudFile::folder_id),
               std::pair(&models::CloudFile::mime_type, &FfiCloudFile::mime_type),
               std::pair(&models::CloudFile::size, &FfiCloudFile::size),
               std::pair(&models::CloudFile::width, &FfiCloudFile::width),
               std::pair(&models::CloudFile::height, &FfiCloudFile::height),
               std::pair(&models::CloudFile::has_thumbnail, &FfiCloudFile::has_thumbnail),
               std::pair(&models::CloudFile::created_at, &FfiCloudFile::created_at),
               std::pair(&models::CloudFile::updated_at, &FfiCloudFile::updated_at),
               std::pair(&models::CloudFile::mine, &FfiCloudFile::mine),
               std::pair(&models::CloudFile::sendable_copy, &FfiCloudFile::sendable_copy),
               std::pair(&models::CloudFile::sendable_reason, &FfiCloudFile::sendable_reason));

// Moves the fields out of a wire value taken by value.
template <class Record, class Wire, class Fields>
Record to_record(Wire wire, const Fields& fields) {
  // Value-initialised, so a record field that no pair names holds its default rather than an
  // indeterminate value.
  Record record{};
  // The fold expands into one assignment per pair, from left to right. For the pair of percent it
  // becomes record.percent = std::move(wire.percent). As the source is moved from, a wire member
  // may stand in a list once; a second pair would read what the first left behind.
  std::apply(
      [&](const auto&... pair) { ((record.*pair.second = std::move(wire.*pair.first)), ...); },
      fields);
  return record;
}

// The reverse of to_record over the same list. Wire comes first among the template parameters
// because it cannot be deduced and the caller has to name it.
template <class Wire, class Record, class Fields>
Wire to_wire(const Record& record, const Fields& fields) {
  Wire wire{};
  // Copies instead of moving: the record is const and still belongs to the caller.
  std::apply([&](const auto&... pair) { ((wire.*pair.first = record.*pair.second), ...); }, fields);
  return wire;
}

// Folds "left out" and "empty" into one value, the empty list. The move lets value_or take over
// the strings rather than copy them.
std::vector<std::string> listed(std::optional<std::vector<std::string>> list) {
  return std::move(list).value_or(std::vector<std::string>{});
}

// Both byte limits pass unchanged; the three lists lose their optional on the way.
FfiCloudLimits to_ffi(models::CloudLimits limits) {
  return {.cloud_max_file_bytes = limits.cloud_max_file_bytes,
          .attach_max_bytes = limits.attach_max_bytes,
          .attach_allowed_exts = listed(std::move(limits.attach_allowed_exts)),
          .attach_allowed_mimes = listed(std::move(limits.attach_allowed_mimes)),
          .attach_image_exts = listed(std::move(limits.attach_image_exts))};
}

// Assigning a plain list to the optional wire member makes it present. A list the server left out
// therefore goes out as an empty one and comes back as present with 0 entries, not as missing.
models::CloudLimits from_ffi(const FfiCloudLimits& limits) {
  return {.cloud_max_file_bytes = limits.cloud_max_file_bytes,
          .attach_max_bytes = limits.attach_max_bytes,
          .attach_allowed_exts = limits.attach_allowed_exts,
          .attach_allowed_mimes = limits.attach_allowed_mimes,
          .attach_image_exts = limits.attach_image_exts};
}

// Applies convert to a value that is there and keeps none as none. To has to be named by the
// caller; From follows from the argument, which is taken by value, so passing a const member
// copies it and leaves the original whole.
template <class To, class From>
std::optional<To> map_optional(std::optional<From> value, auto convert) {
  // Dereferencing an empty optional is undefined, so convert must not be reached without a value.
  if (!value) return std::nullopt;
  return convert(std::move(*value));
}

}  // namespace

// Quota and limits stay optional, so a status without them does not look like one with zero bytes
// allowed. The two messenger flags move up into the record itself, and ffi_cloud_status_zurueck
// has to put them back.
FfiCloudStatus to_ffi(models::CloudStatus status) {
  return {
      .available = status.available,
      .reason = std::move(status.reason),
      .permissions = to_record<FfiCloudPermissions>(status.permissions, kPermissionFields),
      .can = to_record<FfiCloudCan>(status.can, kCanFields),
      .send_images = status.messenger.send_images,
      .send_files = status.messenger.send_files,
      .quota = map_optional<FfiCloudQuota>(std::move(status.quota),
                                           [](models::CloudQuota q) { return to_ffi(q); }),
      .limits = map_optional<FfiCloudLimits>(
          std::move(status.limits), [](models::CloudLimits l) { return to_ffi(std::move(l)); })};
}

FfiCloudQuota to_ffi(models::CloudQuota quota) {
  return to_record<FfiCloudQuota>(quota, kQuotaFields);
}

FfiCloudFile to_ffi(models::CloudFile file) {
  return to_record<FfiCloudFile>(std::move(file), kFileFields);
}

FfiCloudFolder to_ffi(models::CloudFolder folder) {
  return {.id = folder.id,
          .name = std::move(folder.name),
          .parent_id = folder.parent_id,
          .mine = folder.mine};
}

FfiCloudCrumb to_ffi(models::CloudCrumb crumb) {
  return {.id = crumb.id, .name = std::move(crumb.name)};
}

// Totals, limit and offset are the server's numbers and are not derived from the lists: a page may
// hold 50 files while total_files says 120.
FfiCloudListing to_ffi(api::responses::CloudListing listing) {
  return {.folder_id = listing.folder_id,
          .breadcrumb = to_ffi_list(std::move(listing.breadcrumb)),
          .folders = to_ffi_list(std::move(listing.folders)),
          .files = to_ffi_list(std::move(listing.files)),
          .total_folders = listing.total_folders,
          .total_files = listing.total_files,
          .limit = listing.limit,
          .offset = listing.offset};
}

FfiCloudSaveResult to_ffi(api::responses::CloudSaveResult saved) {
  return {.file = to_ffi(std::move(saved.file)),
          .quota = map_optional<FfiCloudQuota>(std::move(saved.quota),
                                               [](models::CloudQuota q) { return to_ffi(q); })};
}

// The message goes through the message records; the other three fields have the same shape on both
// sides and are moved over.
FfiCloudShareResult to_ffi(api::responses::CloudShareResult shared) {
  return {.message = to_ffi(std::move(shared.message)),
          .shared_with = std::move(shared.shared_with),
          .without_right = std::move(shared.without_right),
          .failed = std::move(shared.failed)};
}

// Both casts lean on the assertions at the top. A verdict without a reason keeps none, so no
// reason is mistaken for the case numbered 0.
FfiCloudSendVerdict to_ffi(cloud::CloudSendVerdict verdict) {
  return {
      .mode = static_cast<FfiCloudSendMode>(verdict.mode),
      .reason = map_optional<FfiCloudSendReason>(
          verdict.reason,
          [](cloud::CloudSendReason reason) { return static_cast<FfiCloudSendReason>(reason); }),
      .leaves_e2e = verdict.leaves_encryption};
}

FfiCloudSaveVerdict to_ffi(cloud::CloudSaveVerdict verdict) {
  return static_cast<FfiCloudSaveVerdict>(verdict);
}

// Must undo the status conversion above field by field: a field added there and forgotten here
// would reach the verdicts as its default. The record is const, so texts and lists are copied.
models::CloudStatus ffi_cloud_status_zurueck(const FfiCloudStatus& status) {
  return {.available = status.available,
          .reason = status.reason,
          .permissions = to_wire<models::CloudPermissions>(status.permissions, kPermissionFields),
          .can = to_wire<models::CloudCan>(status.can, kCanFields),
          .messenger = {.send_images = status.send_images, .send_files = status.send_files},
          .quota = map_optional<models::CloudQuota>(status.quota,
                                                    [](const FfiCloudQuota& quota) {
                                                      return to_wire<models::CloudQuota>(
                                                          quota, kQuotaFields);
                                                    }),
          .limits = map_optional<models::CloudLimits>(
              status.limits, [](const FfiCloudLimits& limits) { return from_ffi(limits); })};
}

// Uses the list of the outward conversion, so a file that came from the server returns with the
// same values in the listed fields.
models::CloudFile from_ffi(const FfiCloudFile& file) {
  return to_wire<models::CloudFile>(file, kFileFields);
}

}  // namespace tavrin_core::ffi
