// The discovery document straight from arbitrary bytes: no crash or hang, every
// failure a Decoding error, and the strict reader agrees with itself.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "api/discovery.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto first = tavrin_core::api::decode_discovery(text);
  if (!first && !std::holds_alternative<tavrin_core::net::api_client::Decoding>(first.error())) {
    std::abort();
  }
  const auto second = tavrin_core::api::decode_discovery(text);
  if (first.has_value() != second.has_value()) std::abort();
  if (first && !(first.value() == second.value())) std::abort();
  // A byte-order mark in front never makes a document acceptable.
  if (first && tavrin_core::api::decode_discovery("\xEF\xBB\xBF" + std::string(text))) std::abort();
  return 0;
}
