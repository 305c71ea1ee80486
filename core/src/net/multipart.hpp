#pragma once
// multipart/form-data bodies for uploads (avatars, upload chunks): one body
// of text fields followed by exactly one file part.
//
// What the sender does with a body: POST the `body` bytes unchanged (libcurl
// adds Content-Length) with the header "Content-Type: " + `content_type`, on
// the same URL form, agent, Accept-Language and Authorization rules as any
// other request; draw a new body (and so a new boundary) for every request,
// retries included.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace tavrin_core::net::api_client {

struct MultipartField {
  std::string name;
  std::string value;
  friend bool operator==(const MultipartField&, const MultipartField&) = default;
};

// The one file part. `content` must outlive the call that builds the body.
struct MultipartFile {
  std::string field_name;
  std::string file_name;
  std::string content_type;
  std::span<const std::uint8_t> content;
};

struct MultipartBody {
  std::vector<std::uint8_t> body;
  std::string content_type;  // "multipart/form-data; boundary=<boundary>"
};

// "----tavrboundary" followed by 24 lower-case hex digits of 12 bytes from the
// operating system's random source. Throws std::runtime_error when that source
// cannot be initialised (an internal failure: no request may be sent).
std::string random_boundary();

// The body for the given boundary. Values, the content type and the content go
// in as passed. Field and file names come from callers (file names from
// users), so '"', CR and LF in them are percent-encoded (%22, %0D, %0A) as
// browsers do; otherwise a name could close its quotes and add headers or
// parts. `content_type` must not contain CR or LF (make_multipart_body
// refuses such a type).
std::vector<std::uint8_t> build_multipart(std::string_view boundary,
                                          std::span<const MultipartField> fields,
                                          std::string_view file_field_name,
                                          std::string_view file_name, std::string_view content_type,
                                          std::span<const std::uint8_t> content);

// A fresh boundary, the body built with it and the matching Content-Type
// value; an error text when the file's content type holds CR or LF.
Result<MultipartBody, std::string> make_multipart_body(std::span<const MultipartField> fields,
                                                       const MultipartFile& file);

}  // namespace tavrin_core::net::api_client
