#pragma once
// The small text rules of the sign-in screens: how a server address is shown,
// where a server's logo is loaded from, and which typed texts count as empty.
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace tavrin_app {

// The host of a server address; an address without one (or no address at all)
// is shown as typed, without its "https://" and "http://".
QString serverHostLabel(const QString& serverUrl);
// The same among the saved servers `all` (the settings' list): where another
// one shows the same name, what tells them apart (port and path) follows
// the host.
QString serverNameAmong(const QString& serverUrl, const QStringList& all);
// The server as its sign-in form names it: as the list does, its port
// added wherever it is not the scheme's usual one, so that two servers on
// one host never look alike.
QString serverFormLabel(const QString& serverUrl, const QStringList& saved);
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
  Q_INVOKABLE QString formLabel(const QString& serverUrl, const QStringList& saved) const {
    return serverFormLabel(serverUrl, saved);
  }
  Q_INVOKABLE QUrl logoUrl(const QString& serverUrl, const QString& path) const {
    return serverLogoUrl(serverUrl, path);
  }
  Q_INVOKABLE bool isBlank(const QString& text) const { return trimSpaces(text).isEmpty(); }
};

}  // namespace tavrin_app
