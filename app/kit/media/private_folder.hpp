#pragma once
// The application's own files (downloads, recordings, conversions, decrypted
// attachments) live here and nowhere else: one folder per user under the
// cache folder (0700), one subfolder per running instance, files created
// exclusively (0600) with names nobody can guess. An instance holds a lock on
// its subfolder while it runs; at start the subfolders whose lock nobody holds
// any more are removed, so a second instance never loses the first one's files
// and an external viewer can read a file while the application runs.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>
#include <variant>

namespace tavrin_app {

// An open file descriptor, closed when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release();

 private:
  int fd_ = -1;
};

// A file just created for writing, and where it lies.
struct NewFile {
  QString path;
  UniqueFd fd;
};

// Why bytes could not be written: the system's description of the error.
struct WriteFailure {
  QString description;
};

class PrivateFolder : public QObject {
  Q_OBJECT

 public:
  // `root` is the per-user folder (made 0700 when missing; refused when it is
  // no folder of this user). The instance folder is made at once.
  explicit PrivateFolder(const QString& root, QObject* parent = nullptr);
  ~PrivateFolder() override;

  // The one folder of this process: under $XDG_CACHE_HOME (or ~/.cache), kept
  // by the application object.
  static PrivateFolder* ofApplication();
  static QString defaultRoot();
  // Where the secure chat puts what it decrypted: a folder of its own in
  // this process's folder, emptied at every end of a session.
  static PrivateFolder* forSecureCopies();

  // Removes every file and folder this instance made here; the folder
  // itself stays usable.
  void clear();

  bool isUsable() const { return !instancePath_.isEmpty(); }
  QString rootPath() const { return root_; }
  QString instancePath() const { return instancePath_; }

  // A new empty folder (0700) in this instance's folder.
  std::optional<QString> newFolder();
  // A new file (0600) in `folder`, which must lie in this instance's folder,
  // under `safeName` exactly; fails when the name is taken.
  std::optional<NewFile> createFile(const QString& folder, const QString& safeName);
  // A new file (0600) with a random name ending in `suffix` (".m4a"), for
  // recordings and conversions.
  std::optional<NewFile> createTemporaryFile(const QString& suffix);
  // Writes `bytes` into a new file of its own folder; the path, or nothing.
  std::optional<QString> storeInNewFolder(const QString& safeName, const QByteArray& bytes);
  // The same, telling why it failed.
  std::variant<QString, WriteFailure> storeInNewFolderOrFail(const QString& safeName,
                                                             const QByteArray& bytes);

 private:
  void removeAbandonedInstances();
  bool makeInstanceFolder();

  QString root_;
  QString instancePath_;
  UniqueFd lock_;
};

// An unguessable name part: 32 hex digits from the system's random source.
QString randomNamePart();

// Writes all of `bytes` to `fd`; false on any error.
bool writeAll(int fd, const QByteArray& bytes);

}  // namespace tavrin_app
