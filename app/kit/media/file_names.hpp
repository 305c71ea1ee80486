#pragma once
// Names of files: the MIME type a name declares, and what is left of a name
// from outside before it may touch the file system.
#include <QByteArray>
#include <QString>

namespace tavrin_app {

// The MIME type of a file name by its extension alone (the text after the
// last dot of the last component); "application/octet-stream" without an
// extension or for one nobody registered. Whole names such as "core" or
// "makefile" are not typed: only the extension counts.
QString mimeTypeForName(const QString& fileName);

// `name` with the extension of `file` in place of its own ("clip.mov" and
// ".../x.mp4" give "clip.mp4").
QString withExtensionOf(const QString& name, const QString& file);

// The last component of a name from outside, without control characters,
// slashes, backslashes or leading dots, at most 200 bytes; `fallback` when
// nothing is left.
QString safeFileName(const QString& name, const QString& fallback);

// Whether a received file would run code when opened: an executable MIME type
// by its name or its content (programs, scripts, desktop entries, …).
bool looksExecutable(const QString& fileName, const QByteArray& head);

}  // namespace tavrin_app
