#pragma once
// Scheduled messages and staged attachments as the application gets them. A
// staged attachment also comes back from the application, unchanged, when it
// schedules a message, so it converts both ways.
#include "models/scheduled.hpp"
#include "xbind/core_types.hpp"

namespace tavrin_core::ffi {

FfiScheduledMessage to_ffi(models::ScheduledMessage scheduled);
FfiStagedAttachment to_ffi(models::StagedAttachment staged);
models::StagedAttachment from_ffi(FfiStagedAttachment staged);

}  // namespace tavrin_core::ffi
