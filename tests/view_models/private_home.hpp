#pragma once
// Points the home and XDG folders of this test program at a folder of its
// own, before any settings file or keyring is touched.
#include <QByteArray>
#include <QTemporaryDir>

namespace tavrin_test {

inline void usePrivateHome(const QTemporaryDir& home) {
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
    qputenv(name, home.filePath(name).toUtf8());
  }
}

}  // namespace tavrin_test
