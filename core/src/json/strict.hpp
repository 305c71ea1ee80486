#pragma once
// A JSON document read strictly, for the few formats that must refuse what the
// ordinary reader lets through: a key given twice in one object (at any depth),
// a byte-order mark before the document and anything but white space after it.
// The DOM reader keeps the later of two equal keys and skips a byte-order mark
// silently, so these formats are read through the SAX interface instead.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

#include "result.hpp"

namespace tavrin_core::json {

// Arrays and objects nested deeper than this are refused: the readers and
// writers that walk a document recurse once per level.
inline constexpr std::size_t kStrictMaxDepth = 128;

// The one document of `text`, or a short description of why it was refused.
// JSON white space may surround the document.
Result<nlohmann::json, std::string> parse_strict(std::string_view text,
                                                 std::size_t max_depth = kStrictMaxDepth);

}  // namespace tavrin_core::json
