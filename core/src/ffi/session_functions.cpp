// The free functions around a sign-in that need no session: poll interval,
// address normalisation, the core's version and the diagnostics log.
#include "diag.hpp"
#include "net/server_url.hpp"
#include "xbind/core_operations.hpp"

namespace tavrin_core::ffi {

std::uint64_t func::login_poll_interval_ms() { return 2000; }

std::string func::normalize_server_url(std::string input) {
  return net::api_client::normalize_server_url(input);
}

std::string func::core_version() { return "0.1.0"; }

void func::diagnose_leeren() { diag::leeren(); }

std::vector<std::string> func::diagnose_servermeldungen() { return diag::protokoll_zeilen(); }

}  // namespace tavrin_core::ffi
