// The discovery document straight from arbitrary bytes: no crash or hang, every
// failure a Decoding error, the strict reader agrees with itself, and keeping
// only the members the decoder reads changes no outcome: the whole document
// read and decoded gives the same record, or fails too.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "api/discovery.hpp"
#include "json/strict.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto first = tavrin_core::api::decode_discovery(text);
  if (!first && !std::holds_alternative<tavrin_core::net::api_client::Decoding>(first.error())) {
    std::abort();
  }
  const auto second = tavrin_core::api::decode_discovery(text);
  if (first.has_value() != second.has_value()) std::abort();
  if (first && !(first.value() == second.value())) std::abort();
  const auto whole = tavrin_core::json::parse_strict(text);
  const auto decoded_whole =
      whole ? tavrin_core::json::decode_value<tavrin_core::api::responses::ServerDiscovery>(
                  whole.value())
            : tavrin_core::json::Decoded<tavrin_core::api::responses::ServerDiscovery>(
                  tavrin_core::fail(tavrin_core::json::DecodeError{whole.error()}));
  if (first.has_value() != decoded_whole.has_value()) std::abort();
  if (first && !(first.value() == decoded_whole.value())) std::abort();
  // A byte-order mark in front never makes a document acceptable.
  if (first && tavrin_core::api::decode_discovery("\xEF\xBB\xBF" + std::string(text))) std::abort();
  return 0;
}
