#pragma once
// The one property every answer-decoding target checks: no crash, every
// failure a Decoding error, and decoding a pure function of the value.
#include <cstdlib>
#include <variant>

#include "net/api_client.hpp"

namespace fuzz_support {

template <class T>
void check_decoding(const tavrin_core::net::api_client::Json& value) {
  using tavrin_core::net::api_client::Decoding;
  auto first = tavrin_core::net::api_client::decode<T>(value);
  if (!first && !std::holds_alternative<Decoding>(first.error())) std::abort();
  auto second = tavrin_core::net::api_client::decode<T>(value);
  if (first.has_value() != second.has_value()) std::abort();
  if (first && !(first.value() == second.value())) std::abort();
}

}  // namespace fuzz_support
