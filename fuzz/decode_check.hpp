#pragma once
// The property every answer decoder keeps on arbitrary JSON: no crash, every
// failure a Decoding error, and decoding a pure function of the value.
#include <cstdlib>
#include <variant>

#include "net/api_client.hpp"

namespace tavrin_fuzz {

template <class T>
void check_decoding(const tavrin_core::net::api_client::Json& value) {
  using namespace tavrin_core::net::api_client;
  auto first = decode<T>(value);
  if (!first && !std::holds_alternative<Decoding>(first.error())) std::abort();
  auto second = decode<T>(value);
  if (first.has_value() != second.has_value()) std::abort();
  if (first && !(first.value() == second.value())) std::abort();
}

}  // namespace tavrin_fuzz
