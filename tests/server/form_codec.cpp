/*
 * Turns raw query strings, form values and multipart bodies into decoded pairs and parts, working
 * on views into the caller's text until a result is built. parse_query cuts at & and = first and
 * hands the pieces to percent_decode. For uploads, multipart_boundary takes the boundary out of
 * the Content-Type value, and parse_multipart cuts the body with it; make_part then reads a part's
 * header block through part_headers and parameter. Malformed multipart input ends in nullopt,
 * while malformed percent escapes are kept as text. No state is shared between calls.
 */
#include "server/form_codec.hpp"

#include <algorithm>
#include <cctype>

namespace tavrin_test {
namespace {

// Gives -1 for a character that is not a hex digit, so percent_decode can test both digits before
// it combines them.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values other
// than EOF, which bytes above 0x7F are where char is signed.
char ascii_lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Parameters of a header value such as `form-data; name="a"; filename="b"`.
// Quoted values end at the next quote; backslash escapes are not used by the
// clients this server talks to.
std::vector<std::pair<std::string, std::string>> header_parameters(std::string_view value) {
  std::vector<std::pair<std::string, std::string>> result;
  std::size_t pos = value.find(';');
  while (pos != std::string_view::npos && pos < value.size()) {
    std::string_view rest = trim(value.substr(pos + 1));
    const std::size_t equals = rest.find('=');
    if (equals == std::string_view::npos) break;
    std::string key(trim(rest.substr(0, equals)));
    std::transform(key.begin(), key.end(), key.begin(), ascii_lower);
    std::string_view after = trim(rest.substr(equals + 1));
    std::string parsed;
    std::size_t consumed = 0;
    if (!after.empty() && after.front() == '"') {
      // The search starts at 1 to pass the opening quote. A value without a closing quote ends the
      // parse, and the parameters found before it are still returned.
      const std::size_t close = after.find('"', 1);
      if (close == std::string_view::npos) break;
      parsed = std::string(after.substr(1, close - 1));
      consumed = close + 1;
    } else {
      consumed = std::min(after.find(';'), after.size());
      parsed = std::string(trim(after.substr(0, consumed)));
    }
    result.emplace_back(std::move(key), std::move(parsed));
    // Searching from consumed keeps a semicolon inside quotes from ending the parameter: in "a;b";
    // filename="c" the closing quote is at 4, so the search starts at 5 and skips the semicolon at
    // 2.
    const std::size_t next = after.find(';', consumed);
    if (next == std::string_view::npos) break;
    // next is an offset into after, so value has to move to after together with pos.
    value = after;
    pos = next;
  }
  return result;
}

std::string_view main_value(std::string_view value) {
  return trim(value.substr(0, std::min(value.find(';'), value.size())));
}

// Names were lowercased by header_parameters and are compared exactly here, so key must be given
// in lower case. The first of several equal names wins.
std::optional<std::string> parameter(std::string_view value, std::string_view key) {
  for (auto& [name, parsed] : header_parameters(value)) {
    if (name == key) return parsed;
  }
  return std::nullopt;
}

// Headers of one part up to the empty line; nothing when a line is not a header.
std::optional<std::vector<std::pair<std::string, std::string>>> part_headers(
    std::string_view block) {
  std::vector<std::pair<std::string, std::string>> headers;
  while (!block.empty()) {
    // parse_multipart cuts the block before its final line break, so the last line has none: find
    // gives npos, end becomes the block size, and the clamp below keeps remove_prefix in range.
    const std::size_t end = std::min(block.find("\r\n"), block.size());
    const std::string_view line = block.substr(0, end);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    headers.emplace_back(std::string(line.substr(0, colon)),
                         std::string(trim(line.substr(colon + 1))));
    block.remove_prefix(std::min(end + 2, block.size()));
  }
  return headers;
}

std::optional<MultipartPart> make_part(std::string_view header_block, std::string_view content) {
  auto headers = part_headers(header_block);
  if (!headers) return std::nullopt;
  MultipartPart part;
  bool has_disposition = false;
  for (const auto& [name, value] : *headers) {
    if (iequals(name, "Content-Disposition")) {
      if (!iequals(main_value(value), "form-data")) return std::nullopt;
      // A missing name rejects the whole part, while a missing filename is kept as nullopt, which
      // marks a plain text field.
      auto field = parameter(value, "name");
      if (!field) return std::nullopt;
      part.name = std::move(*field);
      part.filename = parameter(value, "filename");
      has_disposition = true;
    } else if (iequals(name, "Content-Type")) {
      part.content_type = value;
    }
  }
  if (!has_disposition) return std::nullopt;
  // Moved only after the loop, whose name and value refer into this vector.
  part.headers = std::move(*headers);
  part.bytes = std::string(content);
  return part;
}

}  // namespace

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_lower(x) == ascii_lower(y);
         });
}

