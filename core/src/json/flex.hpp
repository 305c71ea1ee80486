#pragma once
// Lenient readers for server JSON: the server sends identifiers and counts as
// numbers or strings, flags as booleans, numbers or strings, and lists as arrays
// or null. Every reader here but de_vec_or_default turns an unexpected value into
// its fallback instead of failing.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/decode_error.hpp"

namespace tavrin_core::json {

using Json = nlohmann::json;

std::optional<std::int64_t> flex_i64(const Json& value);
std::optional<bool> flex_bool(const Json& value);

std::int64_t de_flexible_i64(const Json& value);
std::optional<std::int64_t> de_flexible_i64_opt(const Json& value);
std::vector<std::int64_t> de_flexible_i64_vec(const Json& value);
std::optional<std::vector<std::int64_t>> de_flexible_i64_vec_opt(const Json& value);
bool de_flexible_bool(const Json& value);
std::optional<bool> de_flexible_bool_opt(const Json& value);
std::optional<double> de_flexible_f64_opt(const Json& value);
// Text as the server may write it: a string, or a number or flag as its text;
// anything else is empty. From a document given up, a string is taken.
struct StringOrDefault {
  std::string operator()(const Json& value) const;
  std::string take(Json& value) const;
};
inline constexpr StringOrDefault de_string_or_default{};
std::optional<std::vector<std::uint8_t>> de_optional_b64_bytes(const Json& value);

}  // namespace tavrin_core::json
