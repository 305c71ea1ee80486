/*
 * Builds a multipart/form-data upload body in memory and pairs it with the Content-Type value that
 * names its boundary. The checked entry point refuses a content type with a line break, draws a
 * fresh random boundary and passes both on to the builder, which appends the text fields in the
 * order given, then the file part, then the closing line. The builder does not check the content
 * type itself, so a direct caller must do so first. No state is shared between calls except the
 * one-time set-up of the random source.
 */
#include "net/multipart.hpp"

#include <array>
#include <stdexcept>
#include <utility>

#include <sodium.h>

namespace tavrin_core::net::api_client {
namespace {

constexpr std::string_view boundary_prefix = "----tavrboundary";
constexpr std::size_t boundary_random_bytes = 12;
constexpr std::string_view crlf = "\r\n";

// The outcome of the first sodium_init stays in the static, so after a failure every later call
// throws too. A result of 1 means already initialised, hence the test for >= 0.
void draw_random(std::span<std::uint8_t> out) {
  // sodium_init is safe to repeat; the static only saves the repeated call.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("random source unavailable");
  randombytes_buf(out.data(), out.size());
}

class BodyWriter {
 public:
  explicit BodyWriter(std::size_t expected_size) { bytes_.reserve(expected_size); }

  BodyWriter& text(std::string_view part) {
    bytes_.insert(bytes_.end(), part.begin(), part.end());
    return *this;
  }

  BodyWriter& bytes(std::span<const std::uint8_t> part) {
    bytes_.insert(bytes_.end(), part.begin(), part.end());
    return *this;
  }

  // A name between double quotes, with the characters that could end the
  // quotes or the header line percent-encoded.
  BodyWriter& quoted_name(std::string_view name) {
    bytes_.push_back('"');
    for (char c : name) {
      switch (c) {
        case '"': text("%22"); break;
        case '\r': text("%0D"); break;
        case '\n': text("%0A"); break;
        default: bytes_.push_back(static_cast<std::uint8_t>(c));
      }
    }
    bytes_.push_back('"');
    return *this;
  }

  BodyWriter& delimiter(std::string_view boundary) { return text("--").text(boundary).text(crlf); }

  // Moves the buffer out instead of copying it, so this must be the last call on a writer.
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

std::size_t estimated_size(std::string_view boundary, std::span<const MultipartField> fields,
                           std::size_t file_header_size, std::size_t content_size) {
  // Covers a part's fixed text: a field needs 49 bytes besides its boundary, name and value. The
  // result is only a reservation; escaped names grow from one byte to three per character, and the
  // vector then reallocates.
  constexpr std::size_t per_part_overhead = 64;
  std::size_t size = file_header_size + content_size + 2 * (boundary.size() + per_part_overhead);
  for (const MultipartField& field : fields) {
    size += boundary.size() + field.name.size() + field.value.size() + per_part_overhead;
  }
  return size;
}

}  // namespace

std::string random_boundary() {
  std::array<std::uint8_t, boundary_random_bytes> random{};
  draw_random(random);
  static constexpr std::string_view hex = "0123456789abcdef";
  std::string boundary(boundary_prefix);
  for (std::uint8_t byte : random) {
    // High half first, so 0xA7 becomes "a7" and a leading zero is kept.
    boundary += hex[byte >> 4U];
    boundary += hex[byte & 0x0FU];
  }
  return boundary;
}

std::vector<std::uint8_t> build_multipart(std::string_view boundary,
                                          std::span<const MultipartField> fields,
                                          std::string_view file_field_name,
                                          std::string_view file_name, std::string_view content_type,
                                          std::span<const std::uint8_t> content) {
  BodyWriter body(estimated_size(boundary, fields,
                                 file_field_name.size() + file_name.size() + content_type.size(),
                                 content.size()));
  for (const MultipartField& field : fields) {
    body.delimiter(boundary)
        .text("Content-Disposition: form-data; name=")
        .quoted_name(field.name)
        .text(crlf)
        .text(crlf)
        .text(field.value)
        .text(crlf);
  }
  // The CRLF after the content belongs to the next delimiter, so receivers do not count it as file
  // data.
  body.delimiter(boundary)
      .text("Content-Disposition: form-data; name=")
      .quoted_name(file_field_name)
      .text("; filename=")
      .quoted_name(file_name)
      .text(crlf)
      .text("Content-Type: ")
      .text(content_type)
      .text(crlf)
      .text(crlf)
      .bytes(content)
      .text(crlf);
  // The trailing "--" marks the end of the whole body; without it a receiver would expect another
  // part.
  body.text("--").text(boundary).text("--").text(crlf);
  return body.take();
}

Result<MultipartBody, std::string> make_multipart_body(std::span<const MultipartField> fields,
                                                       const MultipartFile& file) {
  // Unlike the names, the type has no quotes that an escape could keep it in.
  if (file.content_type.find_first_of("\r\n") != std::string::npos) {
    return fail(std::string("the content type of the file part holds a line break"));
  }
  // The content is not searched for this boundary: 96 random bits make a match practically
  // impossible.
  std::string boundary = random_boundary();
  return MultipartBody{
      build_multipart(boundary, fields, file.field_name, file.file_name, file.content_type,
                      file.content),
      "multipart/form-data; boundary=" + boundary,
  };
}

}  // namespace tavrin_core::net::api_client
