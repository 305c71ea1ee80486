/*
 * Looks up and replaces headers without regard to case, and fills a request's path and query
 * fields from its target.
 */
#include "server/http_message.hpp"

#include <algorithm>

namespace tavrin_test {

std::optional<std::string> first_header(const HeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (iequals(key, name)) return value;
  }
  return std::nullopt;
}

void HttpResponse::set_header(std::string name, std::string value) {
  // Removes every header of that name, including duplicates, before the new one goes to the end.
  std::erase_if(headers, [&](const auto& header) { return iequals(header.first, name); });
  headers.emplace_back(std::move(name), std::move(value));
}

void split_target(HttpRequest& request) {
  // Without a '?', find gives npos and the whole target becomes the path.
  const std::size_t question = request.target.find('?');
  request.path = request.target.substr(0, question);
  request.raw_query =
      question == std::string::npos ? std::string() : request.target.substr(question + 1);
  request.query = parse_query(request.raw_query);
}

}  // namespace tavrin_test
