#pragma once
// The federation screen's model, one per opening of the screen: the server's
// federation status, the user's own identity, the invites the user created
// and the federation contacts, and the operations on them. Only the public
// key of a registered identity goes to the server; the private key goes into
// the secret store first, and a registration the server refuses takes it out
// again, so an identity never exists without its key.
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "session/session_model.hpp"
#include "xbind/app_proxies.hpp"
#include "xbind/app_types.hpp"

namespace tavrin_app {

class FederationModel : public QObject {
  Q_OBJECT
  QML_ELEMENT

  // Set once: the model takes the session's client and user name then.
  Q_PROPERTY(tavrin_app::SessionModel* session READ session WRITE setSession NOTIFY sessionChanged)
  Q_PROPERTY(bool hasStatus READ hasStatus NOTIFY statusChanged)
  // Status present and federation switched off: the screen shows only a note.
  Q_PROPERTY(bool unavailable READ unavailable NOTIFY statusChanged)
  Q_PROPERTY(bool hasIdentity READ hasIdentity NOTIFY identityChanged)
  // "displayName" ("—" without one) and "fingerprint" (words joined by spaces).
  Q_PROPERTY(QVariantMap identity READ identityMap NOTIFY identityChanged)
  // Per invite: "id", "text" (URI, token or "—"), "uri" (empty without one),
  // "usage" ("0/1 · aktiv").
  Q_PROPERTY(QVariantList invites READ inviteRows NOTIFY invitesChanged)
  // Per contact: "contactId", "name", "kind" ("lokal"/"föderiert"), "isBlocked".
  Q_PROPERTY(QVariantList contacts READ contactRows NOTIFY contactsChanged)
  Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
  Q_PROPERTY(bool working READ working NOTIFY workingChanged)
  Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
  Q_PROPERTY(bool hasErrorMessage READ hasErrorMessage NOTIFY errorMessageChanged)
  Q_PROPERTY(
      QString registerName READ registerName WRITE setRegisterName NOTIFY registerNameChanged)
  Q_PROPERTY(QString inviteUri READ inviteUri WRITE setInviteUri NOTIFY inviteUriChanged)
  Q_PROPERTY(bool canRegister READ canRegister NOTIFY canRegisterChanged)
  Q_PROPERTY(bool canAccept READ canAccept NOTIFY canAcceptChanged)

 public:
  explicit FederationModel(QObject* parent = nullptr);

  SessionModel* session() const { return session_; }
  void setSession(SessionModel* session);

  const std::optional<binding::FfiFederationStatus>& status() const { return status_; }
  const std::optional<binding::FfiFederationIdentity>& identity() const { return identity_; }
  const std::vector<binding::FfiFederationInvite>& invites() const { return invites_; }
  const std::vector<binding::FfiFederationContact>& contacts() const { return contacts_; }

  bool hasStatus() const { return status_.has_value(); }
  bool unavailable() const { return status_ && !status_->federationEnabled; }
  bool hasIdentity() const { return identity_.has_value(); }
  QVariantMap identityMap() const;
  QVariantList inviteRows() const;
  QVariantList contactRows() const;
  bool isLoading() const { return isLoading_; }
  bool working() const { return working_; }
  QString errorMessage() const { return errorMessage_.value_or(QString()); }
  bool hasErrorMessage() const { return errorMessage_.has_value(); }
  QString registerName() const { return registerName_; }
  void setRegisterName(const QString& name);
  QString inviteUri() const { return inviteUri_; }
  void setInviteUri(const QString& uri);
  bool canRegister() const;
  bool canAccept() const;

  // The secret-store account of a server's federation private key.
  static std::string keyAccount(const std::string& server);
  // The maximum-uses field: a signed 64-bit decimal with an optional sign,
  // nothing around it; anything else counts as 1.
  Q_INVOKABLE static qint64 parseMaxUses(const QString& text);
  static QString usageLine(const binding::FfiFederationInvite& invite);
  static QString contactName(const binding::FfiFederationContact& contact);

  Q_INVOKABLE void loadAll();
  Q_INVOKABLE void registerIdentity();
  Q_INVOKABLE void createInvite(qint64 maxUses);
  // Reads the field as parseMaxUses does.
  Q_INVOKABLE void createInviteFrom(const QString& maxUsesText) {
    createInvite(parseMaxUses(maxUsesText));
  }
  Q_INVOKABLE void burn(qint64 inviteId);
  Q_INVOKABLE void accept();
  Q_INVOKABLE void setBlocked(qint64 contactId, bool blocked);
  // Puts an invite's URI on the clipboard.
  Q_INVOKABLE static void copyInvite(const QString& uri);

 signals:
  void sessionChanged();
  void statusChanged();
  void identityChanged();
  void invitesChanged();
  void contactsChanged();
  void isLoadingChanged();
  void workingChanged();
  void errorMessageChanged();
  void registerNameChanged();
  void inviteUriChanged();
  void canRegisterChanged();
  void canAcceptChanged();

 private:
  using ClientPtr = std::shared_ptr<const binding::FfiClient>;
  struct Loaded;

  void setWorking(bool working);
  void setErrorMessage(std::optional<QString> text);
  void setIdentity(std::optional<binding::FfiFederationIdentity> identity);
  void setInvites(std::vector<binding::FfiFederationInvite> invites);
  void setContacts(std::vector<binding::FfiFederationContact> contacts);
  // A client to ask and the session whose pool runs the calls.
  bool ready() const { return client_ && session_; }
  QThreadPool& pool();

  QPointer<SessionModel> session_;
  ClientPtr client_;
  std::string server_;
  std::optional<binding::FfiFederationStatus> status_;
  std::optional<binding::FfiFederationIdentity> identity_;
  std::vector<binding::FfiFederationInvite> invites_;
  std::vector<binding::FfiFederationContact> contacts_;
  bool isLoading_ = false;
  bool working_ = false;
  std::optional<QString> errorMessage_;
  QString registerName_;
  QString inviteUri_;
};

}  // namespace tavrin_app
