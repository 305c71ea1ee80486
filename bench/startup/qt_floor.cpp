// The floor of the start-up measurement: the smallest Qt Quick program that
// shows a window of the application's size, with the same first-frame hook.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include "shell/first_frame_probe.hpp"

int main(int argc, char* argv[]) {
  QGuiApplication application(argc, argv);
  QQmlApplicationEngine engine;
  engine.loadData(
      "import QtQuick\nWindow { visible: true; width: 960; height: 640; title: \"floor\" }");
  if (engine.rootObjects().isEmpty()) return 1;
  tavrin_app::watchFirstFrame(qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst()));
  return QGuiApplication::exec();
}
