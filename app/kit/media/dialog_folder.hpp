#pragma once
// Where the file dialogs open, never the folder the program was started
// from: an attach dialog in the folder the last one chose from (at first the
// user's pictures folder, else home); a save dialog in the download folder,
// else home.
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QUrl>

namespace tavrin_app {

QUrl attachmentStartFolder();
QUrl saveStartFolder();

// One per QML engine, so every chat pane shares what the last dialog chose.
class DialogFolder : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

  Q_PROPERTY(QUrl forAttachments READ forAttachments NOTIFY forAttachmentsChanged)

 public:
  using QObject::QObject;
  QUrl forAttachments() const;
  Q_INVOKABLE static QUrl forSaving() { return saveStartFolder(); }
  // An attach dialog chose `file`: the next one opens in its folder.
  Q_INVOKABLE void chosen(const QUrl& file);

 signals:
  void forAttachmentsChanged();

 private:
  QUrl lastFolder_;
};

}  // namespace tavrin_app
