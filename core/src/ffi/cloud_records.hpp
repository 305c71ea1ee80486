#pragma once
// The file cloud as the application sees it, and the way back for the status
// and file the application hands to the verdicts. Conversions never fail.
#include "api/responses/cloud_responses.hpp"
#include "cloud/verdicts.hpp"
#include "models/cloud_item.hpp"
#include "models/cloud_status.hpp"
#include "xbind/core_types.hpp"

namespace tavrin_core::ffi {

// Messenger rights flattened into the status; a limit list the server left
// out becomes an empty list.
FfiCloudStatus to_ffi(models::CloudStatus status);
FfiCloudQuota to_ffi(models::CloudQuota quota);
FfiCloudFile to_ffi(models::CloudFile file);
// The folder's times do not cross the boundary.
FfiCloudFolder to_ffi(models::CloudFolder folder);
FfiCloudCrumb to_ffi(models::CloudCrumb crumb);
FfiCloudListing to_ffi(api::responses::CloudListing listing);
FfiCloudSaveResult to_ffi(api::responses::CloudSaveResult saved);
FfiCloudShareResult to_ffi(api::responses::CloudShareResult shared);
FfiCloudSendVerdict to_ffi(cloud::CloudSendVerdict verdict);
FfiCloudSaveVerdict to_ffi(cloud::CloudSaveVerdict verdict);

// Every limit list goes back as present, an empty one included: the only rule
// a status from the application can lack is the whole limits.
models::CloudStatus ffi_cloud_status_zurueck(const FfiCloudStatus& status);
models::CloudFile from_ffi(const FfiCloudFile& file);

}  // namespace tavrin_core::ffi
