/*
 * Parses JSON text into a value while enforcing limits during the parse. sax_parse sends each
 * event to LimitedBuilder, which checks its counters first and only then passes the event to the
 * library's DOM builder; a false return stops the parser. The reason is kept in error_, and
 * parse_limited hands it back as the failure. The counters are never reset, so each parse needs
 * its own builder.
 */
#include "json/limited.hpp"

#include <utility>

namespace tavrin_core::json {
namespace {

using Json = nlohmann::json;

// The library's own DOM builder behind a gate that counts levels and values.
class LimitedBuilder {
 public:
  // dom_ writes into result by reference, so result must outlive the builder.
  LimitedBuilder(Json& result, JsonLimits limits)
      : dom_(result, /*allow_exceptions_=*/false), limits_(limits) {}

  bool null() { return count() && dom_.null(); }
  bool boolean(bool value) { return count() && dom_.boolean(value); }
  bool number_integer(Json::number_integer_t value) {
    return count() && dom_.number_integer(value);
  }
  bool number_unsigned(Json::number_unsigned_t value) {
    return count() && dom_.number_unsigned(value);
  }
  bool number_float(Json::number_float_t value, const Json::string_t& text) {
    return count() && dom_.number_float(value, text);
  }
  bool string(Json::string_t& value) { return count() && dom_.string(value); }
  bool binary(Json::binary_t& value) { return count() && dom_.binary(value); }
  // Keys are not counted; a member counts once, through its value.
  bool key(Json::string_t& value) { return dom_.key(value); }
  // The order matters: a container over either limit is refused before dom_ allocates anything for
  // it.
  bool start_object(std::size_t size) { return count() && enter() && dom_.start_object(size); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t size) { return count() && enter() && dom_.start_array(size); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  template <class Exception>
  bool parse_error(std::size_t /*position*/, const std::string& /*token*/, const Exception& error) {
    // Not only syntax: a number beyond double's range is out_of_range.
    error_ = error.what();
    return false;
  }

  std::string error() && { return std::move(error_); }

 private:
  bool count() {
    // The limit itself is allowed: with max_values 3 the fourth value is refused.
    if (++values_ <= limits_.max_values) return true;
    error_ = "more than " + std::to_string(limits_.max_values) + " values";
    return false;
  }
  bool enter() {
    // Counts open containers only, so a lone number has depth 0; end_object and end_array lower
    // the count again, and siblings do not add up.
    if (++depth_ <= limits_.max_depth) return true;
    error_ = "nesting deeper than " + std::to_string(limits_.max_depth) + " levels";
    return false;
  }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  JsonLimits limits_;
  std::size_t depth_ = 0;
  std::size_t values_ = 0;
  std::string error_;
};

}  // namespace

Result<Json, std::string> parse_limited(std::string_view text, JsonLimits limits) {
  Json value;
  LimitedBuilder builder(value, limits);
  // sax_parse is strict by default, so text after the first value is also an error.
  if (!Json::sax_parse(text, &builder)) {
    std::string why = std::move(builder).error();
    // Covers a stop that left no message, so a failure always carries some text.
    return fail(why.empty() ? std::string("unreadable JSON") : std::move(why));
  }
  return value;
}

}  // namespace tavrin_core::json
