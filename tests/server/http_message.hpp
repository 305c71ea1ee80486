#pragma once
// The server's own plain view of one HTTP exchange, free of the network library,
// so routing, overrides and the request log stay testable and cheap to compile.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/form_codec.hpp"

namespace tavrin_test {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Value of the first header named `name` (case-insensitive).
std::optional<std::string> first_header(const HeaderList& headers, std::string_view name);

// One request as it arrived.
struct HttpRequest {
  std::string method;     // "GET", "POST", ...
  std::string target;     // path and query exactly as sent
  std::string path;       // target before '?', not decoded
  std::string raw_query;  // target after '?', not decoded, original order
  QueryPairs query;       // raw_query form-decoded, original order
  HeaderList headers;     // names as sent, in arrival order, duplicates kept
  std::string body;       // body bytes
  bool secure = false;    // arrived over TLS

  std::optional<std::string> header(std::string_view name) const {
    return first_header(headers, name);
  }
  // First value of a query key.
  std::optional<std::string> param(std::string_view key) const { return query_value(query, key); }
};

// One answer, plus the transport behaviour the server applies to it.
struct HttpResponse {
  unsigned status = 200;
  HeaderList headers;  // Content-Length is added by the transport
  std::string body;
  std::chrono::milliseconds delay{0};  // wait this long before answering
  bool drop_connection = false;        // close the socket instead of answering

  void set_header(std::string name, std::string value);  // replaces same-named headers
  std::optional<std::string> header(std::string_view name) const {
    return first_header(headers, name);
  }
};

// Splits a target into path and raw query and decodes the query.
void split_target(HttpRequest& request);

}  // namespace tavrin_test
