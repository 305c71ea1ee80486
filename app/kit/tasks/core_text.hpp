#pragma once
// Texts from the core are UTF-8 std::strings.
#include <QString>

#include <string>

namespace tavrin_app {

inline QString qt(const std::string& text) { return QString::fromStdString(text); }

}  // namespace tavrin_app
