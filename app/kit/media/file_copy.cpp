#include "media/file_copy.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tavrin_app {
namespace {

constexpr int kLastNumber = 9999;

QString quoted(const QString& text) { return QStringLiteral("„") + text + QStringLiteral("“"); }

CopyOutcome fault(const QString& reason) { return {.ok = false, .reason = reason, .place = {}}; }

CopyOutcome writeFault(const QString& detail) {
  return fault(QStringLiteral("Beim Schreiben ging etwas schief (%1).").arg(detail));
}

// Why nothing can be written into the target's folder, as the user can act on it.
CopyOutcome unwritable(const QString& to, const QFile& target) {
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

enum class Placed { kDone, kTaken, kFailed };

// Moves the finished copy to `place` unless anything stands there. A file
// system without the no-replace rename gets a hard link, which refuses an
// existing name the same way.
Placed placeWithoutReplacing(const QString& written, const QString& place) {
  const QByteArray from = QFile::encodeName(written);
  const QByteArray to = QFile::encodeName(place);
  if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
    return Placed::kDone;
  }
  if (errno == EEXIST) return Placed::kTaken;
  if (errno != EINVAL && errno != ENOSYS) return Placed::kFailed;
  if (::link(from.constData(), to.constData()) != 0) {
    return errno == EEXIST ? Placed::kTaken : Placed::kFailed;
  }
  ::unlink(from.constData());
  return Placed::kDone;
}

bool copyBytes(QFile& source, QFile& target) {
  while (!source.atEnd()) {
    const QByteArray chunk = source.read(1 << 20);
    if (chunk.isEmpty() || target.write(chunk) != chunk.size()) return false;
  }
  return target.flush() && ::fsync(target.handle()) == 0;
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
  if (place.isDir() && !place.isSymLink()) return QDir(chosen).filePath(sourceName);
  const QString suffix = QFileInfo(sourceName).suffix();
  if (place.suffix().isEmpty() && !suffix.isEmpty() && !chosen.endsWith(QLatin1Char('.'))) {
    return chosen + QLatin1Char('.') + suffix;
  }
  return chosen;
}

QString numberedPlace(const QString& place, int number) {
  const QFileInfo info(place);
  const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
  const QString stem = info.fileName().chopped(suffix.size());
  return info.dir().filePath(QStringLiteral("%1 (%2)%3").arg(stem).arg(number).arg(suffix));
}

CopyOutcome copyFileTo(const QString& from, const QString& to) {
  QFile source(from);
  if (!source.open(QIODevice::ReadOnly)) {
    return fault(QStringLiteral("Die heruntergeladene Datei ist nicht mehr da."));
  }
  // Created exclusively in the chosen folder, so the last step is a rename
  // within one file system.
  QTemporaryFile target(QFileInfo(to).dir().filePath(QStringLiteral(".tavrin-XXXXXX.part")));
  if (!target.open()) return unwritable(to, target);
  if (!copyBytes(source, target)) return writeFault(target.errorString());
  target.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
  target.close();
  for (int number = 1; number <= kLastNumber; ++number) {
    const QString place = number == 1 ? to : numberedPlace(to, number);
    switch (placeWithoutReplacing(target.fileName(), place)) {
      case Placed::kDone:
        target.setAutoRemove(false);
        return {.ok = true, .reason = {}, .place = place};
      case Placed::kTaken: continue;
      case Placed::kFailed: return writeFault(QString::fromLocal8Bit(std::strerror(errno)));
    }
  }
  return fault(QStringLiteral("Im Ordner %1 ist kein Name wie %2 mehr frei.")
                   .arg(quoted(QFileInfo(to).absolutePath()), quoted(QFileInfo(to).fileName())));
}

}  // namespace tavrin_app
