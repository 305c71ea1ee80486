#pragma once
// The room a window has on its own screen. QML's Screen only tells the
// available height of the whole virtual desktop, which on stacked screens
// is taller than any one of them.
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QWindow>

namespace tavrin_app {

class ScreenRoom : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  // The available height (without panels) of the screen `window` is on;
  // 0 when it is on none.
  Q_INVOKABLE static int availableHeight(QWindow* window);
};

}  // namespace tavrin_app
