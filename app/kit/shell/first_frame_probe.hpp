#pragma once
// Start-up measurement hook: with TAVRIN_FIRST_FRAME set, the first frame the
// window shows is announced on stdout as "first-frame"; with the value "quit"
// the application then quits. The start-up test and the start-up benchmark
// use it; without the variable nothing is connected.
class QQuickWindow;

namespace tavrin_app {

void watchFirstFrame(QQuickWindow* window);

}  // namespace tavrin_app
