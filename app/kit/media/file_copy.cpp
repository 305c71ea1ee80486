#include "media/file_copy.hpp"

#include <QFile>
#include <QSaveFile>

namespace tavrin_app {

bool copyFileTo(const QString& from, const QString& to) {
  QFile source(from);
  if (!source.open(QIODevice::ReadOnly)) return false;
  QSaveFile target(to);
  if (!target.open(QIODevice::WriteOnly)) return false;
  while (!source.atEnd()) {
    const QByteArray chunk = source.read(1 << 20);
    if (chunk.isEmpty() || target.write(chunk) != chunk.size()) return false;
  }
  return target.commit();
}

}  // namespace tavrin_app
