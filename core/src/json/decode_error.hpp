#pragma once
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrin_core::json {

// Why a value did not decode into a record; the text travels as the REST
// client's Decoding error.
struct DecodeError {
  std::string message;
  friend bool operator==(const DecodeError&, const DecodeError&) = default;
};

// Server strings quoted in a description are cut after this many characters
// (followed by "…"): a megabyte of server text makes no error text.
inline constexpr std::size_t kMaxQuoteChars = 200;

// Short description of an offending value, e.g. `integer \`5\``, `string "x"`,
// `map`.
std::string describe(const nlohmann::json& value);

DecodeError invalid_type(const nlohmann::json& value, std::string_view expected);
DecodeError invalid_value(const nlohmann::json& value, std::string_view expected);
DecodeError missing_field(std::string_view key);
DecodeError duplicate_field(std::string_view key);
DecodeError array_too_short(std::size_t position, std::string_view record, std::size_t field_count);
DecodeError array_too_long(std::size_t length);

}  // namespace tavrin_core::json
