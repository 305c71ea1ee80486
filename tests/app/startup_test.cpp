#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace startup_test {
namespace {

QProcessEnvironment firstStartEnvironment(const QTemporaryDir& home, const char* firstFrame) {
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("TAVRIN_FIRST_FRAME", firstFrame);
  env.insert("XDG_CONFIG_HOME", home.filePath("config"));
  env.insert("XDG_RUNTIME_DIR", home.path());
  return env;
}

// The application as a user starts it: it shows its window, draws a frame and
// quits cleanly when asked to.
TEST(Startup, ShowsItsWindowAndQuitsCleanly) {
  QTemporaryDir home;
  QProcess app;
  app.setProcessEnvironment(firstStartEnvironment(home, "quit"));
  app.start(TAVRIN_APP_BINARY, {});
  ASSERT_TRUE(app.waitForStarted(10000));
  ASSERT_TRUE(app.waitForFinished(60000)) << "the application did not quit";
  EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(app.exitCode(), 0) << app.readAllStandardError().toStdString();
  EXPECT_EQ(app.readAllStandardOutput(), "first-frame\n");
}

// FFmpeg's libraries (and the hundred codec libraries behind them) load when
// a video is first prepared, never for the sign-in screen.
TEST(Startup, ShowsTheSignInScreenWithoutTheLibrariesLoadedOnDemand) {
  QTemporaryDir home;
  QProcess app;
  app.setProcessEnvironment(firstStartEnvironment(home, "1"));
  app.start(TAVRIN_APP_BINARY, {});
  ASSERT_TRUE(app.waitForStarted(10000));
  QByteArray out;
  while (!out.contains("first-frame\n")) {
    ASSERT_TRUE(app.waitForReadyRead(60000)) << "no first frame";
    out += app.readAllStandardOutput();
  }
  QFile maps(QStringLiteral("/proc/%1/maps").arg(app.processId()));
  ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
  const QByteArray mapped = maps.readAll();
  for (const char* library : {"libavformat.so", "libavcodec.so", "libswscale.so"})
    EXPECT_FALSE(mapped.contains(library)) << library << " was loaded at start";
  app.terminate();
  EXPECT_TRUE(app.waitForFinished(60000));
}

}  // namespace
}  // namespace startup_test
