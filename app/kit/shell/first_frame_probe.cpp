#include "shell/first_frame_probe.hpp"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>

namespace tavrin_app {

void watchFirstFrame(QQuickWindow* window) {
  const QByteArray mode = qgetenv("TAVRIN_FIRST_FRAME");
  if (mode.isEmpty() || window == nullptr) return;
  const bool quit = mode == "quit";
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [connection, quit] {
    QObject::disconnect(*connection);
    std::fputs("first-frame\n", stdout);
    std::fflush(stdout);
    if (quit) QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
  });
}

}  // namespace tavrin_app
