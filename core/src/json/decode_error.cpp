/*
 * Builds the texts that a DecodeError carries. describe names a JSON value by its kind and adds
 * the content of flags, numbers and strings, while arrays and objects get a kind word alone, so a
 * large container adds nothing to the message. invalid_type and invalid_value wrap that
 * description; the other builders work from keys and counts. No state is shared, and callers wrap
 * the result as a failure themselves.
 */
#include "json/decode_error.hpp"

#include "utf8.hpp"

namespace tavrin_core::json {

namespace {

// The server's text between quotes, cut after kMaxQuoteChars characters.
// dump() escapes it, so control characters cannot break the line.
std::string quoted(const std::string& text) {
  const std::string_view head = utf8::first_chars(text, kMaxQuoteChars);
  // The replace handler turns invalid UTF-8 into U+FFFD; the default handler would throw while an
  // error is being described.
  std::string dumped = nlohmann::json(std::string(head))
                           .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // The dumped text ends with its closing quote, so inserting at size minus one keeps the ellipsis
  // inside the quotes.
  if (head.size() < text.size()) dumped.insert(dumped.size() - 1, "\xE2\x80\xA6");  // …
  return dumped;
}

}  // namespace

std::string describe(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::string:
      return "string " + quoted(value.get_ref<const std::string&>());
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    case nlohmann::json::value_t::binary: return "byte array";
    case nlohmann::json::value_t::discarded: return "discarded value";
  }
  return "value";
}

DecodeError invalid_type(const nlohmann::json& value, std::string_view expected) {
  return {"invalid type: " + describe(value) + ", expected " + std::string(expected)};
}

DecodeError invalid_value(const nlohmann::json& value, std::string_view expected) {
  return {"invalid value: " + describe(value) + ", expected " + std::string(expected)};
}

DecodeError missing_field(std::string_view key) {
  return {"missing field `" + std::string(key) + "`"};
}

DecodeError duplicate_field(std::string_view key) {
  return {"duplicate field `" + std::string(key) + "`"};
}

// position is the index of the first field with neither an element nor a default: two elements for
// three required fields give "invalid length 2, expected struct X with 3 elements".
DecodeError array_too_short(std::size_t position, std::string_view record,
                            std::size_t field_count) {
  return {"invalid length " + std::to_string(position) + ", expected struct " +
          std::string(record) + " with " + std::to_string(field_count) +
          (field_count == 1 ? " element" : " elements")};
}

DecodeError array_too_long(std::size_t length) {
  return {"invalid length " + std::to_string(length) + ", expected fewer elements in array"};
}

}  // namespace tavrin_core::json
