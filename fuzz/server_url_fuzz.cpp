// Server address normalisation: no crash, and its output is a fixed point
// (stored data is keyed by it).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/server_url.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tavrin_core::net::api_client::normalize_server_url;
  const std::string_view typed(reinterpret_cast<const char*>(data), size);
  const std::string once = normalize_server_url(typed);
  if (normalize_server_url(once) != once) std::abort();
  return 0;
}
