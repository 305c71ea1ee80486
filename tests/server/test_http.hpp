/*
 * Performs blocking HTTP or HTTPS exchanges through libcurl and returns each outcome as a value. A
 * CurlRequest is translated into options on an easy handle, two callbacks fill the CurlResponse
 * while the transfer runs, and the status and counters are read from the handle afterwards. A
 * failed transfer is reported in CurlResponse::code, not thrown, so look at that before relying on
 * the status or body. Requests made through one CurlClient share its handle, while fetch() makes a
 * new client for each call.
 */
#pragma once
// A small libcurl wrapper for the server's own tests.
#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/form_codec.hpp"

namespace tavrin_test {

struct CurlRequest {
  std::string url;
  std::string method = "GET";
  std::vector<std::string> headers;  // "Name: value"
  std::optional<std::string> body;
  bool follow_redirects = false;
  bool decode_gzip = false;
  std::string ca_pem;  // trust anchor for https
};

struct CurlResponse {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string body;
  std::vector<std::string> header_lines;  // raw lines of the last response
  long redirects = 0;
  // Zero after a successful transfer means that an already open connection was reused.
  long new_connections = 0;

  // Parsing runs with exceptions off: a malformed or empty body gives a discarded value, which
  // is_discarded() detects.
  nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
  std::optional<std::string> header(std::string_view name) const;
};

// One handle per object, so consecutive requests may reuse the connection.
class CurlClient {
 public:
  CurlClient();
  CurlResponse perform(const CurlRequest& request);

 private:
  struct Cleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  };
  std::unique_ptr<CURL, Cleanup> handle_;
};

inline CurlResponse fetch(const CurlRequest& request) { return CurlClient().perform(request); }

// The first matching line wins. The status line has no colon before any header name and is passed
// over; "Name: value\r\n" gives "value".
inline std::optional<std::string> CurlResponse::header(std::string_view name) const {
  for (const auto& line : header_lines) {
    const auto colon = line.find(':');
    if (colon == std::string::npos || !iequals(std::string_view(line).substr(0, colon), name))
      continue;
    std::string value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
    return value;
  }
  return std::nullopt;
}

inline CurlClient::CurlClient() : handle_(curl_easy_init()) {}

inline CurlResponse CurlClient::perform(const CurlRequest& request) {
  CURL* curl = handle_.get();
  // Clears the options of the previous request but keeps the handle's open connections, which is
  // what lets a second request reuse one.
  curl_easy_reset(curl);
  CurlResponse response;
  struct curl_slist* header_list = nullptr;
  for (const auto& header : request.headers)
    header_list = curl_slist_append(header_list, header.c_str());
  // The unary plus turns the lambda into a plain function pointer, which the variadic
  // curl_easy_setopt needs. Returning a count other than the one received would abort the
  // transfer.
  auto body_sink = +[](char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
  };
  auto header_sink = +[](char* data, std::size_t size, std::size_t count, void* out) {
    auto& lines = *static_cast<std::vector<std::string>*>(out);
    std::string line(data, size * count);
    // A followed redirect delivers two header blocks, say a 302 and then a 200; the second status
    // line drops the first block.
    if (line.starts_with("HTTP/")) lines.clear();  // keep only the final response's headers
    lines.push_back(std::move(line));
    return size * count;
  };
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, header_list);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, body_sink);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, header_sink);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &response.header_lines);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 20000L);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  if (request.decode_gzip) curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip");
  if (request.body) {
    // libcurl keeps this pointer without copying, so the body must outlive the transfer. The
    // explicit size lets the body contain zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body->size()));
  }
  curl_blob ca{const_cast<char*>(request.ca_pem.data()), request.ca_pem.size(), CURL_BLOB_COPY};
  if (!request.ca_pem.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &ca);
  response.code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  curl_easy_getinfo(curl, CURLINFO_REDIRECT_COUNT, &response.redirects);
  curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &response.new_connections);
  // libcurl does not copy the header list either, so it can be freed only once the transfer is
  // over.
  curl_slist_free_all(header_list);
  return response;
}

}  // namespace tavrin_test
