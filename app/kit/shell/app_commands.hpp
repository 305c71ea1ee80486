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
  // The user menu's "Einstellungen …": the window that owns it opens them.
  Q_INVOKABLE void postEinstellungen() { emit tavrinEinstellungen(); }

 signals:
  void tavrinNeuerChat();
  void tavrinSuche();
  void tavrinEinstellungen();
};

}  // namespace tavrin_app
