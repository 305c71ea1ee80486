// The floor of the start-up measurement: a bare Qt Quick Controls window of
// the application's kind, compiled ahead and started as the application
// starts, with the same style and the same first-frame hook.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QUrl>

#include "shell/first_frame_probe.hpp"

int main(int argc, char* argv[]) {
  QGuiApplication application(argc, argv);
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  QQmlApplicationEngine engine;
  engine.load(QUrl(QStringLiteral("qrc:/TavrinFloor/startup/FloorWindow.qml")));
  if (engine.rootObjects().isEmpty()) return 1;
  tavrin_app::watchFirstFrame(qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst()));
  return QGuiApplication::exec();
}
