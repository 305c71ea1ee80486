#pragma once
// The settings form's state and operations: the profile (status text and
// picture), the saved servers, sign-out and the info rows. The session holds
// everything lasting; this object lives as long as one opening of the form.
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include "session/session_model.hpp"

namespace tavrin_app {

class SettingsForm : public QObject {
  Q_OBJECT
  QML_ELEMENT

  Q_PROPERTY(tavrin_app::SessionModel* session READ session WRITE setSession NOTIFY sessionChanged)
  Q_PROPERTY(QString statusText READ statusText WRITE setStatusText NOTIFY statusTextChanged)
  Q_PROPERTY(bool savingProfile READ savingProfile NOTIFY savingProfileChanged)
  Q_PROPERTY(bool canSaveStatus READ canSaveStatus NOTIFY canSaveStatusChanged)
  Q_PROPERTY(bool uploadingAvatar READ uploadingAvatar NOTIFY uploadingAvatarChanged)
  // One map per saved server: "url", "name" (its display name), "active".
  Q_PROPERTY(QVariantList serverRows READ serverRows NOTIFY serverRowsChanged)
  Q_PROPERTY(QString appVersion READ appVersion CONSTANT)
  Q_PROPERTY(QString coreVersion READ coreVersion CONSTANT)
  Q_PROPERTY(QString platform READ platform CONSTANT)
  Q_PROPERTY(QString biometricFooter READ biometricFooter NOTIFY sessionChanged)

 public:
  explicit SettingsForm(QObject* parent = nullptr);

  SessionModel* session() const { return session_; }
  void setSession(SessionModel* session);
  QString statusText() const { return statusText_; }
  void setStatusText(const QString& text);
  bool savingProfile() const { return savingProfile_; }
  bool canSaveStatus() const;
  bool uploadingAvatar() const { return uploadingAvatar_; }
  QVariantList serverRows() const;
  static QString appVersion();
  static QString coreVersion();
  static QString platform() { return QStringLiteral("Linux"); }
  QString biometricFooter() const;

  // A saved server as the list shows it: the host alone when the entry parses
  // as an address with a host, else the entry without its schemes.
  Q_INVOKABLE static QString serverDisplayName(const QString& entry);
  // The same among the saved servers `all`: where another one shows the same
  // name, what tells them apart (port and path) follows the host.
  static QString serverDisplayName(const QString& entry, const QStringList& all);

  // The form came on screen: the status field is filled from the user once.
  Q_INVOKABLE void shown();
  // A tap on a server row: another server is switched to and the form closes;
  // the active one does nothing.
  Q_INVOKABLE void chooseServer(const QString& entry);
  // "Entfernen": never offered, and never done, for the active server.
  Q_INVOKABLE void removeServer(const QString& entry);
  // "Abmelden": the form closes first, then the session signs out.
  Q_INVOKABLE void signOut();
  Q_INVOKABLE void saveStatus();
  // A picture picked from a local file: scaled off the main thread, then
  // uploaded as "avatar.jpg".
  Q_INVOKABLE void pickPicture(const QUrl& file);

 signals:
  void sessionChanged();
  void statusTextChanged();
  void savingProfileChanged();
  void canSaveStatusChanged();
  void uploadingAvatarChanged();
  void serverRowsChanged();
  // The form asks its window to close.
  void closeRequested();

 private:
  QString savedStatus() const;
  // Who signed in: the server and the user's id; empty while signed out.
  QString identity() const;
  // Another identity's status does not stay in the field after a switch.
  void followIdentity();
  void setSavingProfile(bool saving);
  void setUploadingAvatar(bool uploading);
  void uploadAvatar(QByteArray jpeg);

  QPointer<SessionModel> session_;
  QString statusText_;
  bool loadedStatus_ = false;
  // Whose status the field was filled with.
  QString statusIdentity_;
  bool savingProfile_ = false;
  bool uploadingAvatar_ = false;
};

}  // namespace tavrin_app
