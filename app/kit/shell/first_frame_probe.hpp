#pragma once
// Start-up measurement hook: with TAVRIN_FIRST_FRAME set, the first frame the
// window shows is announced on stdout as "first-frame"; with the value "quit"
// the application then quits. With the value "main" it also announces
// "main-frame" for the first frame that shows the main screen of the root view
// (a restored session) and quits after that; with TAVRIN_QUIT_AFTER_MS it
// waits that long first (the session goes live, the list loads) and announces
// "quitting" as it asks to quit. With TAVRIN_SCREENSHOT naming a
// PNG file, the first frame is also saved there. The start-up test, the
// start-up benchmark and the screenshot script use it; without the variables
// nothing is connected.
class QQuickWindow;

namespace tavrin_app {

void watchFirstFrame(QQuickWindow* window);

}  // namespace tavrin_app
