// Operations whose work is not in the core yet: each answers with an internal
// failure naming it. Delete a line when its operation is defined elsewhere.
#include "xbind/core_operations.hpp"

namespace tavrin_core::ffi {

TAVRIN_FFI_NOT_BUILT(func, cloud_send_mode)
TAVRIN_FFI_NOT_BUILT(func, cloud_save_verdict)

TAVRIN_FFI_NOT_BUILT(fficlient, cloud_status)
TAVRIN_FFI_NOT_BUILT(fficlient, cloud_list)
TAVRIN_FFI_NOT_BUILT(fficlient, cloud_search)
TAVRIN_FFI_NOT_BUILT(fficlient, cloud_thumb)
TAVRIN_FFI_NOT_BUILT(fficlient, cloud_mkdir)
TAVRIN_FFI_NOT_BUILT(fficlient, cloud_save)
TAVRIN_FFI_NOT_BUILT(fficlient, cloud_share)
TAVRIN_FFI_NOT_BUILT(fficlient, cloud_attach)

}  // namespace tavrin_core::ffi
