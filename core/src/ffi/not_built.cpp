// Operations whose work is not in the core yet: each answers with an internal
// failure naming it. Delete a line when its operation is defined elsewhere.
#include "xbind/core_operations.hpp"

namespace tavrin_core::ffi {

TAVRIN_FFI_NOT_BUILT(fficlient, scheduled_messages)
TAVRIN_FFI_NOT_BUILT(fficlient, schedule_create)
TAVRIN_FFI_NOT_BUILT(fficlient, schedule_update)
TAVRIN_FFI_NOT_BUILT(fficlient, schedule_cancel)
TAVRIN_FFI_NOT_BUILT(fficlient, schedule_upload_file)
TAVRIN_FFI_NOT_BUILT(fficlient, schedule_upload_finalize)

}  // namespace tavrin_core::ffi
