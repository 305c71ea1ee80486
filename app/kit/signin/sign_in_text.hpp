#pragma once
// The small text rules of the sign-in screens: how a server address is shown,
// where a server's logo is loaded from, and which typed texts count as empty.
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QUrl>

namespace tavrin_app {

// The host of a server address; an address without one (or no address at all)
// is shown as typed, without its "https://" and "http://".
QString serverHostLabel(const QString& serverUrl);
// An absolute logo address unchanged, a relative one appended to the server's
// base URL as it is; empty when the result is no valid address.
QUrl serverLogoUrl(const QString& serverUrl, const QString& path);
// Only spaces and tabs at both ends count as empty; a line break does not.
QString trimSpaces(const QString& text);

class SignInText : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  Q_INVOKABLE QString hostLabel(const QString& serverUrl) const {
    return serverHostLabel(serverUrl);
  }
  Q_INVOKABLE QUrl logoUrl(const QString& serverUrl, const QString& path) const {
    return serverLogoUrl(serverUrl, path);
  }
  Q_INVOKABLE bool isBlank(const QString& text) const { return trimSpaces(text).isEmpty(); }
};

}  // namespace tavrin_app
