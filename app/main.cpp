// The application: one engine, the main window from the kit, and the settings
// window below it.
#include <QtQml/qqmlextensionplugin.h>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QUrl>

#include "shell/first_frame_probe.hpp"

Q_IMPORT_QML_PLUGIN(Tavrin_KitPlugin)

int main(int argc, char* argv[]) {
  QGuiApplication application(argc, argv);
  QGuiApplication::setOrganizationName(QStringLiteral("Tavrin"));
  QGuiApplication::setOrganizationDomain(QStringLiteral("tavrin.de"));
  QGuiApplication::setApplicationName(QStringLiteral("TAVRIN Messenger"));
  QGuiApplication::setApplicationVersion(QStringLiteral(TAVRIN_VERSION));

  QQmlApplicationEngine engine;
  QObject::connect(
      &engine, &QQmlApplicationEngine::objectCreationFailed, &application,
      [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
  engine.load(QUrl(QStringLiteral("qrc:/Tavrin/Kit/Main.qml")));
  if (engine.rootObjects().isEmpty()) return 1;
  tavrin_app::watchFirstFrame(qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst()));
  return QGuiApplication::exec();
}
