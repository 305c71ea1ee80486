// Runs the views' Qt Quick tests (tst_*.qml) with the application's QML
// modules linked in, offscreen.

// GLib names a struct member "signals": its headers come before Qt's.
#include "keychain/keyring_daemon.hpp"
#include "shell/qt_translations.hpp"

#include <QtQml/qqmlextensionplugin.h>
#include <QDir>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QtQuickTest>
#include <optional>

#include "chat_fixture.hpp"
#include "conversation_fixture.hpp"
#include "hostile_fixture.hpp"
#include "pointer_input.hpp"
#include "qml_warnings.hpp"
#include "secure_fixture.hpp"
#include "shell/closed_network.hpp"
#include "test_session.hpp"
#include "video/video_recorder.hpp"
#include "voice/audio_pipeline.hpp"

Q_IMPORT_QML_PLUGIN(Tavrin_KitPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ViewsPlugin)

// The camera the capture sheets find: none, or a generated test pattern.
class CameraFixture : public QObject {
  Q_OBJECT

 public:
  Q_INVOKABLE void noCamera() { route()->setCamera(std::nullopt); }
  Q_INVOKABLE void usePattern() {
    route()->setCamera(QStringLiteral("videotestsrc is-live=true pattern=ball"));
  }

 private:
  static tavrin_app::CameraRoute* route() { return tavrin_app::CameraRoute::ofApplication(); }
};

class ViewsSetup : public QObject {
  Q_OBJECT

 public slots:
  void applicationAvailable() {
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // Qt's own texts in German, as the application has them.
    tavrin_app::installQtTranslations(*QCoreApplication::instance());
    // The sessions the tests make keep their settings in a folder of this run.
    qputenv("XDG_CONFIG_HOME", settingsHome_.path().toUtf8());
    // Every session looks for sign-outs left over, in a keyring of this run.
    qputenv("HOME", settingsHome_.filePath("home").toUtf8());
    // A home folder that is there, as a user's is (the file dialogs open in it).
    QDir().mkpath(settingsHome_.filePath("home"));
    qputenv("XDG_DATA_HOME", settingsHome_.filePath("data").toUtf8());
    // Recordings and voice downloads go to a cache of this run.
    qputenv("XDG_CACHE_HOME", settingsHome_.filePath("cache").toUtf8());
    // Last: the keyring starts GLib's bus thread, which reads the
    // environment while a later qputenv could rewrite it.
    keyring_.emplace();
    // The microphone is a generated tone and the speakers a sink that discards.
    auto* routes = tavrin_app::AudioRoutes::ofApplication();
    routes->setSource(QStringLiteral("audiotestsrc is-live=true wave=sine volume=0.4"));
    routes->setSink(QStringLiteral("fakesink sync=true"));
    qmlRegisterType<tavrin_app::testing::TestSession>("Tavrin.Test", 1, 0, "TestSession");
    qmlRegisterSingletonInstance("Tavrin.Test", 1, 0, "ConversationFixture", &fixture_);
    qmlRegisterSingletonInstance("Tavrin.Test", 1, 0, "ChatFixture", &chatFixture_);
    qmlRegisterSingletonInstance("Tavrin.Test", 1, 0, "PointerInput", &pointerInput_);
    qmlRegisterSingletonInstance("Tavrin.Test", 1, 0, "SecureFixture", &secureFixture_);
    qmlRegisterSingletonInstance("Tavrin.Test", 1, 0, "CameraFixture", &cameraFixture_);
    qmlRegisterSingletonInstance("Tavrin.Test", 1, 0, "HostileFixture", &hostileFixture_);
    // No test finds the machine's own camera.
    cameraFixture_.noCamera();
  }
  void qmlEngineAvailable(QQmlEngine* engine) {
    tavrin_app::closeEngineNetwork(*engine);
    engine->addImportPath(QStringLiteral("qrc:/"));
    warnings_.watch(engine);
  }
  void cleanupTestCase() {
    chatFixture_.close();
    secureFixture_.close();
    hostileFixture_.close();
    keyring_.reset();
  }

 public:
  // Fails the run when the views warned; the warnings go to the output.
  int warningsAsFailure() {
    const QString text = warnings_.take();
    if (text.isEmpty()) return 0;
    qCritical().noquote() << "FAIL! QML warnings at run time:\n" + text;
    return 1;
  }

 private:
  QTemporaryDir settingsHome_;
  std::optional<tavrin_test::keyring::KeyringDaemon> keyring_;
  ConversationFixture fixture_;
  ChatFixture chatFixture_;
  PointerInput pointerInput_;
  SecureFixture secureFixture_;
  CameraFixture cameraFixture_;
  HostileFixture hostileFixture_;
  QmlWarnings warnings_;
};

int main(int argc, char** argv) {
  QTEST_SET_MAIN_SOURCE_PATH
  ViewsSetup setup;
  const int failures = quick_test_main_with_setup(argc, argv, "views", nullptr, &setup);
  return failures != 0 ? failures : setup.warningsAsFailure();
}
#include "views_test.moc"
// The fixtures' meta-objects are compiled here: a separate file would parse
// the fixtures' headers, and everything they include, a second time.
#include "moc_chat_fixture.cpp"
#include "moc_conversation_fixture.cpp"
#include "moc_hostile_fixture.cpp"
#include "moc_pointer_input.cpp"
#include "moc_secure_fixture.cpp"
