#include "media/file_copy.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "media/private_folder.hpp"

namespace tavrin_app {
namespace {

constexpr int kLastNumber = 9999;

QString quoted(const QString& text) { return QStringLiteral("„") + text + QStringLiteral("“"); }

CopyOutcome fault(const QString& reason) { return {.ok = false, .reason = reason, .place = {}}; }

CopyOutcome writeFault(const QString& detail) {
  return fault(QStringLiteral("Beim Schreiben ging etwas schief (%1).").arg(detail));
}

// Why nothing can be written into the target's folder, as the user can act on it.
CopyOutcome unwritable(const QString& to, int error) {
  const QString folder = QFileInfo(to).absolutePath();
  if (!QFileInfo(folder).isDir()) {
    return fault(QStringLiteral("Den Ordner %1 gibt es nicht.").arg(quoted(folder)));
  }
  if (error == EACCES || error == EPERM || error == EROFS || !QFileInfo(folder).isWritable()) {
    return fault(
        QStringLiteral("Im Ordner %1 darfst du keine Dateien anlegen.").arg(quoted(folder)));
  }
  return fault(QStringLiteral("Die Datei %1 lässt sich nicht anlegen (%2).")
                   .arg(quoted(QFileInfo(to).fileName()),
                        QString::fromLocal8Bit(std::strerror(error))));
}

enum class Placed { kDone, kTaken, kUnsupported, kFailed };

bool notSupported(int error) {
  return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP ||
         error == EPERM || error == EXDEV || error == EMLINK;
}

// Moves the finished copy to `place` unless anything stands there. A file
// system without the no-replace rename gets a hard link, which refuses an
// existing name the same way; one without either says so.
Placed placeWithoutReplacing(const QString& written, const QString& place) {
  const QByteArray from = QFile::encodeName(written);
  const QByteArray to = QFile::encodeName(place);
  if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
    return Placed::kDone;
  }
  if (errno == EEXIST) return Placed::kTaken;
  if (errno != EINVAL && errno != ENOSYS) return Placed::kFailed;
  if (::link(from.constData(), to.constData()) != 0) {
    if (errno == EEXIST) return Placed::kTaken;
    return notSupported(errno) ? Placed::kUnsupported : Placed::kFailed;
  }
  ::unlink(from.constData());
  return Placed::kDone;
}

// A new file as the user's own programs make one: 0666 less the umask (a
// folder's default ACL applies as well), never through a link, never over
// anything that is there. -1 with errno set when it cannot be made.
int createNew(const QString& path) {
  return ::open(QFile::encodeName(path).constData(),
                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

bool copyBytes(QFile& source, QFile& target) {
  while (!source.atEnd()) {
    const QByteArray chunk = source.read(1 << 20);
    if (chunk.isEmpty() || target.write(chunk) != chunk.size()) return false;
  }
  return target.flush() && ::fsync(target.handle()) == 0;
}

// The finished copy written into a new file at `place`: the last way for a
// file system that neither renames without replacing nor links. The place
// is taken by its exclusive creation, so nothing that stands there is
// replaced.
Placed copyInto(const QString& written, const QString& place) {
  const int fd = createNew(place);
  if (fd < 0) return errno == EEXIST ? Placed::kTaken : Placed::kFailed;
  QFile target;
  QFile source(written);
  const bool copied = target.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) &&
                      source.open(QIODevice::ReadOnly) && copyBytes(source, target);
  const int error = errno;
  target.close();
  if (!copied) {
    ::unlink(QFile::encodeName(place).constData());
    errno = error;
    return Placed::kFailed;
  }
  ::unlink(QFile::encodeName(written).constData());
  return Placed::kDone;
}

// The copy beside its place, under a passing name nobody could guess.
std::optional<QString> writeBeside(const QString& to, QFile& source, QFile& target) {
  const QDir folder = QFileInfo(to).dir();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString passing =
        folder.filePath(QStringLiteral(".tavrin-%1.part").arg(randomNamePart()));
    const int fd = createNew(passing);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0 || !target.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
      if (fd >= 0) ::close(fd);
      return std::nullopt;
    }
    if (!copyBytes(source, target)) {
      const int error = errno;
      target.close();
      ::unlink(QFile::encodeName(passing).constData());
      errno = error;
      return QString();
    }
    target.close();
    return passing;
  }
  errno = EEXIST;
  return std::nullopt;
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
  // Made exclusively in the chosen folder, so the last step is a rename
  // within one file system; its mode is the one the user's umask gives.
  QFile target;
  const auto passing = writeBeside(to, source, target);
  if (!passing) return unwritable(to, errno);
  if (passing->isEmpty()) return writeFault(QString::fromLocal8Bit(std::strerror(errno)));
  bool byCopy = false;
  for (int number = 1; number <= kLastNumber; ++number) {
    const QString place = number == 1 ? to : numberedPlace(to, number);
    Placed placed = byCopy ? copyInto(*passing, place) : placeWithoutReplacing(*passing, place);
    if (placed == Placed::kUnsupported) {
      byCopy = true;
      placed = copyInto(*passing, place);
    }
    switch (placed) {
      case Placed::kDone: return {.ok = true, .reason = {}, .place = place};
      case Placed::kTaken: continue;
      case Placed::kUnsupported:
      case Placed::kFailed: {
        const QString detail = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(QFile::encodeName(*passing).constData());
        return writeFault(detail);
      }
    }
  }
  ::unlink(QFile::encodeName(*passing).constData());
  return fault(QStringLiteral("Im Ordner %1 ist kein Name wie %2 mehr frei.")
                   .arg(quoted(QFileInfo(to).absolutePath()), quoted(QFileInfo(to).fileName())));
}

}  // namespace tavrin_app
