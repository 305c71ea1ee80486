#pragma once
// Names of received secure attachments: the file name on disk and the name
// the user sees. Only QtCore, so that it can be fuzzed on its own.
#include <QString>

namespace tavrin_app::e2e {

// A name that is safe as the last part of a path: "/", ":" and NUL become
// "_", dots and horizontal white space go from both ends, at most 200 UTF-8
// bytes cut on a character boundary; "datei" when nothing is left.
QString sichererName(const QString& name);

// A name from a partner as the user sees it: bidirectional and other control
// characters cannot reorder or hide what follows.
QString gezeigterName(const QString& name);

}  // namespace tavrin_app::e2e
