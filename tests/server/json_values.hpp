#pragma once
// Small builders for the values the stand-in server answers with.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tavrin_test {

// An id or count; the server's looser forms write it as a string of digits.
inline nlohmann::json number_json(std::int64_t value, bool as_text) {
  return as_text ? nlohmann::json(std::to_string(value)) : nlohmann::json(value);
}

// The value, or null when there is none.
template <class T>
nlohmann::json optional_json(const std::optional<T>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

}  // namespace tavrin_test
