#pragma once
// Measuring a file before upload and the German texts for one that stays too
// large.
#include <QString>
#include <optional>

namespace tavrin_app {

// The size of the item at `path` from the file system, without opening it;
// nothing when it cannot be read.
std::optional<qint64> fileSize(const QString& path);
// Whether `path` names a regular file (no folder, FIFO, device or socket).
bool isRegularFile(const QString& path);

// "25,0 MB": MB = 2^20 bytes, one decimal, always a comma.
QString mbText(qint64 bytes);
// „name“ ist … gross. Der Server nimmt höchstens … — und kleiner liess es
// sich nicht bekommen.
QString zuGrossText(const QString& name, qint64 size);
// The same for an encrypted chat, with its own limit.
QString e2eZuGrossText(const QString& name, qint64 size);

}  // namespace tavrin_app
