/*
 * Holds the federation state of one session (status, own identity, invites, contacts) and changes
 * it through server calls. Each operation hands a copy of the client to a task on the session's
 * pool; a second function then takes the result into the model and emits the signals. setSession
 * has to come first, since the pool and the client come from the session. Registering and
 * accepting report a failure as an error message, while the other operations fall back to defaults
 * or fetch the list again.
 */
#include "federation_model.hpp"

#include <charconv>
#include <stdexcept>
#include <utility>
#include <variant>

#include "chat/text_clipboard.hpp"
#include "session/friendly_message.hpp"
#include "session/keychain.hpp"
#include "settings/typed_text.hpp"
#include "tasks/core_task.hpp"
#include "tasks/core_text.hpp"

namespace tavrin_app {

namespace b = binding;

namespace {

QString joined(const std::vector<std::string>& words) {
  QStringList list;
  for (const auto& word : words) list << qt(word);
  return list.join(u' ');
}

// Turns any exception into an empty value, so a caller cannot tell a failed request from an empty
// answer. Value has to be named at the call, since it cannot be deduced from the arguments.
template <class Value, class Call>
Value orDefault(Call call) {
  try {
    return call();
  } catch (...) {
    return Value{};
  }
}

std::vector<b::FfiFederationInvite> inviteList(const b::FfiClient& client) {
  return orDefault<std::vector<b::FfiFederationInvite>>([&] { return client.fedInviteList(); });
}

std::vector<b::FfiFederationContact> contactList(const b::FfiClient& client) {
  return orDefault<std::vector<b::FfiFederationContact>>([&] { return client.fedContacts(); });
}

// Stores the private key and reads it back before the public key leaves the
// device; a refused registration puts back what the store held before.
std::optional<b::FfiFederationIdentity> registerWithStoredKey(const b::FfiClient& client,
                                                              const b::FfiKeyPair& keys,
                                                              const std::string& account,
                                                              const std::string& name) {
  // Read before anything is written, because the rollback below needs the old entry. The order of
  // the conditions matters: a locked store ends the attempt before set could overwrite a key
  // nobody was able to read, and the read-back runs only after set reported success.
  const keychain::Lesung before = keychain::lies(account);
  if (std::holds_alternative<keychain::Gesperrt>(before) ||
      !keychain::set(keys.privateKeyB64, account) ||
      keychain::lies(account) != keychain::Lesung(keychain::Wert{keys.privateKeyB64}))
    throw std::runtime_error(
        "Der Schlüssel konnte nicht im Schlüsselbund gespeichert werden. Die Identität wurde nicht "
        "registriert.");
  try {
    return client.fedIdentityRegister(keys.publicKeyB64url, name);
  } catch (...) {
    // An earlier key is put back; without one the new entry is deleted, so no key stays behind for
    // an identity that was not registered. The result of putting it back is ignored, and the
    // caller gets the registration's own error.
    if (const auto* old = std::get_if<keychain::Wert>(&before))
      (void)keychain::set(old->text, account);
    else
      keychain::loesche(account);
    throw;
  }
}

}  // namespace

// Carries the answers of loadAll's four requests from the task to the model in one piece.
struct FederationModel::Loaded {
  std::optional<b::FfiFederationStatus> status;
  std::optional<b::FfiFederationIdentity> identity;
  std::vector<b::FfiFederationInvite> invites;
  std::vector<b::FfiFederationContact> contacts;
};

FederationModel::FederationModel(QObject* parent) : QObject(parent) {}

void FederationModel::setSession(SessionModel* session) {
  // The first session stays for the model's lifetime: a later call or a null pointer changes
  // nothing, so client_ and server_ keep belonging together.
  if (session_ || !session) return;
  session_ = session;
  client_ = session->client();
  if (client_) server_ = client_->baseUrl();
  if (session->user()) setRegisterName(qt(session->user()->name));
  emit sessionChanged();
}

QThreadPool& FederationModel::pool() { return session_->tasks(); }

// The server's base URL is part of the entry's name, so each server has its own key. Changing this
// format would leave keys already stored under the old name unfound.
std::string FederationModel::keyAccount(const std::string& server) {
  return "federation." + server + ".identity.priv";
}

qint64 FederationModel::parseMaxUses(const QString& text) {
  const std::string digits = text.toStdString();
  const char* first = digits.data();
  const char* last = first + digits.size();
  // from_chars accepts no leading plus, so it is skipped by hand. The minus test behind it is
  // needed because "+-5" would otherwise be read as -5.
  if (first != last && *first == '+') {
    ++first;
    if (first != last && *first == '-') return 1;
  }
  qint64 value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  // The whole text has to be a number that fits, else the result is 1: "12" gives 12 and "+5"
  // gives 5, but "", "+", "12a", " 5" and an overflowing number give 1. Zero and negative numbers
  // such as "-3" are returned as they are.
  if (first == last || error != std::errc() || end != last) return 1;
  return value;
}

// Missing counts show as 0; an active invite used 2 times out of 5 gives "2/5 · aktiv".
QString FederationModel::usageLine(const b::FfiFederationInvite& invite) {
  return QStringLiteral("%1/%2 \u00B7 %3")
      .arg(invite.usedCount.value_or(0))
      .arg(invite.maxUses.value_or(0))
      .arg(invite.isActive ? QStringLiteral("aktiv") : QStringLiteral("inaktiv"));
}

QString FederationModel::contactName(const b::FfiFederationContact& contact) {
  // An empty name shows as none would: a blank row tells the user nothing.
  if (contact.peerDisplayName && !contact.peerDisplayName->empty())
    return qt(*contact.peerDisplayName);
  // This is the peer's identity id, the number setBlocked sends to the server, not the contactId
  // that identifies the row.
  return QStringLiteral("Kontakt %1").arg(contact.peerIdentityId);
}

QVariantMap FederationModel::identityMap() const {
  if (!identity_) return {};
  return {
      {"displayName", identity_->displayName ? qt(*identity_->displayName) : QStringLiteral("—")},
      {"fingerprint", joined(identity_->fingerprintWords)}};
}

QVariantList FederationModel::inviteRows() const {
  QVariantList rows;
  for (const auto& invite : invites_) {
    // The shown text falls back from the URI to the token to a dash. The "uri" entry below has no
    // such fallback and stays empty, so a token or a dash is never handed on as a URI.
    const QString text = invite.inviteUri ? qt(*invite.inviteUri)
                         : invite.token   ? qt(*invite.token)
                                          : QStringLiteral("—");
    rows.append(QVariantMap{{"id", QVariant::fromValue(invite.id)},
                            {"text", text},
                            {"uri", invite.inviteUri ? qt(*invite.inviteUri) : QString()},
                            {"usage", usageLine(invite)}});
  }
  return rows;
}

QVariantList FederationModel::contactRows() const {
  QVariantList rows;
  for (const auto& contact : contacts_)
    rows.append(QVariantMap{
        {"contactId", QVariant::fromValue(contact.contactId)},
        {"name", contactName(contact)},
        {"kind", contact.isLocal ? QStringLiteral("lokal") : QStringLiteral("föderiert")},
        {"isBlocked", contact.isBlocked}});
  return rows;
}

void FederationModel::setRegisterName(const QString& name) {
  if (registerName_ == name) return;
  registerName_ = name;
  emit registerNameChanged();
  // canRegister depends on the name, so a view bound to it has to be told as well.
  emit canRegisterChanged();
}

void FederationModel::setInviteUri(const QString& uri) {
  if (inviteUri_ == uri) return;
  inviteUri_ = uri;
  emit inviteUriChanged();
  emit canAcceptChanged();
}

bool FederationModel::canRegister() const {
  // Trimmed the same way as in registerIdentity, so a name that passes here is not turned away
  // there as empty.
  return !working_ && !trimmedBlanks(registerName_).isEmpty();
}

bool FederationModel::canAccept() const {
  return !working_ && !trimmedBlanks(inviteUri_).isEmpty();
}

void FederationModel::loadAll() {
  if (!ready()) return;
  isLoading_ = true;
  emit isLoadingChanged();
  runCoreTask(
      pool(), this,
      [client = client_] {
        // The requests run one after another, each with its own default, so one that fails leaves
        // the answers of the others intact.
        Loaded loaded;
        loaded.status =
            orDefault<std::optional<b::FfiFederationStatus>>([&] { return client->fedStatus(); });
        loaded.identity = orDefault<std::optional<b::FfiFederationIdentity>>(
            [&] { return client->fedIdentityMe(); });
        loaded.invites = inviteList(*client);
        loaded.contacts = contactList(*client);
        return loaded;
      },
      [](FederationModel& model, CoreResult<Loaded> result) {
        Loaded& loaded = result.value();  // every step has its default
        model.status_ = std::move(loaded.status);
        emit model.statusChanged();
        model.setIdentity(std::move(loaded.identity));
        model.setInvites(std::move(loaded.invites));
        model.setContacts(std::move(loaded.contacts));
        // Cleared only after all four parts are set, so whoever reacts to the end of loading finds
        // the new data in place.
        model.isLoading_ = false;
        emit model.isLoadingChanged();
      });
}

void FederationModel::registerIdentity() {
  const QString name = trimmedBlanks(registerName_);
  if (name.isEmpty() || !ready()) return;
  setWorking(true);
  setErrorMessage(std::nullopt);
  // The captures are evaluated here, before the task starts: the key pair, the account name and
  // the converted name are made on the calling thread, and the task never touches the model's
  // members.
  runCoreTask(
      pool(), this,
      [client = client_, keys = b::cryptoGenerateKeyPair(), account = keyAccount(server_),
       name = name.toStdString()] { return registerWithStoredKey(*client, keys, account, name); },
      [](FederationModel& model, CoreResult<std::optional<b::FfiFederationIdentity>> result) {
        model.setWorking(false);
        // On failure the identity shown so far stays, and only the message changes.
        if (result.ok())
          model.setIdentity(std::move(result.value()));
        else
          model.setErrorMessage(friendlyMessage(result.error()));
      });
}

void FederationModel::createInvite(qint64 maxUses) {
  if (!ready()) return;
  setWorking(true);
  runCoreTask(
      pool(), this,
      [client = client_, maxUses] {
        // A failed creation is swallowed and the list is fetched either way, so the rows follow
        // the server's answer and not an assumption. As inviteList catches its own failures too,
        // value() is read below without a check; a failed fetch leaves the list empty.
        try {
          (void)client->fedInviteCreate(maxUses, std::nullopt);
        } catch (...) {
        }
        return inviteList(*client);
      },
      [](FederationModel& model, CoreResult<std::vector<b::FfiFederationInvite>> result) {
        model.setInvites(std::move(result.value()));
        model.setWorking(false);
      });
}

// Does not set working_, so registering and accepting stay available while the invite is being
// burned.
void FederationModel::burn(qint64 inviteId) {
  if (!ready()) return;
  runCoreTask(
      pool(), this,
      [client = client_, inviteId] {
        try {
          (void)client->fedInviteBurn(inviteId);
        } catch (...) {
        }
        return inviteList(*client);
      },
      [](FederationModel& model, CoreResult<std::vector<b::FfiFederationInvite>> result) {
        model.setInvites(std::move(result.value()));
      });
}

void FederationModel::accept() {
  const QString uri = trimmedBlanks(inviteUri_);
  if (uri.isEmpty() || !ready()) return;
  setWorking(true);
  setErrorMessage(std::nullopt);
  runCoreTask(
      pool(), this,
      [client = client_, uri = uri.toStdString()] {
        (void)client->fedInviteAccept(uri);
        // contactList has its own default, so an error in the result comes from accepting the
        // invite, not from fetching the contacts.
        return contactList(*client);
      },
      [](FederationModel& model, CoreResult<std::vector<b::FfiFederationContact>> result) {
        // The entered URI is kept on failure, so it can be corrected or sent again.
        if (!result.ok()) {
          model.setWorking(false);
          model.setErrorMessage(friendlyMessage(result.error()));
          return;
        }
        model.setContacts(std::move(result.value()));
        // Emptied before working_ is cleared: the other way round, canAccept would be true for a
        // moment with the URI just accepted.
        model.setInviteUri(QString());
        model.setWorking(false);
      });
}

void FederationModel::setBlocked(qint64 contactId, bool blocked) {
  if (!ready()) return;
  // Views know the contactId, the server calls take the peer's identity id. An unknown contactId
  // ends quietly. The task gets a copy of the peer id and not the iterator, which setContacts
  // could invalidate before the task runs.
  const auto contact = std::find_if(contacts_.begin(), contacts_.end(),
                                    [&](const auto& c) { return c.contactId == contactId; });
  if (contact == contacts_.end()) return;
  runCoreTask(
      pool(), this,
      [client = client_, peer = contact->peerIdentityId, blocked] {
        try {
          (void)(blocked ? client->fedContactBlock(peer) : client->fedContactUnblock(peer));
        } catch (...) {
        }
        return contactList(*client);
      },
      [](FederationModel& model, CoreResult<std::vector<b::FfiFederationContact>> result) {
        model.setContacts(std::move(result.value()));
      });
}

void FederationModel::copyInvite(const QString& uri) { TextClipboard::putText(uri); }

void FederationModel::setWorking(bool working) {
  if (working_ == working) return;
  working_ = working;
  // Both can-properties read working_, so they are announced along with it.
  emit workingChanged();
  emit canRegisterChanged();
  emit canAcceptChanged();
}

void FederationModel::setErrorMessage(std::optional<QString> text) {
  if (errorMessage_ == text) return;
  errorMessage_ = std::move(text);
  emit errorMessageChanged();
}

// Unlike the error message, the new value is not compared with the old, so an identical answer
// notifies the views again. The same holds for setInvites and setContacts.
void FederationModel::setIdentity(std::optional<b::FfiFederationIdentity> identity) {
  identity_ = std::move(identity);
  emit identityChanged();
}

void FederationModel::setInvites(std::vector<b::FfiFederationInvite> invites) {
  invites_ = std::move(invites);
  emit invitesChanged();
}

void FederationModel::setContacts(std::vector<b::FfiFederationContact> contacts) {
  contacts_ = std::move(contacts);
  emit contactsChanged();
}

}  // namespace tavrin_app
