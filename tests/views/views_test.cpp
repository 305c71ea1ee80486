// Runs the views' Qt Quick tests (tst_*.qml) with the application's QML
// modules linked in, offscreen.
#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Tavrin_KitPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ViewsPlugin)

class ViewsSetup : public QObject {
  Q_OBJECT

 public slots:
  void applicationAvailable() { QQuickStyle::setStyle(QStringLiteral("Basic")); }
  void qmlEngineAvailable(QQmlEngine* engine) { engine->addImportPath(QStringLiteral("qrc:/")); }
};

QUICK_TEST_MAIN_WITH_SETUP(views, ViewsSetup)
#include "views_test.moc"
