#pragma once

// Pointer gestures the Qt Quick test functions cannot make. QtTest moves its
// clock by the double-click interval after every release, so a TapHandler
// never sees two taps as one double tap; these events carry real timestamps.

#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QObject>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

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

  // Drops `urls` as the file manager does onto the point (x, y) of `item`;
  // the action the drop target took (Qt::CopyAction, or Qt::IgnoreAction).
  Q_INVOKABLE int dropUrls(QQuickItem* item, qreal x, qreal y, const QList<QUrl>& urls) {
    if (!item || !item->window()) return Qt::IgnoreAction;
    QMimeData data;
    data.setUrls(urls);
    const QPointF scene = item->mapToScene(QPointF(x, y));
    QDragEnterEvent enter(scene.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QGuiApplication::sendEvent(item->window(), &enter);
    QDragMoveEvent move(scene.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QGuiApplication::sendEvent(item->window(), &move);
    QDropEvent drop(scene, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QGuiApplication::sendEvent(item->window(), &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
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
