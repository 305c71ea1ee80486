#pragma once
// The desktop's clipboard for the views: the menus' "Kopieren" puts a
// message's text on it as plain text, replacing whatever was there.
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace tavrin_app {

class TextClipboard : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Clipboard)
  QML_SINGLETON

 public:
  using QObject::QObject;

  // Clears the clipboard, then puts `text` on it (also when it is empty).
  Q_INVOKABLE static void putText(const QString& text);
  Q_INVOKABLE static QString text();
};

}  // namespace tavrin_app
