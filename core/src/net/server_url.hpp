#pragma once
// Server addresses as users type them, reduced to the one base-URL text that
// keys everything stored for that server.
#include <string>
#include <string_view>

namespace tavrin_core::net::api_client {

// The canonical base URL of a typed address: trimmed, "https" when no valid
// scheme is given, scheme and host in ASCII lower case, the scheme's default
// port dropped, no trailing "/". A pure text transformation: it never fails,
// never resolves or validates, and leaves non-ASCII text and percent signs as
// typed. Empty (or white-space-only) input gives the empty text.
// Idempotent: normalising an output returns it unchanged.
std::string normalize_server_url(std::string_view typed);

}  // namespace tavrin_core::net::api_client
