#pragma once
// Server brand colours arrive as hex texts ("#1a2B3c", "abc", "80FF0000").
#include <QColor>
#include <QString>
#include <optional>

namespace tavrin_app {

// An sRGB colour from 3 (RGB), 6 (RRGGBB) or 8 (RRGGBBAA) hex digits with an
// optional leading "#", white space around ignored; none for anything else.
std::optional<QColor> colorFromHex(const std::optional<QString>& text);

}  // namespace tavrin_app
