#pragma once
// Decoding of what clients put into URLs and request bodies: query strings
// (application/x-www-form-urlencoded), percent-encoded path and token values,
// and multipart/form-data bodies. Pure functions, no I/O; every input is
// accepted or rejected without crashing (the fuzz target relies on that).
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrin_test {

using QueryPair = std::pair<std::string, std::string>;
using QueryPairs = std::vector<QueryPair>;

// Percent-decodes `text`; a '%' not followed by two hex digits stays as it is
// (the lenient rule of the URL standard). With `plus_as_space`, '+' becomes ' '.
std::string percent_decode(std::string_view text, bool plus_as_space);

// Splits a raw query string into pairs in their original order, form-decoding
// keys and values ('+' is a space). Empty segments are skipped; a segment
// without '=' gives a pair with an empty value.
QueryPairs parse_query(std::string_view raw_query);

// The first value of `key`, if any.
std::optional<std::string> query_value(const QueryPairs& pairs, std::string_view key);

// Form-encodes one value: letters, digits and * - . _ stay, space becomes '+',
// every other byte %XX.
std::string form_encode(std::string_view text);

struct MultipartPart {
  std::string name;
  std::optional<std::string> filename;
  std::string content_type;  // empty when the part carries no Content-Type
  std::vector<std::pair<std::string, std::string>> headers;  // as sent, in order
  std::string bytes;
};

// The boundary parameter of a "multipart/form-data; boundary=..." value, if the
// type is multipart/form-data and the boundary is usable (1 to 70 characters).
std::optional<std::string> multipart_boundary(std::string_view content_type);

// Splits a multipart body into its parts; nothing when the body does not follow
// the format (missing delimiter, part without headers end, no closing line).
std::optional<std::vector<MultipartPart>> parse_multipart(std::string_view body,
                                                          std::string_view boundary);

// Case-insensitive ASCII comparison, as header names need.
bool iequals(std::string_view a, std::string_view b);

}  // namespace tavrin_test
