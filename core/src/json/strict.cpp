#include "json/strict.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace tavrin_core::json {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The keys of one open object, packed into one text: a skipped object of a
// million short keys costs its key bytes, not a million tree nodes.
class KeyLog {
 public:
  void add(const std::string& key) {
    text_ += key;
    ends_.push_back(text_.size());
  }

  // The key whose repetition comes first in the document, if any.
  std::optional<std::string> repeated() const {
    std::vector<std::size_t> order(ends_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
    std::optional<std::size_t> first_repeat;
    for (std::size_t i = 1; i < order.size(); ++i) {
      if (key(order[i]) != key(order[i - 1])) continue;
      if (!first_repeat || order[i] < *first_repeat) first_repeat = order[i];
    }
    if (!first_repeat) return std::nullopt;
    return std::string(key(*first_repeat));
  }

 private:
  std::string_view key(std::size_t i) const {
    const std::size_t start = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(start, ends_[i] - start);
  }

  std::string text_;
  std::vector<std::size_t> ends_;
};

// What becomes of the next value.
struct Slot {
  enum class Use { Skip, Whole, Scalar, Record, Placeholder };
  Use use = Use::Skip;
  const Shape* shape = nullptr;  // Record only
};

Slot slot_for(const Shape* shape) {
  if (!shape) return {Slot::Use::Skip};
  switch (shape->kind) {
    case Shape::Kind::Whole: return {Slot::Use::Whole};
    case Shape::Kind::Scalar: return {Slot::Use::Scalar};
    case Shape::Kind::Record: return {Slot::Use::Record, shape};
  }
  return {Slot::Use::Whole};
}

// Builds the kept parts of the document from the reader's events and refuses
// a repeated key or too deep a nesting.
class StrictBuilder {
 public:
  StrictBuilder(const Shape& shape, std::size_t max_depth)
      : root_slot_(slot_for(&shape)), max_depth_(max_depth) {}

  bool null() { return put(Json(nullptr)); }
  bool boolean(bool value) { return put(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return put(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return put(Json(value)); }
  bool number_float(Json::number_float_t value, const Json::string_t& /*text*/) {
    return put(Json(value));
  }
  bool string(Json::string_t& value) { return put(Json(std::move(value))); }
  bool binary(Json::binary_t& /*value*/) { return refuse("binary value in a JSON text"); }

  bool start_object(std::size_t /*size*/) { return open(Json::object()); }
  bool key(Json::string_t& name) {
    Frame& frame = open_.back();
    frame.keys.add(name);
    frame.key = std::move(name);
    return true;
  }
  bool end_object() {
    if (auto repeated = open_.back().keys.repeated()) {
      // The decoders' own wording; dump() escapes the name, so control
      // characters cannot break the message.
      const std::string escaped =
          Json(*repeated).dump(-1, ' ', false, Json::error_handler_t::replace);
      return refuse("duplicate field `" + escaped.substr(1, escaped.size() - 2) + "`");
    }
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t /*size*/) { return open(Json::array()); }
  bool end_array() {
    open_.pop_back();
    return true;
  }

  bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                   const Json::exception& error) {
    return refuse(error.what());
  }

  Json take() { return std::move(root_); }
  std::string error() && { return std::move(error_); }

 private:
  struct Frame {
    Json* value = nullptr;  // null: not kept
    Slot slot;              // how the container itself is used
    KeyLog keys;
    std::string key;
    std::size_t elements = 0;
  };

  // What the next value inside the innermost open container is for.
  Slot next_slot() {
    if (open_.empty()) return root_slot_;
    Frame& frame = open_.back();
    switch (frame.slot.use) {
      case Slot::Use::Whole: return {Slot::Use::Whole};
      case Slot::Use::Record: {
        const Shape& shape = *frame.slot.shape;
        if (frame.value->is_array()) {
          const std::size_t index = frame.elements++;
          if (index < shape.elements.size()) return slot_for(shape.elements[index]);
          return {Slot::Use::Placeholder};
        }
        for (const auto& [name, member] : shape.members) {
          if (name == frame.key) return slot_for(member);
        }
        return {Slot::Use::Skip};
      }
      default: return {Slot::Use::Skip};
    }
  }

  // Stores a value where the reader stands; null when it is not kept. Open
  // containers never move: a container only grows again once its open child
  // is closed.
  Json* store(Json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Frame& frame = open_.back();
    Json& parent = *frame.value;
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    Json& member = parent[frame.key];
    member = std::move(value);
    return &member;
  }

  bool put(Json scalar) {
    const Slot slot = next_slot();
    if (slot.use == Slot::Use::Skip) return true;
    store(slot.use == Slot::Use::Placeholder ? Json(nullptr) : std::move(scalar));
    return true;
  }

  bool open(Json container) {
    if (open_.size() >= max_depth_)
      return refuse("nesting deeper than " + std::to_string(max_depth_) + " levels");
    const Slot slot = next_slot();
    Frame frame;
    switch (slot.use) {
      case Slot::Use::Skip: break;
      case Slot::Use::Placeholder: store(Json(nullptr)); break;
      case Slot::Use::Scalar: store(std::move(container)); break;  // kept empty
      case Slot::Use::Whole:
      case Slot::Use::Record:
        frame.value = store(std::move(container));
        frame.slot = slot;
        break;
    }
    open_.push_back(std::move(frame));
    return true;
  }

  bool refuse(std::string why) {
    error_ = std::move(why);
    return false;
  }

  Slot root_slot_;
  std::size_t max_depth_;
  Json root_;
  std::vector<Frame> open_;
  std::string error_;
};

}  // namespace

Result<Json, std::string> parse_strict(std::string_view text, std::size_t max_depth) {
  static const Shape whole{};
  return parse_strict(text, whole, max_depth);
}

Result<Json, std::string> parse_strict(std::string_view text, const Shape& shape,
                                       std::size_t max_depth) {
  // The reader would skip the mark without a word.
  if (text.starts_with(kBom)) return fail(std::string("byte-order mark before the JSON value"));
  // The reader takes a NUL byte for the end of the input and would accept
  // whatever follows it; JSON allows one nowhere, not even inside a string.
  if (text.find('\0') != std::string_view::npos)
    return fail(std::string("NUL byte in the JSON text"));
  StrictBuilder builder(shape, max_depth);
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
