/*
 * Holds one search hit as a plain value and lists, in its Record specialization, the JSON key and
 * reader for each member.
 */
#pragma once
// One message found by a search, as the server lists it.
#include <cstdint>
#include <optional>
#include <string>

#include "json/flex.hpp"
#include "json/record.hpp"

namespace tavrin_core::models {

struct SearchResult {
  std::int64_t id = 0;  // the message's id
  std::int64_t conversation_id = 0;
  std::int64_t user_id = 0;
  std::string user_name;
  std::string body;
  std::string created_at;
  std::string conv_type;  // as the server spells it
  std::optional<std::string> conv_name;
  // The optional keeps a hit without a score apart from one scored 0.0.
  std::optional<double> relevance;
  // Compares relevance as a double, so a NaN there makes a result unequal even to itself.
  friend bool operator==(const SearchResult&, const SearchResult&) = default;
};

}  // namespace tavrin_core::models

namespace tavrin_core::json {

// A specialization has to be declared before the first use that would instantiate Record for this
// type.
template <>
struct Record<models::SearchResult> {
  using R = models::SearchResult;
  static constexpr std::string_view name = "SearchResult";
  static constexpr auto fields = std::make_tuple(
      field("id", &R::id, de_flexible_i64).or_default(),
      field("conversation_id", &R::conversation_id, de_flexible_i64).or_default(),
      field("user_id", &R::user_id, de_flexible_i64).or_default(),
      field("user_name", &R::user_name).or_default(), field("body", &R::body).or_default(),
      field("created_at", &R::created_at).or_default(),
      field("conv_type", &R::conv_type).or_default(), field("conv_name", &R::conv_name),
      field("relevance", &R::relevance, de_flexible_f64_opt).or_default());
};

}  // namespace tavrin_core::json
