// Response bodies from a hostile or broken server: no crash, and no raw server
// text ever reaches a returned error.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/api_client.hpp"

namespace {

using namespace tavrin_core::net::api_client;

// The fuzzer's bodies carry this marker inside "error" texts; it must never
// come back in an error's user text.
constexpr std::string_view kMarker = "QQZX";

bool leaks_marker(const ApiError& error) {
  return std::visit(
      [](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, Network> || std::is_same_v<E, Decoding>) {
          return false;  // the reader's own description, not a user text
        } else if constexpr (std::is_same_v<E, Server>) {
          return e.message.find(kMarker) != std::string::npos;
        } else {
          return e.message && e.message->find(kMarker) != std::string::npos;
        }
      },
      error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint16_t status = static_cast<std::uint16_t>(400 + data[0] % 200);
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);

  auto envelope = parse_envelope_in(body, "de");
  if (!envelope && leaks_marker(envelope.error())) std::abort();
  if (leaks_marker(status_error_in(status, body, "de"))) std::abort();
  return 0;
}
