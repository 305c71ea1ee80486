/*
 * Reads the height from the window's current screen, and takes a null window as on none.
 */
#include "shell/screen_room.hpp"

#include <QScreen>

namespace tavrin_app {

int ScreenRoom::availableHeight(QWindow* window) {
  const QScreen* screen = window != nullptr ? window->screen() : nullptr;
  return screen != nullptr ? screen->availableGeometry().height() : 0;
}

}  // namespace tavrin_app
