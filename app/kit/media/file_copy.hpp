#pragma once
// A copy of a downloaded file where the user chose to save it: written in
// one step, so an existing file there is either replaced whole or kept.
#include <QString>

namespace tavrin_app {

bool copyFileTo(const QString& from, const QString& to);

}  // namespace tavrin_app
