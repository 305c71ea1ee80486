#include "json/strict.hpp"

#include <utility>
#include <vector>

namespace tavrin_core::json {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Builds the document from the reader's events and refuses a repeated key or
// too deep a nesting as soon as it shows up.
class StrictBuilder {
 public:
  explicit StrictBuilder(std::size_t max_depth) : max_depth_(max_depth) {}

  bool null() { return put(Json(nullptr)) != nullptr; }
  bool boolean(bool value) { return put(Json(value)) != nullptr; }
  bool number_integer(Json::number_integer_t value) { return put(Json(value)) != nullptr; }
  bool number_unsigned(Json::number_unsigned_t value) { return put(Json(value)) != nullptr; }
  bool number_float(Json::number_float_t value, const Json::string_t& /*text*/) {
    return put(Json(value)) != nullptr;
  }
  bool string(Json::string_t& value) { return put(Json(std::move(value))) != nullptr; }
  bool binary(Json::binary_t& /*value*/) { return refuse("binary value in a JSON text"); }

  bool start_object(std::size_t /*size*/) { return open(Json::object()); }
  bool key(Json::string_t& name) {
    if (open_.back()->contains(name)) {
      // The decoders' own wording; dump() escapes the name, so control
      // characters cannot break the message.
      const std::string escaped = Json(name).dump(-1, ' ', false, Json::error_handler_t::replace);
      return refuse("duplicate field `" + escaped.substr(1, escaped.size() - 2) + "`");
    }
    key_ = std::move(name);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t /*size*/) { return open(Json::array()); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                   const Json::exception& error) {
    return refuse(error.what());
  }

  Json take() { return std::move(root_); }
  std::string error() && { return std::move(error_); }

 private:
  // Stores a value where the reader stands. Open containers never move: a
  // container only grows again once its open child is closed.
  Json* put(Json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    Json& slot = parent[key_];
    slot = std::move(value);
    return &slot;
  }

  bool open(Json container) {
    if (open_.size() >= max_depth_)
      return refuse("nesting deeper than " + std::to_string(max_depth_) + " levels");
    open_.push_back(put(std::move(container)));
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  bool refuse(std::string why) {
    error_ = std::move(why);
    return false;
  }

  std::size_t max_depth_;
  Json root_;
  std::vector<Json*> open_;
  std::string key_;
  std::string error_;
};

}  // namespace

Result<Json, std::string> parse_strict(std::string_view text, std::size_t max_depth) {
  // The reader would skip the mark without a word.
  if (text.starts_with(kBom)) return fail(std::string("byte-order mark before the JSON value"));
  // The reader takes a NUL byte for the end of the input and would accept
  // whatever follows it; JSON allows one nowhere, not even inside a string.
  if (text.find('\0') != std::string_view::npos)
    return fail(std::string("NUL byte in the JSON text"));
  StrictBuilder builder(max_depth);
  // strict: after the document only white space may follow.
  const bool complete = Json::sax_parse(text.begin(), text.end(), &builder,
                                        Json::input_format_t::json, /*strict=*/true);
  if (!complete) {
    std::string why = std::move(builder).error();
    return fail(why.empty() ? std::string("unreadable JSON") : std::move(why));
  }
  return builder.take();
}

}  // namespace tavrin_core::json
