/*
 * Runs the install step of cmake into a temporary prefix and checks what arrives there. The
 * entry's file name is derived from DesktopNotifier::kLauncherUri, so a change to the URI or to
 * the installed name alone makes the test fail; the entry is then read back as an INI file to
 * compare its keys. It needs cmake on the search path and a built tree at TAVRIN_BUILD_DIR.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include "shell/desktop_notifier.hpp"

namespace desktop_entry_test {
namespace {

// What `cmake --install` puts below a prefix: the program, the desktop entry
// that the notifications and the launcher count name, and its icon.
TEST(DesktopEntry, InstalledWithItsIconUnderTheNameTheDesktopIsTold) {
  QTemporaryDir prefix;
  ASSERT_TRUE(prefix.isValid());
  QProcess install;
  install.start(QStringLiteral("cmake"),
                {QStringLiteral("--install"), QStringLiteral(TAVRIN_BUILD_DIR),
                 QStringLiteral("--prefix"), prefix.path()});
  // Also false when cmake could not be started, so the exit code below is read only after a
  // finished run. The limit is in milliseconds: two minutes.
  ASSERT_TRUE(install.waitForFinished(120000));
  ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

  const QString name = QString::fromLatin1(tavrin_app::DesktopNotifier::kLauncherUri)
                           .remove(QStringLiteral("application://"));
  EXPECT_EQ(name, QStringLiteral("tavrin-messenger.desktop"));
  const QString entry = prefix.filePath(QStringLiteral("share/applications/") + name);
  // Stops here because QSettings reads a missing file as an empty one, and the key checks below
  // would then fail without naming the cause.
  ASSERT_TRUE(QFileInfo::exists(entry)) << entry.toStdString();
  EXPECT_TRUE(QFileInfo(prefix.filePath(QStringLiteral("bin/tavrin-messenger"))).isExecutable());
  EXPECT_TRUE(QFileInfo::exists(
      prefix.filePath(QStringLiteral("share/icons/hicolor/scalable/apps/tavrin-messenger.svg"))));

  QSettings desktop(entry, QSettings::IniFormat);
  desktop.beginGroup(QStringLiteral("Desktop Entry"));
  EXPECT_EQ(desktop.value(QStringLiteral("Type")).toString(), QStringLiteral("Application"));
  EXPECT_EQ(desktop.value(QStringLiteral("Name")).toString(), QStringLiteral("TAVRIN Messenger"));
  EXPECT_EQ(desktop.value(QStringLiteral("Exec")).toString(), QStringLiteral("tavrin-messenger"));
  EXPECT_EQ(desktop.value(QStringLiteral("Icon")).toString(), QStringLiteral("tavrin-messenger"));
}

}  // namespace
}  // namespace desktop_entry_test
