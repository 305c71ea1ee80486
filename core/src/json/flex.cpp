/*
 * Turns loosely typed JSON values into integers, flags, floats, text and bytes. Each reader
 * switches on or tests the JSON type first, and strings that should hold a number go through
 * parsers that trim white space, take off one sign and must then consume the whole text. flex_i64
 * and flex_bool report an unreadable value as none; the de_flexible_ integer and flag readers wrap
 * them and pick the fallback, such as zero, false or a dropped element. The functions keep no
 * state, and field() in record.hpp accepts them as its reader argument.
 */
#include "json/flex.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "base64.hpp"
#include "utf8.hpp"

namespace tavrin_core::json {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Removes a leading "+" or "-"; true for "-".
bool take_sign(std::string_view& text) {
  if (text.empty() || (text.front() != '+' && text.front() != '-')) return false;
  const bool negative = text.front() == '-';
  text.remove_prefix(1);
  return negative;
}

// Gives none for text without digits, with any other character, or outside the int64 range. Unlike
// numeric JSON values, which flex_i64 clamps, text that is too large is refused.
std::optional<std::int64_t> parse_integer_text(std::string_view text) {
  text = utf8::trim_white_space(text);
  const bool negative = take_sign(text);
  if (text.empty()) return std::nullopt;
  std::uint64_t magnitude = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, because unsigned overflow would wrap silently. For
    // 18446744073709551616 the last digit 6 lowers the bound to 1844674407370955160, the magnitude
    // so far ends in 161, and the text is refused.
    if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  if (negative) {
    // The negative range reaches one further than the positive. The magnitude 9223372036854775808
    // has no int64 counterpart to negate, so kMin is returned directly.
    const auto limit = static_cast<std::uint64_t>(kMax) + 1;
    if (magnitude > limit) return std::nullopt;
    return magnitude == limit ? kMin : -static_cast<std::int64_t>(magnitude);
  }
  if (magnitude > static_cast<std::uint64_t>(kMax)) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

// Casting a double outside the int64 range is undefined, so the bounds are tested first. kMax
// itself has no exact double; the upper test uses 2^63 with >=, and everything below it fits.
// Fractions drop toward zero: -2.9 gives -2.
std::int64_t clamp_float(double value) {
  if (std::isnan(value)) return 0;
  const double truncated = std::trunc(value);
  if (truncated <= -9223372036854775808.0) return kMin;
  if (truncated >= 9223372036854775808.0) return kMax;
  return static_cast<std::int64_t>(truncated);
}

// Folds only the first argument, so the second must already be lower case.
bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// Decimal floating point as the server may write it: sign, digits, fraction,
// exponent, or the words inf, infinity and nan in any case.
std::optional<double> parse_float_text(std::string_view text) {
  text = utf8::trim_white_space(text);
  const bool negative = take_sign(text);
  if (text.empty()) return std::nullopt;
  if (equals_ignoring_ascii_case(text, "inf") || equals_ignoring_ascii_case(text, "infinity"))
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  if (equals_ignoring_ascii_case(text, "nan")) return std::numeric_limits<double>::quiet_NaN();
  // from_chars also takes hex floats and "nan(...)"; only plain decimals pass here.
  for (const char c : text) {
    const bool allowed =
        (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
    if (!allowed) return std::nullopt;
  }
  // from_chars accepts a leading minus itself, so without this test "--5" would read as 5.
  if (text.front() == '+' || text.front() == '-') return std::nullopt;  // second sign
  double value = 0;
  const auto [end, status] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // from_chars stops at the first character it cannot use, so "1.2.3" or "1e" would otherwise pass
  // as its leading part.
  if (end != text.data() + text.size()) return std::nullopt;
  // from_chars leaves value unchanged when out of range, so the result is set here. With an
  // exponent its sign decides: 1e999 gives infinity, 1e-999 gives zero. The end check above
  // ensures that a character follows the e.
  if (status == std::errc::result_out_of_range) {
    // Rust-like reading: overflow is infinity, underflow is zero.
    const bool big = text.find_first_of("eE") == std::string_view::npos ||
                     text[text.find_first_of("eE") + 1] != '-';
    value = big ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (status != std::errc{}) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace

std::optional<std::int64_t> flex_i64(const Json& value) {
  switch (value.type()) {
    case Json::value_t::number_unsigned: {
      const auto number = value.get<std::uint64_t>();
      return number > static_cast<std::uint64_t>(kMax) ? kMax : static_cast<std::int64_t>(number);
    }
    case Json::value_t::number_integer: return value.get<std::int64_t>();
    case Json::value_t::number_float: return clamp_float(value.get<double>());
    case Json::value_t::string: return parse_integer_text(value.get_ref<const std::string&>());
    default: return std::nullopt;
  }
}

// None is kept for null, containers and the empty string. Any other string gives a definite
// answer, so "yes" is false rather than none, and "1" is compared without trimming.
std::optional<bool> flex_bool(const Json& value) {
  switch (value.type()) {
    case Json::value_t::boolean: return value.get<bool>();
    case Json::value_t::number_unsigned: {
      const auto number = value.get<std::uint64_t>();
      if (number > static_cast<std::uint64_t>(kMax)) return false;
      return number != 0;
    }
    case Json::value_t::number_integer: return value.get<std::int64_t>() != 0;
    case Json::value_t::number_float: return false;
    case Json::value_t::string: {
      const auto& text = value.get_ref<const std::string&>();
      if (text.empty()) return std::nullopt;
      return equals_ignoring_ascii_case(text, "true") || text == "1";
    }
    default: return std::nullopt;
  }
}

std::int64_t de_flexible_i64(const Json& value) { return flex_i64(value).value_or(0); }

std::optional<std::int64_t> de_flexible_i64_opt(const Json& value) { return flex_i64(value); }

// Unreadable elements are dropped, not replaced by zero, so positions may shift: [1, "x", "3"]
// gives 1 and 3.
std::vector<std::int64_t> de_flexible_i64_vec(const Json& value) {
  std::vector<std::int64_t> numbers;
  if (!value.is_array()) return numbers;
  for (const auto& element : value)
    if (auto number = flex_i64(element)) numbers.push_back(*number);
  return numbers;
}

// None means that the value was no array; an array without a readable element still gives an empty
// list.
std::optional<std::vector<std::int64_t>> de_flexible_i64_vec_opt(const Json& value) {
  if (!value.is_array()) return std::nullopt;
  return de_flexible_i64_vec(value);
}

bool de_flexible_bool(const Json& value) { return flex_bool(value).value_or(false); }

std::optional<bool> de_flexible_bool_opt(const Json& value) { return flex_bool(value); }

// Unsigned values convert directly instead of through flex_i64, which would clamp them at kMax.
// Large integers may round to the nearest double.
std::optional<double> de_flexible_f64_opt(const Json& value) {
  switch (value.type()) {
    case Json::value_t::number_unsigned: return static_cast<double>(value.get<std::uint64_t>());
    case Json::value_t::number_integer: return static_cast<double>(value.get<std::int64_t>());
    case Json::value_t::number_float: return value.get<double>();
    case Json::value_t::string: return parse_float_text(value.get_ref<const std::string&>());
    default: return std::nullopt;
  }
}

// Moves the string out of the document, so the value must not be read for its text afterwards.
// Field::read picks this method when it holds a mutable value; other kinds fall through to the
// copying reader.
std::string StringOrDefault::take(Json& value) const {
  if (value.is_string()) return std::move(value.get_ref<std::string&>());
  return (*this)(value);
}

// Numbers become their JSON text, so 42 gives "42".
std::string StringOrDefault::operator()(const Json& value) const {
  switch (value.type()) {
    case Json::value_t::string: return value.get<std::string>();
    case Json::value_t::number_unsigned:
    case Json::value_t::number_integer:
    case Json::value_t::number_float: return value.dump();
    case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    default: return {};
  }
}

// An empty string counts as absent, not as zero bytes, and never reaches the decoder.
std::optional<std::vector<std::uint8_t>> de_optional_b64_bytes(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const auto& text = value.get_ref<const std::string&>();
  if (text.empty()) return std::nullopt;
  return base64::decode(text, base64::Form::StandardPadded);
}

}  // namespace tavrin_core::json
