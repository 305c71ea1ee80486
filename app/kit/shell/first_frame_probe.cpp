#include "shell/first_frame_probe.hpp"

#include <QCoreApplication>
#include <QImage>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

namespace tavrin_app {

namespace {

struct ProbeState {
  bool quitAfterFirst = false;
  bool waitForMain = false;
  // After the main screen: how long to wait before quitting; below 0 at once.
  int quitAfterMs = -1;
  QString screenshot;
  std::atomic_bool firstAnnounced{false};
  std::atomic_bool mainPending{false};
  std::atomic_bool mainAnnounced{false};
};

void announce(const char* line) {
  std::fputs(line, stdout);
  std::fflush(stdout);
}

void quitSoon() { QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit); }

void quitAfterMainScreen(int afterMs) {
  if (afterMs < 0) return quitSoon();
  QTimer::singleShot(afterMs, QCoreApplication::instance(), [] {
    announce("quitting\n");
    QCoreApplication::quit();
  });
}

// On the window's own (GUI) thread, once after the first frame.
void afterFirstFrame(QQuickWindow* window, const ProbeState& state) {
  if (!state.screenshot.isEmpty() && !window->grabWindow().save(state.screenshot, "PNG")) {
    std::fputs("screenshot not written\n", stderr);
  }
  if (state.quitAfterFirst) quitSoon();
}

bool showsMainScreen(const QQuickWindow* window) {
  const auto* root = window->findChild<QObject*>(QStringLiteral("rootView"));
  return root != nullptr && root->property("shownScreen").toString() == QStringLiteral("main");
}

}  // namespace

void watchFirstFrame(QQuickWindow* window) {
  const QByteArray mode = qgetenv("TAVRIN_FIRST_FRAME");
  const QString screenshot = qEnvironmentVariable("TAVRIN_SCREENSHOT");
  if ((mode.isEmpty() && screenshot.isEmpty()) || window == nullptr) return;
  auto state = std::make_shared<ProbeState>();
  state->waitForMain = mode == "main";
  bool delayed = false;
  const int quitAfterMs = qEnvironmentVariableIntValue("TAVRIN_QUIT_AFTER_MS", &delayed);
  if (delayed) state->quitAfterMs = std::max(quitAfterMs, 0);
  state->quitAfterFirst = mode == "quit" || mode.isEmpty();
  state->screenshot = screenshot;
  // With the threaded GL loop frames are swapped on the render thread, which
  // may swap a second frame before the GUI thread hears of the first: the swap
  // is announced where it happens, once.
  QObject::connect(
      window, &QQuickWindow::frameSwapped, window,
      [window, state] {
        if (!state->firstAnnounced.exchange(true)) {
          announce("first-frame\n");
          QMetaObject::invokeMethod(
              window, [window, state] { afterFirstFrame(window, *state); }, Qt::QueuedConnection);
        }
        if (state->mainPending.load() && !state->mainAnnounced.exchange(true)) {
          announce("main-frame\n");
          QMetaObject::invokeMethod(
              window, [after = state->quitAfterMs] { quitAfterMainScreen(after); },
              Qt::QueuedConnection);
        }
      },
      Qt::DirectConnection);
  if (!state->waitForMain) return;
  // The GUI thread animates just before each frame is synchronised: once the
  // main screen is up there, the frames that follow show it.
  QObject::connect(window, &QQuickWindow::afterAnimating, window, [window, state] {
    if (!state->mainPending.load() && showsMainScreen(window)) state->mainPending.store(true);
  });
}

}  // namespace tavrin_app
