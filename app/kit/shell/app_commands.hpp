#pragma once
// The two menu commands reach the main window only through these signals:
// the menu says what was asked, the main view decides what opens.
#include <QtQml/qqmlregistration.h>
#include <QObject>

namespace tavrin_app {

class AppCommands : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  // "Neuer Chat" (Ctrl+N) and "Suchen" (Ctrl+F).
  Q_INVOKABLE void postNeuerChat() { emit tavrinNeuerChat(); }
  Q_INVOKABLE void postSuche() { emit tavrinSuche(); }

 signals:
  void tavrinNeuerChat();
  void tavrinSuche();
};

}  // namespace tavrin_app
