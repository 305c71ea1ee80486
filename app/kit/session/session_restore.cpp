// Restoring the saved session, signing out, and switching between saved
// servers. A token lives in the secret store under "token." plus the server's
// base URL; the server-side sign-out is always left to the revocation queue.
#include <algorithm>
#include <exception>
#include <optional>
#include <utility>
#include <variant>

#include "binding/core_library.hpp"
#include "media/private_folder.hpp"
#include "secure/e2e_krypto_stand.hpp"
#include "session/friendly_message.hpp"
#include "session/revocation_queue.hpp"
#include "session/session_model.hpp"
#include "tasks/core_task.hpp"

namespace tavrin_app {

namespace {

std::optional<std::string> gespeichertesToken(const keychain::Lesung& lesung) {
  const auto* wert = std::get_if<keychain::Wert>(&lesung);
  if (!wert || wert->text.empty()) return std::nullopt;
  return wert->text;
}

// Why the sign-in screen comes after a restore the server refused (the
// catalogue's German text of "Token invalid or expired."): without it the
// screen appears without a word, after a server reset as after a revocation.
const QString kSitzungAbgelaufen =
    QStringLiteral("Die Sitzung ist abgelaufen. Bitte neu anmelden.");

// A revocation attempt whose outcome nobody waits for.
void ohneAntwort(SessionModel&, CoreResult<std::monostate>) {}

}  // namespace

// What the secret store gave for a server: the read, and a client carrying
// the token when there was one.
struct SessionModel::GespeicherteSitzung {
  keychain::Lesung lesung;
  std::shared_ptr<const binding::FfiClient> client;
};

// The saved token checked at its server: the user it belongs to, or why the
// check failed; and the server's branding, also when the server refused the
// token, so that its sign-in form (not the choice of a server) follows.
struct SessionModel::Wiederhergestellt {
  std::optional<binding::FfiUser> user;
  std::exception_ptr fehler;
  std::optional<binding::FfiServerInfo> serverInfo;
};

SessionModel::Wiederhergestellt SessionModel::pruefeToken(const binding::FfiClient& client,
                                                          bool markeDazu) {
  Wiederhergestellt geprueft;
  try {
    geprueft.user = client.me();
    if (!markeDazu) return geprueft;
  } catch (...) {
    geprueft.fehler = std::current_exception();
    // A server out of reach would only make the user wait a second time.
    if (!istAnmeldungAbgelehnt(geprueft.fehler)) return geprueft;
  }
  // Branding is a nicety: without it the previous one stays.
  try {
    geprueft.serverInfo = client.discover();
  } catch (...) {
  }
  return geprueft;
}

SessionModel::GespeicherteSitzung SessionModel::liesSitzung(const QString& server,
                                                            CallStops& stops) {
  auto lesung = keychain::lies(SessionModel::tokenKonto(server));
  std::shared_ptr<const binding::FfiClient> client;
  if (const auto token = gespeichertesToken(lesung)) {
    client = stops.track(std::make_shared<const binding::FfiClient>(server.toStdString()));
    client->setToken(*token);
  }
  return {std::move(lesung), std::move(client)};
}

std::string SessionModel::tokenKonto(const QString& server) {
  return "token." + server.toStdString();
}

void SessionModel::restoreSession() {
  if (user_ || stelltWiederHer_) return;
  // The stored value, not serverURL_: a switch or sign-out may have changed it.
  const QString server = settings_.value(kServerKey).toString();
  if (server.isEmpty()) return;
  setStelltWiederHer(true);
  if (wartetAufErstesBild_) {
    setStelltBeimStartWiederHer(true);
    return;
  }
  restoreStarten(server);
}

void SessionModel::erstesBildGezeigt() {
  if (!wartetAufErstesBild_) return;
  wartetAufErstesBild_ = false;
  // The catch-up asks the same secret store: it follows the restore.
  if (stelltBeimStartWiederHer_) return restoreStarten(settings_.value(kServerKey).toString());
  widerrufeNachholen();
}

void SessionModel::restoreStarten(const QString& server) {
  // The core loads beside the secret store's read instead of after it.
  tasks_.start([] { binding::loadCore(); });
  runCoreTask(
      tasks_, this, [server, stops = callStops_] { return liesSitzung(server, *stops); },
      [server](SessionModel& session, CoreResult<GespeicherteSitzung> result) {
        if (!result.ok()) {
          session.restoreFehlgeschlagen(result.error());
        } else {
          session.restoreGelesen(server, std::move(result.value()));
        }
        session.startWiederherstellungVorbei();
      });
}

// Once the start's restore has come to its end, and only after the screen it
// ends on is chosen: the placeholder never gives way to a sign-in view in
// between. The revocation catch-up follows.
void SessionModel::startWiederherstellungVorbei() {
  if (stelltWiederHer_ || !stelltBeimStartWiederHer_) return;
  setStelltBeimStartWiederHer(false);
  widerrufeNachholen();
}

void SessionModel::restoreGelesen(const QString& server, GespeicherteSitzung gelesen) {
  if (!gelesen.client) {
    setStelltWiederHer(false);
    return keineSitzung(gelesen.lesung);
  }
  setHatGespeicherteSitzung(true);
  setSignedIn(user_, gelesen.client);
  setServerURL(server);
  runCoreTask(
      tasks_, this, [client = gelesen.client] { return pruefeToken(*client, true); },
      [server](SessionModel& session, CoreResult<Wiederhergestellt> result) {
        session.restoreBeendet(server, std::move(result));
        session.startWiederherstellungVorbei();
      });
}

void SessionModel::restoreBeendet(const QString& server, CoreResult<Wiederhergestellt> result) {
  if (!result.ok()) return restoreFehlgeschlagen(result.error());
  Wiederhergestellt& geprueft = result.value();
  if (geprueft.serverInfo) setServerInfo(std::move(geprueft.serverInfo));
  if (!geprueft.user) return restoreFehlgeschlagen(geprueft.fehler);
  setStelltWiederHer(false);
  setVerbindungGestoert(false, Stoerung::leitung);
  setErrorMessageValue(std::nullopt);
  setSignedIn(std::move(geprueft.user), client_);
  rememberServer(server);
  if (biometricEnabled_) setLocked(true);
  startLive();
  // No push token source on this desktop: nothing to register.
}

void SessionModel::restoreFehlgeschlagen(const std::exception_ptr& error) {
  setStelltWiederHer(false);
  try {
    std::rethrow_exception(error);
  } catch (const binding::FfiApiError& apiError) {
    if (apiError.as<binding::FfiApiError::Unauthorized>()) return sitzungAbgelaufen();
  } catch (...) {
  }
  // The token stays: the server may be back later.
  setErrorMessageValue(friendlyMessage(error));
  setVerbindungGestoert(true, Stoerung::leitung);
  setSignedIn(std::nullopt, nullptr);
}

void SessionModel::keineSitzung(const keychain::Lesung& lesung) {
  if (std::holds_alternative<keychain::Gesperrt>(lesung)) {
    // A locked store says nothing about the token: wait, never sign out.
    setHatGespeicherteSitzung(true);
    setVerbindungGestoert(true, Stoerung::schluesselbund);
    setErrorMessageValue(std::nullopt);
    return;
  }
  setHatGespeicherteSitzung(false);
}

// The server refused the saved token: forget it here, keep the server, and
// let the sign-in screen ask again. Nothing to revoke: the server already
// refused it.
void SessionModel::signOutLocal() {
  sichereKopienEntfernen();
  if (!serverURL_.isEmpty()) keychain::loesche(tokenKonto(serverURL_));
  setHatGespeicherteSitzung(false);
  setWsConnected(false);
  setVerbindungGestoert(false, stoerung_);
  raiseWsGeneration();
  setSignedIn(std::nullopt, nullptr);
}

void SessionModel::sitzungAbgelaufen() {
  emit entwuerfeRetten();
  stopLive();
  signOutLocal();
  setErrorMessageValue(kSitzungAbgelaufen);
}

void SessionModel::logout() {
  entwuerfeVerwerfen();
  setVerbindungGestoert(false, stoerung_);
  const QString server = serverURL_;
  vergissServer(server);
  setHatGespeicherteSitzung(false);
  verlasseServer(AnmeldungDanach::amSelbenServer);
}

void SessionModel::switchServer(const QString& server) {
  if (server == serverURL_) return;
  emit entwuerfeRetten();
  sichereKopienEntfernen();
  stopLive();
  setWsConnected(false);
  setServerURL(server);
  settings_.setValue(kServerKey, server);
  raiseWsGeneration();
  setSignedIn(std::nullopt, nullptr);
  setSwitching(true);
  const int wechsel = ++wechsel_;
  runCoreTask(
      tasks_, this, [server, stops = callStops_] { return liesSitzung(server, *stops); },
      [wechsel](SessionModel& session, CoreResult<GespeicherteSitzung> result) {
        if (wechsel != session.wechsel_) return;
        if (!result.ok()) {
          session.setSwitching(false);
          return session.keineSitzung(keychain::Fehlt{});
        }
        session.switchGelesen(std::move(result.value()));
      });
}

// A switch shows no error of its own: a server out of reach just shows its
// sign-in screen, and keeps the token for later. A token the server refused
// is forgotten at once, and the sign-in form says why as it appears: kept,
// the next activation's restore would end the session under the user's
// fingers.
void SessionModel::switchGelesen(GespeicherteSitzung gelesen) {
  if (!gelesen.client) {
    setSwitching(false);
    return keineSitzung(gelesen.lesung);
  }
  setHatGespeicherteSitzung(true);
  setSignedIn(user_, gelesen.client);
  runCoreTask(
      tasks_, this, [client = gelesen.client] { return pruefeToken(*client, false); },
      [wechsel = wechsel_, client = gelesen.client](SessionModel& session,
                                                    CoreResult<Wiederhergestellt> result) {
        // A later switch, a sign-in or a sign-out came first: this answer is
        // about a server no longer current.
        if (wechsel != session.wechsel_ || client != session.client_) return;
        if (result.ok() && result.value().serverInfo) {
          session.setServerInfo(std::move(result.value().serverInfo));
        }
        if (!result.ok() || !result.value().user) {
          if (result.ok() && istAnmeldungAbgelehnt(result.value().fehler)) {
            session.sitzungAbgelaufen();
          } else {
            session.setSignedIn(std::nullopt, nullptr);
          }
          session.setSwitching(false);
          return;
        }
        session.setSignedIn(std::move(result.value().user), session.client_);
        session.setSwitching(false);
        session.startLive();
      });
}

void SessionModel::removeServer(const QString& server) {
  const bool current = server == serverURL_;
  std::erase_if(gerettet_, [&](const auto& eintrag) {
    return eintrag.first.startsWith(server + QStringLiteral("#u"));
  });
  if (current) entwuerfeVerwerfen();
  e2eKryptoRegister_->serverEntfernt(server);
  vergissServer(server);
  if (!current) return;
  setHatGespeicherteSitzung(false);
  verlasseServer(AnmeldungDanach::neuerServer);
}

// Queued while the token can still be read, deleted right after: the user
// never waits for the server to confirm.
void SessionModel::vergissServer(const QString& server) {
  widerrufVormerken(server);
  widerrufeNachholen();
  keychain::loesche(tokenKonto(server));
  QStringList remaining = servers_;
  remaining.removeAll(server);
  setServers(remaining);
  saveServers();
}

// Late callbacks of the old connection see a newer generation and are dropped.
void SessionModel::verlasseServer(AnmeldungDanach danach) {
  sichereKopienEntfernen();
  stopLive();
  setWsConnected(false);
  raiseWsGeneration();
  // The next sign-in screen starts without the old server's error.
  setErrorMessageValue(std::nullopt);
  setSignedIn(std::nullopt, nullptr);
  const QString verlassen = serverURL_;
  setServerURL(QString());
  if (!servers_.isEmpty()) return switchServer(servers_.first());
  settings_.remove(kServerKey);
  // The sign-in screen that follows keeps the server's branding and signs in
  // there again: without its address every attempt would fail. A removed
  // server is forgotten, branding and all: the screen asks for a server.
  if (danach == AnmeldungDanach::amSelbenServer) {
    setServerURL(verlassen);
  } else {
    setServerInfo(std::nullopt);
  }
}

QString SessionModel::entwurfsBesitzer(const QString& server, std::int64_t userId,
                                       const QString& chat) {
  return server + QStringLiteral("#u") + QString::number(userId) + QLatin1Char('#') + chat;
}

QString SessionModel::besitzerPraefix() const {
  if (!user_ || !client_) return {};
  return entwurfsBesitzer(QString::fromStdString(client_->baseUrl()), user_->id, QString());
}

bool SessionModel::entwurfVerworfen(const QString& besitzer) const {
  return std::any_of(verworfen_.begin(), verworfen_.end(),
                     [&](const QString& praefix) { return besitzer.startsWith(praefix); });
}

void SessionModel::entwurfRetten(const QString& besitzer, const QString& text) {
  if (besitzer.isEmpty() || text.trimmed().isEmpty() || entwurfVerworfen(besitzer)) return;
  // A send given back after the composer's own text was rescued comes below it.
  QString& gerettet = gerettet_[besitzer];
  gerettet = gerettet.isEmpty() || gerettet == text ? text : gerettet + '\n' + text;
}

QString SessionModel::entwurfZurueck(const QString& besitzer) {
  const auto gefunden = gerettet_.find(besitzer);
  if (gefunden == gerettet_.end()) return {};
  return std::move(gerettet_.extract(gefunden).mapped());
}

void SessionModel::entwuerfeVerwerfen() {
  const QString praefix = besitzerPraefix();
  if (praefix.isEmpty()) return;
  std::erase_if(gerettet_, [&](const auto& eintrag) { return eintrag.first.startsWith(praefix); });
  verworfen_.insert(praefix);
}

// What the secure chat decrypted is readable by the user's other programs
// while it lies there: it goes with the session it was opened in. A handful
// of files, removed before the next sign-in can add its own.
void SessionModel::sichereKopienEntfernen() {
  if (auto* kopien = PrivateFolder::forSecureCopies()) kopien->clear();
}

void SessionModel::rememberServer(const QString& server) {
  if (server.isEmpty() || servers_.contains(server)) return;
  setServers(servers_ + QStringList{server});
  saveServers();
}

void SessionModel::saveServers() { settings_.setValue(kServersKey, servers_); }

void SessionModel::widerrufVormerken(const QString& server) {
  if (server.isEmpty()) return;
  const auto token = gespeichertesToken(keychain::lies(tokenKonto(server)));
  if (!token) return;
  // Without a push token (none on this desktop) there is nothing to unregister.
  OffenerWiderruf eintrag{server.toStdString(), *token, pushRegistrar_->deviceTokenHex()};
  if (WiderrufsWarteschlange::geteilt()->vormerken(eintrag)) return;
  // The queue could not keep it: one attempt now, or the token stays valid.
  runCoreTask(
      widerrufsTasks_, this,
      [eintrag = std::move(eintrag), stops = callStops_] {
        WiderrufsWarteschlange::widerrufeAmServer(eintrag, stops.get());
      },
      ohneAntwort);
}

// Quitting stops a pass like any call: what it did not finish stays queued.
void SessionModel::widerrufeNachholen() {
  runCoreTask(
      widerrufsTasks_, this,
      [stops = callStops_] {
        WiderrufsWarteschlange::geteilt()->nachholen([&stops](const OffenerWiderruf& eintrag) {
          return WiderrufsWarteschlange::widerrufeAmServer(eintrag, stops.get());
        });
      },
      ohneAntwort);
}

}  // namespace tavrin_app
