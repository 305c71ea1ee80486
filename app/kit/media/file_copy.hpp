#pragma once
// A copy of a downloaded file where the user chose to save it: written
// beside its place first, then put there in one step that never replaces
// anything standing under that name (a file, a folder, a link).
#include <QString>
#include <QUrl>
#include <optional>

namespace tavrin_app {

// The local path a save dialog's answer names: a file URL, or the absolute
// path without a scheme that Qt 6.4's own dialog hands back for a typed name.
std::optional<QString> chosenPath(const QUrl& chosen);

// Where the copy of `sourceName` goes for the chosen path: into a folder
// under its own name; a name typed without an extension gets the source's.
// A link is a name like any other, never a folder to save into: the copy
// stays in the folder the user chose.
QString copyPlace(const QString& chosen, const QString& sourceName);

// "Name (number).ext" beside `place`; the first number is 2.
QString numberedPlace(const QString& place, int number);

// The reason is a German sentence for the user; `place` is where the copy
// went: `to` itself or, when something stands there already, the first free
// one of "Name (2).ext" … "Name (9999).ext".
struct CopyOutcome {
  bool ok = false;
  QString reason;
  QString place;
};
CopyOutcome copyFileTo(const QString& from, const QString& to);

}  // namespace tavrin_app
