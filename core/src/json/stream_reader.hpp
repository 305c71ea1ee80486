#pragma once
// JSON read while its bytes arrive, in pieces of any size, for answers too
// large to hold (the secure inbox). The reader hands each value to a handler
// and keeps nothing but the text of the one string or number it is inside,
// and of a string only as much as the handler asks for: a longer one is
// reported without its text. The nesting depth is bounded. Strings are
// passed on byte for byte (escapes decoded, a lone surrogate as U+FFFD);
// whether they are UTF-8 is the handler's concern.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/limited.hpp"

namespace tavrin_core::json {

class StreamHandler {
 public:
  virtual ~StreamHandler() = default;
  // Each returns false to stop the reading.
  virtual bool begin_object() = 0;
  virtual bool end_object() = 0;
  virtual bool begin_array() = 0;
  virtual bool end_array() = 0;
  // The most bytes of the string about to begin (a key or a value) that
  // are worth keeping.
  virtual std::size_t string_limit(bool is_key) = 0;
  // `whole` is false when the text passed the limit: `text` is then empty.
  virtual bool key(std::string_view text, bool whole) = 0;
  virtual bool string(std::string_view text, bool whole) = 0;
  // A number, true, false or null, as its JSON text.
  virtual bool scalar(std::string_view text) = 0;
};

class StreamReader {
 public:
  explicit StreamReader(StreamHandler& handler, std::size_t max_depth = kServerJsonDepthLimit)
      : handler_(handler), max_depth_(max_depth) {}

  // False once the text is no JSON or the handler stopped; `error()` says
  // which (empty when the handler stopped).
  bool feed(std::string_view bytes);
  // The input has ended: true when it held exactly one whole value.
  bool finish();
  const std::string& error() const { return error_; }

 private:
  enum class Expect { Value, ValueOrClose, KeyOrClose, Key, Colon, CommaOrClose, Nothing };
  enum class Inside { Structure, String, Number, Literal };

  bool step(char c);
  bool structural(char c);
  bool string_byte(char c);
  bool escape_byte(char c);
  void append_text(std::string_view bytes);
  void append_code_point(std::uint32_t code_point);
  void flush_surrogate();
  bool end_string();
  bool end_number();
  bool begin_container(char kind);
  bool close_container(char kind);
  bool after_value();
  bool stop(std::string why);

  StreamHandler& handler_;
  std::size_t max_depth_;
  std::vector<char> open_;  // '{' or '[' per open container
  Expect expect_ = Expect::Value;
  Inside inside_ = Inside::Structure;
  bool failed_ = false;
  std::uint64_t offset_ = 0;
  std::string error_;

  // The string, number or literal under way.
  std::string text_;
  bool is_key_ = false;
  bool whole_ = true;
  std::size_t limit_ = 0;
  std::size_t length_ = 0;  // bytes of the string so far, kept or not
  int escape_ = 0;          // 0 none, 1 after "\", 2..5 the hex digits of \u
  std::uint32_t unit_ = 0;
  std::uint32_t high_surrogate_ = 0;
  std::string_view literal_;
};

}  // namespace tavrin_core::json
