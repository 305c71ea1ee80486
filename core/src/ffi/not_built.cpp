// Operations whose work is not in the core yet: each answers with an internal
// failure naming it. Delete a line when its operation is defined elsewhere.
#include "xbind/core_operations.hpp"

namespace tavrin_core::ffi {

TAVRIN_FFI_NOT_BUILT(func, login_texts)
TAVRIN_FFI_NOT_BUILT(func, login_qr)
TAVRIN_FFI_NOT_BUILT(func, login_attempt_new)
TAVRIN_FFI_NOT_BUILT(func, cloud_send_mode)
TAVRIN_FFI_NOT_BUILT(func, cloud_save_verdict)
TAVRIN_FFI_NOT_BUILT(func, attachment_kind)
TAVRIN_FFI_NOT_BUILT(func, size_verdict)
TAVRIN_FFI_NOT_BUILT(func, e2e_size_verdict)
TAVRIN_FFI_NOT_BUILT(func, upload_max_bytes)
TAVRIN_FFI_NOT_BUILT(func, e2e_max_bytes)
TAVRIN_FFI_NOT_BUILT(func, server_accepts_video)
TAVRIN_FFI_NOT_BUILT(func, server_accepts_video_file)
TAVRIN_FFI_NOT_BUILT(func, size_text)
TAVRIN_FFI_NOT_BUILT(func, audio_reduce_peaks)

TAVRIN_FFI_NOT_BUILT(fficlient, login)
TAVRIN_FFI_NOT_BUILT(fficlient, discover)
TAVRIN_FFI_NOT_BUILT(fficlient, cloud_status)
TAVRIN_FFI_NOT_BUILT(fficlient, cloud_list)
TAVRIN_FFI_NOT_BUILT(fficlient, cloud_search)
TAVRIN_FFI_NOT_BUILT(fficlient, cloud_thumb)
TAVRIN_FFI_NOT_BUILT(fficlient, cloud_mkdir)
TAVRIN_FFI_NOT_BUILT(fficlient, cloud_save)
TAVRIN_FFI_NOT_BUILT(fficlient, cloud_share)
TAVRIN_FFI_NOT_BUILT(fficlient, cloud_attach)
TAVRIN_FFI_NOT_BUILT(fficlient, upload_file)
TAVRIN_FFI_NOT_BUILT(fficlient, push_config)
TAVRIN_FFI_NOT_BUILT(fficlient, scheduled_messages)
TAVRIN_FFI_NOT_BUILT(fficlient, schedule_create)
TAVRIN_FFI_NOT_BUILT(fficlient, schedule_update)
TAVRIN_FFI_NOT_BUILT(fficlient, schedule_cancel)
TAVRIN_FFI_NOT_BUILT(fficlient, schedule_upload_file)
TAVRIN_FFI_NOT_BUILT(fficlient, schedule_upload_finalize)

}  // namespace tavrin_core::ffi
