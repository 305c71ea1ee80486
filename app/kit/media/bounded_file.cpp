#include "media/bounded_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <algorithm>
#include <cerrno>

#include "media/private_folder.hpp"

namespace tavrin_app {

std::variant<QByteArray, PickedFileError> readPickedFile(const QString& path, qint64 limit) {
  // Non-blocking, so that opening a FIFO without a writer returns at once.
  UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return PickedFileError::Unreadable;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return PickedFileError::Unreadable;
  if (!S_ISREG(info.st_mode)) return PickedFileError::NotRegular;
  if (info.st_size > limit) return PickedFileError::TooLarge;
  // The size may grow while we read: read one byte more than allowed.
  QByteArray bytes;
  bytes.resize(static_cast<qsizetype>(std::min<qint64>(info.st_size, limit) + 1));
  qsizetype filled = 0;
  while (filled < bytes.size()) {
    const ssize_t n =
        ::read(fd.get(), bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return PickedFileError::Unreadable;
    if (n == 0) break;
    filled += n;
    if (filled == bytes.size() && filled <= limit)
      bytes.resize(std::min<qint64>(limit + 1, filled * 2));
  }
  if (filled > limit) return PickedFileError::TooLarge;
  bytes.resize(filled);
  return bytes;
}

}  // namespace tavrin_app
