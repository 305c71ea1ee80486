#pragma once
// A copy of a downloaded file where the user chose to save it: written in
// one step, and never over a file that is already there.
#include <QString>
#include <QUrl>
#include <optional>

namespace tavrin_app {

// The local path a save dialog's answer names: a file URL, or the absolute
// path without a scheme that Qt 6.4's own dialog hands back for a typed name.
std::optional<QString> chosenPath(const QUrl& chosen);

// Where the copy of `sourceName` goes for the chosen path: into a folder
// under its own name; a name typed without an extension gets the source's.
QString copyPlace(const QString& chosen, const QString& sourceName);

// The place itself when no file is there yet, else the first free one of
// "Name (2).ext", "Name (3).ext", …: saving never replaces a file the user
// has.
QString freePlace(const QString& place);

// The reason is a German sentence for the user; empty when the copy is there.
struct CopyOutcome {
  bool ok = false;
  QString reason;
};
CopyOutcome copyFileTo(const QString& from, const QString& to);

}  // namespace tavrin_app
