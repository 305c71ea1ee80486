#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

// The application as a user starts it: it shows its window, draws a frame and
// quits cleanly when asked to.
TEST(Startup, ShowsItsWindowAndQuitsCleanly) {
  QTemporaryDir home;
  QProcess app;
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("TAVRIN_FIRST_FRAME", "quit");
  env.insert("XDG_CONFIG_HOME", home.filePath("config"));
  env.insert("XDG_RUNTIME_DIR", home.path());
  app.setProcessEnvironment(env);
  app.start(TAVRIN_APP_BINARY, {});
  ASSERT_TRUE(app.waitForStarted(10000));
  ASSERT_TRUE(app.waitForFinished(60000)) << "the application did not quit";
  EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(app.exitCode(), 0) << app.readAllStandardError().toStdString();
  EXPECT_EQ(app.readAllStandardOutput(), "first-frame\n");
}

}  // namespace
