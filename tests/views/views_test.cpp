// Runs the views' Qt Quick tests (tst_*.qml) with the application's QML
// modules linked in, offscreen.
#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QtQuickTest>

#include "conversation_fixture.hpp"
#include "test_session.hpp"

Q_IMPORT_QML_PLUGIN(Tavrin_KitPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ViewsPlugin)

class ViewsSetup : public QObject {
  Q_OBJECT

 public slots:
  void applicationAvailable() {
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // The sessions the tests make keep their settings in a folder of this run.
    qputenv("XDG_CONFIG_HOME", settingsHome_.path().toUtf8());
    qmlRegisterType<tavrin_app::testing::TestSession>("Tavrin.Test", 1, 0, "TestSession");
    qmlRegisterSingletonInstance("Tavrin.Test", 1, 0, "ConversationFixture", &fixture_);
  }
  void qmlEngineAvailable(QQmlEngine* engine) { engine->addImportPath(QStringLiteral("qrc:/")); }

 private:
  QTemporaryDir settingsHome_;
  ConversationFixture fixture_;
};

QUICK_TEST_MAIN_WITH_SETUP(views, ViewsSetup)
#include "views_test.moc"
