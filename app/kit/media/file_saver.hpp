#pragma once
// "Speichern unter…" for a file the application holds (a downloaded
// attachment, a received secure file): copies it, off the main thread, to
// the place the save dialog names, and says where it went or why it could
// not. The copy completes even when the view that asked is gone.
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QUrl>

namespace tavrin_app {

class FileSaver : public QObject {
  Q_OBJECT
  QML_ELEMENT

 public:
  static const QString kFailureText;

  using QObject::QObject;

  // `chosen` is what the save dialog handed back.
  Q_INVOKABLE void save(const QUrl& file, const QUrl& chosen);

  // The name a save dialog offers for `file`.
  Q_INVOKABLE static QString nameOf(const QUrl& file);
  static QString savedText(const QString& path);

 signals:
  void saved(const QUrl& target, const QString& text);
  void failed(const QString& text);
};

}  // namespace tavrin_app
