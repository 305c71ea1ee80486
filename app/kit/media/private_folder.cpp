/*
 * Keeps the files of the current run in a folder private to this user and removes what ended runs
 * left behind. The constructor secures the root, deletes abandoned "run-" folders and makes its
 * own, whose lock file stays locked through lock_; that lock is how other starts tell a living
 * instance from a dead one. Files then go in through newFolder and createFile, on which the store
 * functions build. Clashes of random names show as EEXIST in errno and lead to another draw.
 */
#include "media/private_folder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <cerrno>
#include <system_error>

namespace tavrin_app {
namespace {

constexpr auto kInstancePrefix = "run-";
constexpr auto kLockName = ".lock";
constexpr int kAttempts = 8;

// A folder of this user only, made when missing; not a link, mode 0700.
bool ensurePrivateDirectory(const QString& path) {
  // A new account may have no cache folder yet.
  const QString parent = QFileInfo(path).absolutePath();
  if (!QFileInfo::exists(parent) && !QDir().mkpath(parent)) return false;
  const QByteArray native = QFile::encodeName(path);
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  // lstat looks at the entry itself: a link left under this name fails S_ISDIR even when it points
  // to a folder, and another user's folder is refused too.
  if (::lstat(native.constData(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return false;
  // An existing folder with 0755, say, is tightened to 0700; one that cannot be is refused.
  if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0) return false;
  return true;
}

// Unlike in ensurePrivateDirectory, an existing entry is a failure here; callers read EEXIST from
// errno to draw another name.
bool makePrivateDirectory(const QString& path) {
  return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0;
}

// Whether `path` lies inside `folder` (both absolute and clean).
bool liesIn(const QString& path, const QString& folder) {
  const QString clean = QDir::cleanPath(path);
  // The slash keeps "run-abc/x" from counting as inside "run-ab", and the folder itself does not
  // count as inside either.
  return clean.startsWith(folder + QLatin1Char('/'));
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    // release empties the other object, so the descriptor has one owner and is closed once.
    fd_ = other.release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

int UniqueFd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

QString randomNamePart() {
  quint64 words[2];
  QRandomGenerator::system()->fillRange(words);
  return QString::number(words[0], 16).rightJustified(16, QLatin1Char('0')) +
         QString::number(words[1], 16).rightJustified(16, QLatin1Char('0'));
}

bool writeAll(int fd, const QByteArray& bytes) {
  qsizetype written = 0;
  // write may take only part: with 10 bytes and a first result of 4, the next call starts at
  // offset 4 with 6 left.
  while (written < bytes.size()) {
    const ssize_t n =
        ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 sets no errno; without EIO the caller would report a stale reason.
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    written += n;
  }
  return true;
}

PrivateFolder::PrivateFolder(const QString& root, QObject* parent)
    : QObject(parent), root_(QDir::cleanPath(QDir(root).absolutePath())) {
  // Tests the argument, not root_: an empty one has become the current directory there, which must
  // not be taken over.
  if (root.isEmpty() || !ensurePrivateDirectory(root_)) return;
  removeAbandonedInstances();
  makeInstanceFolder();
}

// The instance folder stays on disk; closing lock_ frees it for removal by a later start.
PrivateFolder::~PrivateFolder() = default;

QString PrivateFolder::defaultRoot() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
         QStringLiteral("/tavrin-messenger");
}

PrivateFolder* PrivateFolder::ofApplication() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return nullptr;
  if (auto* folder = app->findChild<PrivateFolder*>(QString(), Qt::FindDirectChildrenOnly)) {
    return folder;
  }
  return new PrivateFolder(defaultRoot(), app);
}

PrivateFolder* PrivateFolder::forSecureCopies() {
  PrivateFolder* application = ofApplication();
  if (!application) return nullptr;
  const QString name = QStringLiteral("secure-copies");
  if (auto* folder = application->findChild<PrivateFolder*>(name, Qt::FindDirectChildrenOnly)) {
    return folder;
  }
  // Inside the application's own instance folder: whatever removes that
  // (the next start, once this one ended) removes these copies too.
  const QString root =
      application->isUsable() ? application->instancePath() + QLatin1Char('/') + name : QString();
  // Without a usable parent the root is empty, so the constructor stops early; the object still
  // exists and is found by name next time.
  auto* folder = new PrivateFolder(root, application);
  folder->setObjectName(name);
  return folder;
}

void PrivateFolder::clear() {
  if (!isUsable()) return;
  const QDir instance(instancePath_);
  const auto entries =
      instance.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  for (const QFileInfo& entry : entries) {
    // The lock file must survive: without it another start could take this running instance for
    // abandoned after a minute.
    if (entry.fileName() == QLatin1String(kLockName)) continue;
    // A link to a folder is removed as a link; its target stays untouched.
    if (entry.isDir() && !entry.isSymLink()) {
      QDir(entry.absoluteFilePath()).removeRecursively();
    } else {
      QFile::remove(entry.absoluteFilePath());
    }
  }
}

bool PrivateFolder::makeInstanceFolder() {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const QString path =
        root_ + QLatin1Char('/') + QLatin1String(kInstancePrefix) + randomNamePart();
    if (!makePrivateDirectory(path)) {
      if (errno == EEXIST) continue;
      return false;
    }
    const QByteArray lockPath =
        QFile::encodeName(path + QLatin1Char('/') + QLatin1String(kLockName));
    // O_CLOEXEC matters: a child program that inherited the descriptor would keep the lock alive
    // after this process ended.
    UniqueFd lock(
        ::open(lockPath.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock.valid() || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
      QDir(path).removeRecursively();
      return false;
    }
    // Set last: instancePath_ stays empty unless the lock is held.
    lock_ = std::move(lock);
    instancePath_ = path;
    return true;
  }
  return false;
}

void PrivateFolder::removeAbandonedInstances() {
  const QDir root(root_);
  const auto entries = root.entryInfoList({QLatin1String(kInstancePrefix) + QLatin1Char('*')},
                                          QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
  for (const QFileInfo& entry : entries) {
    if (entry.isSymLink()) continue;
    const QByteArray lockPath =
        QFile::encodeName(entry.absoluteFilePath() + QLatin1Char('/') + QLatin1String(kLockName));
    UniqueFd lock(::open(lockPath.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (!lock.valid()) {
      // Made by an instance that stopped before it could lock it; a fresh one
      // may still be on its way to the lock.
      if (entry.lastModified().secsTo(QDateTime::currentDateTime()) > 60) {
        QDir(entry.absoluteFilePath()).removeRecursively();
      }
      continue;
    }
    // Whoever runs holds the lock; getting it means the owner is gone.
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
      // The lock is still held during the removal, so another start that finds it taken leaves the
      // folder alone.
      QDir(entry.absoluteFilePath()).removeRecursively();
    }
  }
}

std::optional<QString> PrivateFolder::newFolder() {
  if (!isUsable()) return std::nullopt;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const QString path = instancePath_ + QLatin1Char('/') + randomNamePart();
    if (makePrivateDirectory(path)) return path;
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<NewFile> PrivateFolder::createFile(const QString& folder, const QString& safeName) {
  if (!isUsable() || safeName.isEmpty() || safeName.contains(QLatin1Char('/')) ||
      safeName == QLatin1String(".") || safeName == QLatin1String("..")) {
    return std::nullopt;
  }
  const QString path = QDir::cleanPath(folder) + QLatin1Char('/') + safeName;
  // The name was checked above; this catches a folder argument that leads out, such as
  // instancePath_ + "/..", which cleanPath has resolved.
  if (!liesIn(path, instancePath_)) return std::nullopt;
  // O_EXCL makes an existing name fail with EEXIST instead of reusing or emptying that file.
  UniqueFd fd(::open(QFile::encodeName(path).constData(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return std::nullopt;
  return NewFile{path, std::move(fd)};
}

std::optional<NewFile> PrivateFolder::createTemporaryFile(const QString& suffix) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    auto file = createFile(instancePath_, randomNamePart() + suffix);
    if (file || errno != EEXIST) return file;
  }
  return std::nullopt;
}

std::optional<QString> PrivateFolder::storeInNewFolder(const QString& safeName,
                                                       const QByteArray& bytes) {
  auto stored = storeInNewFolderOrFail(safeName, bytes);
  if (auto* path = std::get_if<QString>(&stored)) return std::move(*path);
  return std::nullopt;
}

// A fresh folder for each call lets two files named "a.pdf" keep their name side by side.
std::variant<QString, WriteFailure> PrivateFolder::storeInNewFolderOrFail(const QString& safeName,
                                                                          const QByteArray& bytes) {
  // Read at once: the descriptor closing on the way out may touch errno.
  const auto failure = [] {
    return WriteFailure{QString::fromStdString(std::generic_category().message(errno))};
  };
  // No system call has failed at this point, so errno would give an unrelated reason.
  if (!isUsable()) return WriteFailure{QStringLiteral("Kein privater Ordner")};
  const auto folder = newFolder();
  if (!folder) return failure();
  auto file = createFile(*folder, safeName);
  if (!file) return failure();
  if (!writeAll(file->fd.get(), bytes)) return failure();
  return std::move(file->path);
}

}  // namespace tavrin_app
