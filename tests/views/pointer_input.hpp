#pragma once

// Pointer gestures the Qt Quick test functions cannot make. QtTest moves its
// clock by the double-click interval after every release, so a TapHandler
// never sees two taps as one double tap; these events carry real timestamps.

#include <QGuiApplication>
#include <QMouseEvent>
#include <QObject>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>

class PointerInput : public QObject {
  Q_OBJECT

 public:
  Q_INVOKABLE bool doubleClick(QQuickItem* item, qreal x, qreal y) {
    if (!item || !item->window()) return false;
    const QPointF scene = item->mapToScene(QPointF(x, y));
    timestamp_ += 5000;  // a pause: the gesture does not continue the last one
    for (int tap = 0; tap < 2; ++tap) {
      send(item->window(), QEvent::MouseButtonPress, scene, Qt::LeftButton);
      send(item->window(), QEvent::MouseButtonRelease, scene, Qt::NoButton);
    }
    return true;
  }

 private:
  void send(QQuickWindow* window, QEvent::Type type, QPointF scene, Qt::MouseButtons buttons) {
    QMouseEvent event(type, scene, scene, window->mapToGlobal(scene), Qt::LeftButton, buttons,
                      Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    timestamp_ += 20;
    event.setTimestamp(timestamp_);
    QGuiApplication::sendEvent(window, &event);
  }

  // Far ahead of QtTest's own clock, so no earlier click counts as a tap.
  quint64 timestamp_ = 1'000'000'000;
};
