#pragma once
// Points the home and XDG folders of this test program at a folder of its
// own, before any settings file, keyring or cache is touched. The cache is
// `cache` in that folder.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace tavrin_test {

inline void usePrivateHome(const QTemporaryDir& home) {
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
    qputenv(name, home.filePath(name).toUtf8());
  }
  qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
}

}  // namespace tavrin_test
