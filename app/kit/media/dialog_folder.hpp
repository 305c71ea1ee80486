#pragma once
// Where a file dialog for attachments opens: the user's pictures folder when
// there is one, else the home folder; never the folder the program was
// started in.
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QUrl>

namespace tavrin_app {

QUrl attachmentStartFolder();

class DialogFolder : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE static QUrl forAttachments() { return attachmentStartFolder(); }
};

}  // namespace tavrin_app
