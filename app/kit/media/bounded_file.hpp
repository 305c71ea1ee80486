#pragma once
// A file the user picked, read with a bound: only a regular file, at most
// `limit` bytes. A FIFO or a device picked in a dialog must not hang the
// application or fill its memory.
#include <QByteArray>
#include <QString>
#include <variant>

namespace tavrin_app {

enum class PickedFileError {
  Unreadable,  // missing, no permission, or an error while reading
  NotRegular,  // a folder, FIFO, device or socket
  TooLarge,    // more than the limit
};

std::variant<QByteArray, PickedFileError> readPickedFile(const QString& path, qint64 limit);

}  // namespace tavrin_app
