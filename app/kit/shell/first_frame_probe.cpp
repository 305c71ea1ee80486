#include "shell/first_frame_probe.hpp"

#include <QCoreApplication>
#include <QImage>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>

namespace tavrin_app {

void watchFirstFrame(QQuickWindow* window) {
  const QByteArray mode = qgetenv("TAVRIN_FIRST_FRAME");
  const QString screenshot = qEnvironmentVariable("TAVRIN_SCREENSHOT");
  if ((mode.isEmpty() && screenshot.isEmpty()) || window == nullptr) return;
  const bool quit = mode == "quit" || mode.isEmpty();
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [=] {
    QObject::disconnect(*connection);
    if (!screenshot.isEmpty() && !window->grabWindow().save(screenshot, "PNG")) {
      std::fputs("screenshot not written\n", stderr);
    }
    std::fputs("first-frame\n", stdout);
    std::fflush(stdout);
    if (quit) QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
  });
}

}  // namespace tavrin_app
