#include "media/file_copy.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tavrin_app {
namespace {

QString quoted(const QString& text) { return QStringLiteral("„") + text + QStringLiteral("“"); }

CopyOutcome fault(const QString& reason) { return {.ok = false, .reason = reason}; }

// Why the target cannot be opened for writing, as the user can act on it.
CopyOutcome unwritable(const QString& to, const QSaveFile& target) {
  const QString folder = QFileInfo(to).absolutePath();
  if (!QFileInfo(folder).isDir()) {
    return fault(QStringLiteral("Den Ordner %1 gibt es nicht.").arg(quoted(folder)));
  }
  if (target.error() == QFileDevice::PermissionsError || !QFileInfo(folder).isWritable()) {
    return fault(
        QStringLiteral("Im Ordner %1 darfst du keine Dateien anlegen.").arg(quoted(folder)));
  }
  return fault(QStringLiteral("Die Datei %1 lässt sich nicht anlegen (%2).")
                   .arg(quoted(QFileInfo(to).fileName()), target.errorString()));
}

}  // namespace

std::optional<QString> chosenPath(const QUrl& chosen) {
  if (chosen.isLocalFile()) return QDir::cleanPath(chosen.toLocalFile());
  if (chosen.scheme().isEmpty() && !chosen.isEmpty() && QDir::isAbsolutePath(chosen.path())) {
    return QDir::cleanPath(chosen.path());
  }
  return std::nullopt;
}

QString copyPlace(const QString& chosen, const QString& sourceName) {
  const QFileInfo place(chosen);
  if (place.isDir()) return QDir(chosen).filePath(sourceName);
  const QString suffix = QFileInfo(sourceName).suffix();
  if (place.suffix().isEmpty() && !suffix.isEmpty() && !chosen.endsWith(QLatin1Char('.'))) {
    return chosen + QLatin1Char('.') + suffix;
  }
  return chosen;
}

QString freePlace(const QString& place) {
  if (!QFileInfo::exists(place)) return place;
  const QFileInfo info(place);
  const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
  const QString stem = info.fileName().chopped(suffix.size());
  for (int number = 2; number < 10000; ++number) {
    const QString candidate =
        info.dir().filePath(QStringLiteral("%1 (%2)%3").arg(stem).arg(number).arg(suffix));
    if (!QFileInfo::exists(candidate)) return candidate;
  }
  return place;
}

CopyOutcome copyFileTo(const QString& from, const QString& to) {
  QFile source(from);
  if (!source.open(QIODevice::ReadOnly)) {
    return fault(QStringLiteral("Die heruntergeladene Datei ist nicht mehr da."));
  }
  QSaveFile target(to);
  if (!target.open(QIODevice::WriteOnly)) return unwritable(to, target);
  while (!source.atEnd()) {
    const QByteArray chunk = source.read(1 << 20);
    if (chunk.isEmpty() || target.write(chunk) != chunk.size()) {
      return fault(
          QStringLiteral("Beim Schreiben ging etwas schief (%1).").arg(target.errorString()));
    }
  }
  if (!target.commit()) {
    return fault(
        QStringLiteral("Beim Schreiben ging etwas schief (%1).").arg(target.errorString()));
  }
  return {.ok = true, .reason = {}};
}

}  // namespace tavrin_app
