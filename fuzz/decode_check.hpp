#pragma once
// The property every answer decoder keeps on arbitrary JSON: no crash, every
// failure a Decoding error, and decoding a pure function of the value.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <variant>

#include "net/api_client.hpp"

namespace tavrin_fuzz {

// The input as one JSON value; none when it is not one.
inline std::optional<tavrin_core::net::api_client::Json> json_input(const std::uint8_t* data,
                                                                    std::size_t size) {
  using tavrin_core::net::api_client::Json;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

template <class T>
void check_decoding(const tavrin_core::net::api_client::Json& value) {
  using namespace tavrin_core::net::api_client;
  auto first = decode<T>(value);
  if (!first && !std::holds_alternative<Decoding>(first.error())) std::abort();
  auto second = decode<T>(value);
  if (first.has_value() != second.has_value()) std::abort();
  if (first && !(first.value() == second.value())) std::abort();
}

// The whole body of an answer-decoding target: the input read as one JSON
// value (anything else is skipped), then every answer type checked on it.
template <class... Answers>
int check_all(const std::uint8_t* data, std::size_t size) {
  const auto input = json_input(data, size);
  if (input) (check_decoding<Answers>(*input), ...);
  return 0;
}

}  // namespace tavrin_fuzz
