#pragma once
// What the stores share to write their data into the state file and read it
// back (see state_file.hpp). Each store defines `to_json`/`from_json` for its
// area in its own source file, listing the fields with TAVRIN_STATE_AREA and
// TAVRIN_STATE_FIELDS; fields missing from an older file keep their defaults.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// Lists the fields the state file keeps of a record `Type`, in a source file
// and in Type's namespace (the functions are found by argument lookup).
#define TAVRIN_STATE_FIELDS(Type, ...) \
  NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Type, __VA_ARGS__)

// The same for an area (state_file.cpp declares its `to_json`/`from_json`).
#define TAVRIN_STATE_AREA(Type, ...)                                                        \
  void to_json(nlohmann::json& nlohmann_json_j, const Type& nlohmann_json_t) {              \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_TO, __VA_ARGS__))                \
  }                                                                                         \
  void from_json(const nlohmann::json& nlohmann_json_j, Type& nlohmann_json_t) {            \
    const Type nlohmann_json_default_obj{};                                                 \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_FROM_WITH_DEFAULT, __VA_ARGS__)) \
  }

namespace nlohmann {

// An absent value is null.
template <class T>
struct adl_serializer<std::optional<T>> {
  static void to_json(json& j, const std::optional<T>& value) {
    if (value) {
      j = *value;
    } else {
      j = nullptr;
    }
  }
  static void from_json(const json& j, std::optional<T>& value) {
    if (j.is_null()) {
      value.reset();
    } else {
      value = j.get<T>();
    }
  }
};

}  // namespace nlohmann

namespace tavrin_test {

// Raw bytes (pictures, keys) as base64 text: JSON text must be UTF-8.
std::string bytes_to_text(const std::string& bytes);
// Throws std::invalid_argument when `text` is not base64.
std::string bytes_from_text(const std::string& text);

}  // namespace tavrin_test
