#pragma once
// A JSON document read strictly, for the few formats that must refuse what the
// ordinary reader lets through: a key given twice in one object (at any depth),
// a byte-order mark before the document and anything but white space after it.
// The DOM reader keeps the later of two equal keys and skips a byte-order mark
// silently, so these formats are read through the SAX interface instead.
//
// A document read for one record type keeps only what that record's decoder
// reads (see `Shape` and record_shape.hpp): the rest is checked in the same
// pass and dropped, so memory follows what is decoded, not the document.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "result.hpp"

namespace tavrin_core::json {

// Arrays and objects nested deeper than this are refused: the readers and
// writers that walk a document recurse once per level.
inline constexpr std::size_t kStrictMaxDepth = 128;

// Which parts of a value a decoder reads.
struct Shape {
  enum class Kind {
    Whole,   // the value with everything inside it
    Scalar,  // a scalar as it is; a container arrives empty (its kind is all a decoder reports)
    Record,  // an object's listed members, an array's elements by position
  };
  Kind kind = Kind::Whole;
  // Record: the members by key (aliases too) and the array form's elements in
  // order. Elements past them are kept as null, so the array keeps its length.
  std::vector<std::pair<std::string_view, const Shape*>> members;
  std::vector<const Shape*> elements;
};

// The one document of `text`, or a short description of why it was refused.
// JSON white space may surround the document.
Result<nlohmann::json, std::string> parse_strict(std::string_view text,
                                                 std::size_t max_depth = kStrictMaxDepth);

// The same checks over the whole text, keeping only the parts `shape` names.
Result<nlohmann::json, std::string> parse_strict(std::string_view text, const Shape& shape,
                                                 std::size_t max_depth = kStrictMaxDepth);

}  // namespace tavrin_core::json
