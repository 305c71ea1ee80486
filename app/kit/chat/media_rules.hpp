#pragma once
// The core's media rules for the views, so that QML never carries a second
// copy of them.
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariant>

namespace tavrin_app {

class MediaRules : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  // "image", "voice", "video" or "file". `waveform` is what the timeline
  // gives: an array of byte values, bytes, or undefined.
  Q_INVOKABLE QString attachmentKind(const QString& mimeType, const QVariant& waveform) const;
};

}  // namespace tavrin_app
