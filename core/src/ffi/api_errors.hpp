#pragma once
// The REST client's error, case for case, as the boundary's error type.
#include "net/api_error.hpp"
#include "xbind/core_types.hpp"

namespace tavrin_core::ffi {

// Moves every text unchanged: nothing is translated again, cut or logged.
FfiApiError to_ffi_error(net::api_client::ApiError error);
FfiApproval to_ffi_approval(const tavrin_login_client::Approval& approval);

}  // namespace tavrin_core::ffi
