/*
 * Reads JSON with a byte-driven state machine that can pause between any two bytes. Each fed byte
 * goes either to the string, literal or number under way or to the structural rules; `inside_`
 * makes that choice, and `expect_` with the stack of open containers says what the grammar allows
 * next. Finished values are passed to the handler at once, and `after_value` then picks the next
 * expectation. The first failure is final: later calls to `feed` and `finish` return false. A
 * caller feeds all the pieces in order and then calls `finish`, since a number at the top level
 * has no closing byte of its own.
 */
#include "json/stream_reader.hpp"

#include <utility>

namespace tavrin_core::json {
namespace {

// No real number is longer; a longer run of digits is refused, not held.
constexpr std::size_t kNumberLimit = 512;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_number_byte(char c) {
  return is_digit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool is_json_number(std::string_view t) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < t.size() && is_digit(t[i])) ++i;
    return i > from;
  };
  if (i < t.size() && t[i] == '-') ++i;
  if (i < t.size() && t[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < t.size() && t[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == t.size();
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr std::uint32_t kReplacement = 0xFFFD;

}  // namespace

// An empty `why` means the handler stopped the reading, so `error_` stays empty. The offset counts
// from zero over all pieces fed.
bool StreamReader::stop(std::string why) {
  failed_ = true;
  if (!why.empty()) error_ = std::move(why) + " at byte " + std::to_string(offset_);
  return false;
}

bool StreamReader::feed(std::string_view bytes) {
  if (failed_) return false;
  std::size_t i = 0;
  while (i < bytes.size()) {
    // The long runs of plain bytes inside a string (a ciphertext) go at once.
    if (inside_ == Inside::String && escape_ == 0) {
      std::size_t end = i;
      while (end < bytes.size()) {
        const auto u = static_cast<unsigned char>(bytes[end]);
        if (u == '"' || u == '\\' || u < 0x20) break;
        ++end;
      }
      // A run of plain bytes proves that a pending high surrogate has no partner, so its
      // replacement must be appended before the run.
      if (end > i) {
        flush_surrogate();
        append_text(bytes.substr(i, end - i));
        offset_ += end - i;
        i = end;
        continue;
      }
    }
    if (!step(bytes[i])) return false;
    // Counted only after the step succeeds, so an error names the byte that caused it.
    ++offset_;
    ++i;
  }
  return true;
}

bool StreamReader::finish() {
  if (failed_) return false;
  // Input such as "42" leaves the number open until here; ending it moves the state on to Nothing,
  // which the next check requires.
  if (inside_ == Inside::Number && !end_number()) return false;
  if (inside_ != Inside::Structure || expect_ != Expect::Nothing)
    return stop("the text ends inside a value");
  return true;
}

bool StreamReader::step(char c) {
  switch (inside_) {
    case Inside::String: return string_byte(c);
    case Inside::Literal:
      // `text_` holds the part matched so far, so its size is the index of the next letter due,
      // even when the word is split between pieces.
      if (c != literal_[text_.size()]) return stop("unknown word");
      text_ += c;
      if (text_.size() < literal_.size()) return true;
      inside_ = Inside::Structure;
      if (!handler_.scalar(text_)) return stop({});
      return after_value();
    case Inside::Number:
      if (is_number_byte(c)) {
        if (text_.size() == kNumberLimit) return stop("number too long");
        text_ += c;
        return true;
      }
      if (!end_number()) return false;
      // The byte that ends a number is not part of it: in "[1]" the bracket first completes the 1
      // and then closes the array.
      return structural(c);
    case Inside::Structure: return structural(c);
  }
  return false;
}

bool StreamReader::structural(char c) {
  if (is_space(c)) return true;
  switch (expect_) {
    case Expect::Nothing: return stop("text after the value");
    case Expect::Colon:
      if (c != ':') return stop("':' expected");
      expect_ = Expect::Value;
      return true;
    case Expect::CommaOrClose:
      if (c == ',') {
        // Key and Value, not their OrClose forms: after a comma a closing bracket is refused, so
        // "[1,]" fails.
        expect_ = open_.back() == '{' ? Expect::Key : Expect::Value;
        return true;
      }
      if (c == '}' || c == ']') return close_container(c);
      return stop("',' or the end of the container expected");
    case Expect::KeyOrClose:
      if (c == '}') return close_container(c);
      [[fallthrough]];
    case Expect::Key:
      if (c != '"') return stop("a key expected");
      is_key_ = true;
      break;
    case Expect::ValueOrClose:
      if (c == ']') return close_container(c);
      [[fallthrough]];
    case Expect::Value:
      if (c == '{' || c == '[') return begin_container(c);
      if (c == '-' || is_digit(c)) {
        inside_ = Inside::Number;
        text_.assign(1, c);
        return true;
      }
      if (c == 't' || c == 'f' || c == 'n') {
        literal_ = c == 't' ? "true" : c == 'f' ? "false" : "null";
        inside_ = Inside::Literal;
        text_.assign(1, c);
        return true;
      }
      if (c != '"') return stop("a value expected");
      is_key_ = false;
      break;
  }
  // A string begins.
  inside_ = Inside::String;
  text_.clear();
  whole_ = true;
  length_ = 0;
  escape_ = 0;
  high_surrogate_ = 0;
  limit_ = handler_.string_limit(is_key_);
  return true;
}

bool StreamReader::begin_container(char kind) {
  // Checked before the push: with a limit of 2, "[[" is accepted and a third bracket is refused.
  if (open_.size() >= max_depth_)
    return stop("nesting deeper than " + std::to_string(max_depth_) + " levels");
  open_.push_back(kind);
  expect_ = kind == '{' ? Expect::KeyOrClose : Expect::ValueOrClose;
  return (kind == '{' ? handler_.begin_object() : handler_.begin_array()) || stop({});
}

bool StreamReader::close_container(char kind) {
  const char opener = kind == '}' ? '{' : '[';
  if (open_.empty() || open_.back() != opener) return stop("unmatched end of a container");
  open_.pop_back();
  if (!(kind == '}' ? handler_.end_object() : handler_.end_array())) return stop({});
  return after_value();
}

bool StreamReader::after_value() {
  expect_ = open_.empty() ? Expect::Nothing : Expect::CommaOrClose;
  return true;
}

void StreamReader::append_text(std::string_view bytes) {
  // The length counts decoded bytes. With a limit of 4, "abcd" is kept whole and a fifth byte
  // discards all of it; the swap releases the memory, which clear() need not do.
  length_ += bytes.size();
  if (!whole_) return;
  if (length_ > limit_) {
    whole_ = false;
    std::string().swap(text_);
    return;
  }
  text_ += bytes;
}

// Callers pass no surrogates and nothing above 0x10FFFF, so four bytes suffice. U+20AC, for
// example, takes the three-byte branch and becomes E2 82 AC.
void StreamReader::append_code_point(std::uint32_t cp) {
  char out[4];
  std::size_t n = 0;
  if (cp < 0x80) {
    out[n++] = static_cast<char>(cp);
  } else if (cp < 0x800) {
    out[n++] = static_cast<char>(0xC0 | (cp >> 6));
    out[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out[n++] = static_cast<char>(0xE0 | (cp >> 12));
    out[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out[n++] = static_cast<char>(0xF0 | (cp >> 18));
    out[n++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  }
  append_text(std::string_view(out, n));
}

void StreamReader::flush_surrogate() {
  if (high_surrogate_ == 0) return;
  high_surrogate_ = 0;
  append_code_point(kReplacement);
}

bool StreamReader::string_byte(char c) {
  if (escape_ > 0) return escape_byte(c);
  if (c == '"') {
    flush_surrogate();
    return end_string();
  }
  if (static_cast<unsigned char>(c) < 0x20) return stop("control character in a string");
  if (c == '\\') {
    // A pending high surrogate is left alone here, because this escape may turn out to be its low
    // half.
    escape_ = 1;
    return true;
  }
  flush_surrogate();
  append_text(std::string_view(&c, 1));
  return true;
}

bool StreamReader::escape_byte(char c) {
  if (escape_ == 1) {
    if (c == 'u') {
      escape_ = 2;
      unit_ = 0;
      return true;
    }
    char plain = 0;
    switch (c) {
      case '"': plain = '"'; break;
      case '\\': plain = '\\'; break;
      case '/': plain = '/'; break;
      case 'b': plain = '\b'; break;
      case 'f': plain = '\f'; break;
      case 'n': plain = '\n'; break;
      case 'r': plain = '\r'; break;
      case 't': plain = '\t'; break;
      default: return stop("unknown escape");
    }
    escape_ = 0;
    flush_surrogate();
    append_text(std::string_view(&plain, 1));
    return true;
  }
  const int digit = hex_value(c);
  if (digit < 0) return stop("a hex digit expected");
  unit_ = (unit_ << 4) | static_cast<std::uint32_t>(digit);
  // The count goes from 2 to 6 over the four hex digits; the code unit is complete at 6.
  if (++escape_ <= 5) return true;
  escape_ = 0;
  const bool high = unit_ >= 0xD800 && unit_ <= 0xDBFF;
  const bool low = unit_ >= 0xDC00 && unit_ <= 0xDFFF;
  if (low && high_surrogate_ != 0) {
    // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    append_code_point(0x10000 + ((high_surrogate_ - 0xD800) << 10) + (unit_ - 0xDC00));
    high_surrogate_ = 0;
    return true;
  }
  // Whatever was pending found no partner. After two high halves in a row the first becomes U+FFFD
  // and the second waits in its place.
  flush_surrogate();
  if (high) {
    high_surrogate_ = unit_;
  } else {
    append_code_point(low ? kReplacement : unit_);
  }
  return true;
}

bool StreamReader::end_string() {
  inside_ = Inside::Structure;
  // The handler gets a view into `text_`, which is released right after the call, so it must copy
  // what it wants to keep.
  const bool kept = is_key_ ? handler_.key(text_, whole_) : handler_.string(text_, whole_);
  std::string().swap(text_);
  if (!kept) return stop({});
  if (is_key_) {
    expect_ = Expect::Colon;
    return true;
  }
  return after_value();
}

bool StreamReader::end_number() {
  inside_ = Inside::Structure;
  if (!is_json_number(text_)) return stop("malformed number");
  if (!handler_.scalar(text_)) return stop({});
  return after_value();
}

}  // namespace tavrin_core::json
