#pragma once
// The voice rules for the views, so that QML carries no copy of them.
#include <QtQml/qqmlregistration.h>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

namespace tavrin_app {

class VoiceTexts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  Q_INVOKABLE QString duration(double seconds) const;
  Q_INVOKABLE QList<qreal> levels(const QByteArray& waveform) const;
};

}  // namespace tavrin_app