std::string percent_decode(std::string_view text, bool plus_as_space) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Both digits must lie inside the text, so "%4" at the end stays as it is. For "%2B" the
    // digits give 2 * 16 + 11 = 43, a '+', which is appended directly and so never becomes a
    // space.
    if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else if (c == '+' && plus_as_space) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

QueryPairs parse_query(std::string_view raw_query) {
  QueryPairs pairs;
  while (!raw_query.empty()) {
    const std::size_t amp = std::min(raw_query.find('&'), raw_query.size());
    const std::string_view segment = raw_query.substr(0, amp);
    // The segment is cut off before the empty check, so that continue still makes progress. The
    // clamp covers the last segment, which has no & after it.
    raw_query.remove_prefix(std::min(amp + 1, raw_query.size()));
    if (segment.empty()) continue;
    // Only the first = separates key from value, and the split comes before decoding, so an
    // encoded %3D or %26 cannot act as a separator.
    const std::size_t equals = std::min(segment.find('='), segment.size());
    std::string key = percent_decode(segment.substr(0, equals), true);
    std::string value =
        equals < segment.size() ? percent_decode(segment.substr(equals + 1), true) : std::string();
    pairs.emplace_back(std::move(key), std::move(value));
  }
  return pairs;
}

std::optional<std::string> query_value(const QueryPairs& pairs, std::string_view key) {
  for (const auto& [name, value] : pairs) {
    if (name == key) return value;
  }
  return std::nullopt;
}

std::string form_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char c : text) {
    // The unsigned value keeps the table index within 0 to 15 and suits std::isalnum: byte 0xC3
    // gives 12 and 3, hence "%C3".
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '*' || c == '-' || c == '.' || c == '_') {
      out.push_back(c);
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0f]);
    }
  }
  return out;
}

std::optional<std::string> multipart_boundary(std::string_view content_type) {
  if (!iequals(main_value(content_type), "multipart/form-data")) return std::nullopt;
  auto boundary = parameter(content_type, "boundary");
  if (!boundary || boundary->empty() || boundary->size() > 70) return std::nullopt;
  return boundary;
}

std::optional<std::vector<MultipartPart>> parse_multipart(std::string_view body,
                                                          std::string_view boundary) {
  if (boundary.empty()) return std::nullopt;
  const std::string delimiter = "--" + std::string(boundary);
  // The line break before a delimiter belongs to the delimiter, so it is not counted as part of
  // the content.
  const std::string inner_delimiter = "\r\n" + delimiter;
  // A preamble before the first delimiter is allowed by the format; skip it.
  std::size_t pos = 0;
  if (body.substr(0, delimiter.size()) != delimiter) {
    pos = body.find(inner_delimiter);
    if (pos == std::string_view::npos) return std::nullopt;
    // Steps over the line break so that pos points at the dashes, as each round of the loop
    // expects.
    pos += 2;
  }
  std::vector<MultipartPart> parts;
  for (;;) {
    pos += delimiter.size();
    // Two dashes close the body and whatever follows them is ignored. A line break opens another
    // part, and anything else, as in "--Bjunk", rejects the body.
    if (body.substr(pos, 2) == "--") return parts;
    if (body.substr(pos, 2) != "\r\n") return std::nullopt;
    pos += 2;
    const std::size_t headers_end = body.find("\r\n\r\n", pos);
    // A part with no headers at all starts directly with the empty line.
    std::string_view header_block;
    std::size_t content_start = 0;
    // This has to be tested before headers_end is used, because the blank line found there could
    // lie in the content or in a later part. The empty block is then refused by make_part, as it
    // has no Content-Disposition.
    if (body.substr(pos, 2) == "\r\n") {
      content_start = pos + 2;
    } else if (headers_end != std::string_view::npos) {
      header_block = body.substr(pos, headers_end - pos);
      content_start = headers_end + 4;
    } else {
      return std::nullopt;
    }
    const std::size_t content_end = body.find(inner_delimiter, content_start);
    if (content_end == std::string_view::npos) return std::nullopt;
    auto part = make_part(header_block, body.substr(content_start, content_end - content_start));
    if (!part) return std::nullopt;
    parts.push_back(std::move(*part));
    // Skips the line break only, which leaves pos on the delimiter that ended this part and starts
    // the next round.
    pos = content_end + 2;
  }
}

}  // namespace tavrin_test
