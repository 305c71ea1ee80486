#pragma once
// Names of received secure attachments: the file name on disk and the name
// the user sees. Only QtCore, so that it can be fuzzed on its own.
#include <QString>

namespace tavrin_app::e2e {

// A name that is safe as the last part of a path: "/", ":" and NUL become
// "_", dots and horizontal white space go from both ends, at most 200 UTF-8
// bytes cut on a character boundary; "datei" when nothing is left. Only the
// first `kNamenseingabe` UTF-16 units of `name` are looked at.
QString sichererName(const QString& name);

// A name from a partner as the user sees it: bidirectional and other control
// characters cannot reorder or hide what follows; a name longer than
// `kGezeigteLaenge` UTF-16 units is cut there and ends in "…".
QString gezeigterName(const QString& name);

// A partner may send megabytes of name: the work on it is bounded before it
// starts. No file name a person gives is anywhere near as long.
inline constexpr qsizetype kNamenseingabe = 4096;
inline constexpr qsizetype kGezeigteLaenge = 256;

}  // namespace tavrin_app::e2e
