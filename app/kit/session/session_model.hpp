#pragma once
// The one session object of the application: the servers signed in to, the
// signed-in user and core client of the current server, the sign-in in
// progress, the live connection and the window lock. Created once by main and
// handed to the views; every state change happens on the main thread, blocking
// core calls run on the session's own pool (see tasks/core_task.hpp).
//
// The operations live in files of their own: restore, sign-out and server
// switching; sign-in and approval; live-connection supervision; push hooks;
// the revocation catch-up.
#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVariantMap>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "app_appearance.hpp"
#include "chat_event.hpp"
#include "keychain.hpp"
#include "push_handover.hpp"
#include "tasks/call_stops.hpp"
#include "tasks/core_task.hpp"
#include "tasks/timer_source.hpp"
#include "xbind/app_proxies.hpp"
#include "xbind/app_types.hpp"

namespace tavrin_app {

class WsBridge;
namespace e2e {
class KryptoRegister;
}

class SessionModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The application creates the one session.")

  // What the views read. Typed values stay on the C++ side; QML sees plain
  // texts, flags and maps.
  Q_PROPERTY(bool isLoggedIn READ isLoggedIn NOTIFY signedInChanged)
  Q_PROPERTY(QVariantMap user READ userMap NOTIFY signedInChanged)
  Q_PROPERTY(QString serverURL READ serverURL NOTIFY serverURLChanged)
  Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
  Q_PROPERTY(
      QString errorMessage READ errorMessage WRITE setErrorMessage NOTIFY errorMessageChanged)
  Q_PROPERTY(bool hasErrorMessage READ hasErrorMessage NOTIFY errorMessageChanged)
  Q_PROPERTY(int zweiterFaktorVersuch READ zweiterFaktorVersuch NOTIFY zweiterFaktorVersuchChanged)
  Q_PROPERTY(bool wsConnected READ wsConnected NOTIFY wsConnectedChanged)
  // Why there are no live updates while the session runs; empty when they
  // come or nothing is known yet.
  Q_PROPERTY(QString liveHinweis READ liveHinweis NOTIFY liveHinweisChanged)
  Q_PROPERTY(QStringList servers READ servers NOTIFY serversChanged)
  Q_PROPERTY(bool switching READ switching NOTIFY switchingChanged)
  Q_PROPERTY(QString appearance READ appearanceRaw WRITE setAppearanceRaw NOTIFY appearanceChanged)
  Q_PROPERTY(bool biometricEnabled READ biometricEnabled WRITE setBiometricEnabled NOTIFY
                 biometricEnabledChanged)
  Q_PROPERTY(bool biometricAvailable READ biometricAvailable CONSTANT)
  Q_PROPERTY(bool locked READ locked NOTIFY lockedChanged)
  Q_PROPERTY(bool verbindungGestoert READ verbindungGestoert NOTIFY verbindungGestoertChanged)
  Q_PROPERTY(QString stoerung READ stoerungRaw NOTIFY verbindungGestoertChanged)
  Q_PROPERTY(bool stelltWiederHer READ stelltWiederHer NOTIFY stelltWiederHerChanged)
  // The restore the start began is running: the views show a placeholder in
  // place of the sign-in, which the returning session would replace at once.
  Q_PROPERTY(bool stelltBeimStartWiederHer READ stelltBeimStartWiederHer NOTIFY
                 stelltBeimStartWiederHerChanged)
  Q_PROPERTY(
      bool hatGespeicherteSitzung READ hatGespeicherteSitzung NOTIFY hatGespeicherteSitzungChanged)
  Q_PROPERTY(QString brandName READ brandName NOTIFY serverInfoChanged)
  Q_PROPERTY(QColor accentColor READ accentColor NOTIFY serverInfoChanged)
  Q_PROPERTY(bool hasAccentColor READ hasAccentColor NOTIFY serverInfoChanged)
  Q_PROPERTY(QVariantMap anmeldeTexte READ anmeldeTexteMap CONSTANT)
  // The second factor of the pending sign-in: the case's name ("required",
  // "invalid", "notSetUp", "approvalRequired", "approvalPending",
  // "approvalDenied", "approvalExpired", "phoneSetupRequired",
  // "totpNotAllowed", "throttled"), empty without one.
  Q_PROPERTY(QString zweiterFaktor READ zweiterFaktorArt NOTIFY zweiterFaktorChanged)
  Q_PROPERTY(QVariantMap freigabe READ freigabeMap NOTIFY freigabeChanged)
  Q_PROPERTY(bool hasFreigabe READ hasFreigabe NOTIFY freigabeChanged)
  Q_PROPERTY(bool freigabeAbgelaufen READ freigabeAbgelaufen NOTIFY freigabeChanged)
  Q_PROPERTY(bool freigabeBestaetigt READ freigabeBestaetigt NOTIFY freigabeChanged)
  Q_PROPERTY(bool handyMoeglich READ handyMoeglich NOTIFY freigabeChanged)
  // A conversation id the main window should open, or undefined.
  Q_PROPERTY(QVariant openConversationRequest READ openConversationRequestValue NOTIFY
                 openConversationRequestChanged)
  // The server found by discovery, for the sign-in screen: "companyName" and
  // "logoUrl" (undefined without one); an empty map before discovery.
  Q_PROPERTY(bool hasServerInfo READ hasServerInfo NOTIFY serverInfoChanged)
  Q_PROPERTY(QVariantMap serverInfo READ serverInfoMap NOTIFY serverInfoChanged)

 public:
  enum class Stoerung { leitung, schluesselbund };

  // When the work of the start begins: at once, or once the window has shown
  // its first frame (erstesBildGezeigt), so that neither the core library nor
  // the secret store is loaded before it.
  enum class Start { sofort, nachErstemBild };

  explicit SessionModel(QObject* parent = nullptr, Start start = Start::sofort);
  ~SessionModel() override;

  // Typed state for the C++ side.
  const std::optional<binding::FfiUser>& user() const { return user_; }
  // Shared so that a running call keeps its client alive after a sign-out.
  std::shared_ptr<const binding::FfiClient> client() const { return client_; }
  const std::optional<binding::FfiServerInfo>& serverInfo() const { return serverInfo_; }
  const std::optional<binding::FfiTwoFactorState>& zweiterFaktor() const { return zweiterFaktor_; }
  const std::optional<binding::FfiApproval>& freigabe() const { return freigabe_; }
  // Read from the core on first use, not at start: the core library is loaded
  // by the first call into it.
  const binding::FfiLoginTexts& anmeldeTexte() const;
  std::optional<std::int64_t> openConversationRequest() const { return openConversationRequest_; }
  Stoerung stoerung() const { return stoerung_; }
  AppAppearance appearance() const { return appearance_; }
  // Blocking core calls of the session and of the view models built on it.
  QThreadPool& tasks() { return tasks_; }
  // The application quits: every network call of the session and of its
  // sign-ins, restores and revocations ends now, none is waited for. Local
  // work on the pools (a history write, a save) still finishes.
  Q_INVOKABLE void anrufeBeenden();
  // The key states of the open secure chats, one per key namespace.
  e2e::KryptoRegister& e2eKryptoRegister() { return *e2eKryptoRegister_; }

  // What the composers held when their session ended (the server ended it,
  // or the user switched servers), or what a send in flight then gave back:
  // kept under the composer's own owner (its server, user and chat) and
  // given back once, only to that composer when it opens again in this run.
  // Memory only (secure text among it is never written unsealed); the
  // user's own sign-out and the server's removal drop what is theirs.
  static QString entwurfsBesitzer(const QString& server, std::int64_t userId, const QString& chat);
  void entwurfRetten(const QString& besitzer, const QString& text);
  QString entwurfZurueck(const QString& besitzer);
  // The user let this owner's texts go (signed out, removed the server) and
  // has not signed in as that owner again.
  bool entwurfVerworfen(const QString& besitzer) const;

  // A composer's send, answered through the session: `publish` gets the
  // model while it exists; once it is gone (its session ended, its view
  // closed), a failed send gives `text` to its owner `besitzer` instead.
  template <class Model, class Work, class Publish>
  void sendenFuer(Model* model, QString besitzer, QString text, Work work, Publish publish) {
    runCoreTask(
        tasks_, this, std::move(work),
        [model = QPointer<Model>(model), besitzer = std::move(besitzer), text = std::move(text),
         publish = std::move(publish)](SessionModel& session, auto result) mutable {
          if (model) return publish(*model, std::move(result));
          if (!result.ok()) session.entwurfRetten(besitzer, text);
        });
  }

  // What the user reads for a failed request of the session. A refusal of
  // the sign-in asks for the one check of the token (at once, never two at
  // a time) and reads as that check; a confirmed refusal ends the session as
  // the server's end does, an accepted token sends anmeldungBestaetigt.
  QString anfrageFehler(const std::exception_ptr& error);
  // The same for a model that may have no session (any more).
  static QString anfrageFehler(SessionModel* session, const std::exception_ptr& error);
  static const QString kAnmeldungWirdGeprueft;
  static const QString kAnmeldungGilt;
  bool isLoggedIn() const { return user_.has_value() && client_ != nullptr; }
  QVariantMap userMap() const;
  QString serverURL() const { return serverURL_; }
  bool isWorking() const { return isWorking_; }
  QString errorMessage() const { return errorMessage_.value_or(QString()); }
  bool hasErrorMessage() const { return errorMessage_.has_value(); }
  int zweiterFaktorVersuch() const { return zweiterFaktorVersuch_; }
  bool wsConnected() const { return wsConnected_; }
  QString liveHinweis() const { return liveHinweis_; }
  QStringList servers() const { return servers_; }
  bool switching() const { return switching_; }
  QString appearanceRaw() const { return rawValue(appearance_); }
  bool biometricEnabled() const { return biometricEnabled_; }
  bool biometricAvailable() const;
  bool locked() const { return locked_; }
  bool verbindungGestoert() const { return verbindungGestoert_; }
  QString stoerungRaw() const;
  bool stelltWiederHer() const { return stelltWiederHer_; }
  bool stelltBeimStartWiederHer() const { return stelltBeimStartWiederHer_; }
  bool hatGespeicherteSitzung() const { return hatGespeicherteSitzung_; }
  QString brandName() const;
  std::optional<QColor> accentColorValue() const;
  QColor accentColor() const { return accentColorValue().value_or(QColor()); }
  bool hasAccentColor() const { return accentColorValue().has_value(); }
  QVariantMap anmeldeTexteMap() const;
  QString zweiterFaktorArt() const;
  QVariantMap freigabeMap() const;
  bool hasFreigabe() const { return freigabe_.has_value(); }
  bool freigabeAbgelaufen() const { return freigabeAbgelaufen_; }
  bool freigabeBestaetigt() const { return freigabeBestaetigt_; }
  bool handyMoeglich() const { return handyMoeglich_; }
  QVariant openConversationRequestValue() const;
  bool hasServerInfo() const { return serverInfo_.has_value(); }
  QVariantMap serverInfoMap() const;

  // Assigned from outside the session.
  void setAppearance(AppAppearance appearance);
  void setAppearanceRaw(const QString& raw);
  void setBiometricEnabled(bool enabled);
  void setUser(std::optional<binding::FfiUser> user);
  void setOpenConversationRequest(std::optional<std::int64_t> conversationId);
  // The main window took the request over.
  Q_INVOKABLE void clearOpenConversationRequest() { setOpenConversationRequest(std::nullopt); }
  void setErrorMessage(const QString& text);
  Q_INVOKABLE void clearErrorMessage() { setErrorMessageValue(std::nullopt); }
  void setZweiterFaktor(std::optional<binding::FfiTwoFactorState> state);
  void setServerInfo(std::optional<binding::FfiServerInfo> info);
  // The sign-in screens reset these themselves ("Anderer Server", the phone
  // button).
  Q_INVOKABLE void clearServerInfo() { setServerInfo(std::nullopt); }
  Q_INVOKABLE void clearZweiterFaktor() { setZweiterFaktor(std::nullopt); }

  // Lifts the window lock; on a device without owner check at once.
  Q_INVOKABLE void unlock();

  // The listener for a connection started now: its closures hop to the main
  // thread and drop everything once a newer connection (or a stop) raised the
  // generation.
  std::shared_ptr<WsBridge> newBridge();
  int wsGeneration() const { return wsGeneration_; }

 signals:
  void signedInChanged();
  void serverURLChanged();
  void isWorkingChanged();
  void errorMessageChanged();
  void zweiterFaktorChanged();
  void zweiterFaktorVersuchChanged();
  void wsConnectedChanged();
  void serverInfoChanged();
  void openConversationRequestChanged();
  void serversChanged();
  void switchingChanged();
  void appearanceChanged();
  void biometricEnabledChanged();
  void lockedChanged();
  void verbindungGestoertChanged();
  void stelltWiederHerChanged();
  void stelltBeimStartWiederHerChanged();
  void hatGespeicherteSitzungChanged();
  void freigabeChanged();
  // Every live event of the current connection, on the main thread, in the
  // order the server sent them. Nothing is kept for late subscribers.
  void chatEvents(const tavrin_app::ChatEvent& event);
  // Asks the conversation list to reload.
  void conversationsChanged();
  // The session ends and its composers' texts are kept (the server ended it,
  // or another server becomes current): the open composers rescue their
  // text now (entwurfRetten), before the views go.
  void entwuerfeRetten();
  // The check a refusal asked for found the sign-in valid.
  void anmeldungBestaetigt();
  void liveHinweisChanged();

 protected:
  // Small setters that announce a change only when there is one.
  void setErrorMessageValue(std::optional<QString> text);
  void setIsWorking(bool working);
  void setWsConnected(bool connected);
  void setLocked(bool locked);
  void setSignedIn(std::optional<binding::FfiUser> user,
                   std::shared_ptr<const binding::FfiClient> client);
  void setServerURL(const QString& url);
  void setServers(const QStringList& servers);
  void setSwitching(bool switching);
  void setVerbindungGestoert(bool gestoert, Stoerung stoerung);
  void setStelltWiederHer(bool running);
  void setStelltBeimStartWiederHer(bool running);
  void setHatGespeicherteSitzung(bool saved);
  void setFreigabe(std::optional<binding::FfiApproval> approval);
  void setFreigabeAbgelaufen(bool expired);
  void setFreigabeBestaetigt(bool confirmed);
  void setHandyMoeglich(bool possible);
  void raiseZweiterFaktorVersuch();
  // Raised at every start and every stop of the live connection.
  void raiseWsGeneration() { ++wsGeneration_; }
  // The current connection went up or down.
  void liveConnectionChanged(bool connected);
  void setLiveHinweis(const QString& text);

  QSettings& settings() { return settings_; }

 private:
  QSettings settings_;
  std::shared_ptr<CallStops> callStops_ = std::make_shared<CallStops>();
  QThreadPool tasks_;
  std::unique_ptr<e2e::KryptoRegister> e2eKryptoRegister_;

  std::optional<binding::FfiUser> user_;
  std::shared_ptr<const binding::FfiClient> client_;
  QString serverURL_;
  bool isWorking_ = false;
  std::optional<QString> errorMessage_;
  std::optional<binding::FfiTwoFactorState> zweiterFaktor_;
  int zweiterFaktorVersuch_ = 0;
  bool wsConnected_ = false;
  QString liveHinweis_;
  std::optional<binding::FfiServerInfo> serverInfo_;
  std::optional<std::int64_t> openConversationRequest_;
  QStringList servers_;
  bool switching_ = false;
  AppAppearance appearance_ = AppAppearance::system;
  bool biometricEnabled_ = false;
  bool locked_ = false;
  int wsGeneration_ = 0;
  bool verbindungGestoert_ = false;
  Stoerung stoerung_ = Stoerung::leitung;
  bool stelltWiederHer_ = false;
  bool wartetAufErstesBild_ = false;
  bool stelltBeimStartWiederHer_ = false;
  bool hatGespeicherteSitzung_ = false;
  std::optional<binding::FfiApproval> freigabe_;
  std::map<QString, QString> gerettet_;
  // Owners (server and user) whose texts the user let go: a late rescue of
  // theirs is dropped until they sign in again.
  std::set<QString> verworfen_;
  // Raised at every switch: the answers of an earlier one change nothing.
  int wechsel_ = 0;
  bool freigabeAbgelaufen_ = false;
  bool freigabeBestaetigt_ = false;
  bool handyMoeglich_ = false;
  mutable std::optional<binding::FfiLoginTexts> anmeldeTexte_;

  // ---- Sign-in, second factor and phone approval (session_signin.cpp) ----
 public:
  // Checks a typed server address and takes over its branding.
  Q_INVOKABLE void discover(const QString& input);
  // A code of only spaces counts as none.
  Q_INVOKABLE void login(const QString& server, const QString& username, const QString& password,
                         const QString& totpCode = QString());
  // A new phone approval for the running sign-in.
  Q_INVOKABLE void freigabeErneuern();
  // Gives up the phone approval and asks for a code instead.
  Q_INVOKABLE void codeStattHandy();
  // Abandons the running sign-in: no attempt, no credentials, no second factor.
  Q_INVOKABLE void anmeldungZuruecksetzen();

 private:
  // The credentials of the running sign-in, in memory only, so that an
  // approved phone sign-in can be completed.
  struct Zugang {
    std::string server;
    std::string username;
    std::string password;
  };
  struct Freigabeabfrage;

  void anmelden(const QString& server, const QString& username, const QString& password,
                const QString& totpCode);
  void angemeldet(std::shared_ptr<const binding::FfiClient> client, const QString& server,
                  binding::FfiLoginResult result);
  void anmeldungFehlgeschlagen(const std::exception_ptr& error);
  void zweiterFaktorGefragt(const binding::FfiApiError& error,
                            const binding::FfiTwoFactorState& state);
  void freigabeAbfragen(const binding::FfiApproval& approval);
  void naechsteFreigabeabfrage(std::shared_ptr<const Freigabeabfrage> abfrage);
  void freigabeAntwort(const std::shared_ptr<const Freigabeabfrage>& abfrage,
                       CoreResult<binding::FfiLoginResult> result);
  void freigabeTaskAbbrechen();

  std::optional<std::string> anmeldeVersuch_;
  std::optional<Zugang> zugang_;
  // The pending poll of the approval; `freigabeLauf_` is raised at every
  // cancellation, so an answer already on its way is dropped.
  std::unique_ptr<ScheduledCall> freigabeTask_;
  int freigabeLauf_ = 0;

  // ---- Live connection supervision (session_live.cpp) ----
 public:
  // Time for the retry, refresh and approval timers; tests hand in their own.
  void useTimers(std::shared_ptr<TimerSource> timers) { timers_ = std::move(timers); }
  TimerSource& timers() { return *timers_; }

 protected:
  // Opens the live connection unless one runs; a sequence number above 0
  // resumes after that event.
  void startWebSocket(std::int64_t fortsetzenAb);
  // Gives up the running connection (stopped off the main thread), clears
  // the connected flag and raises the generation so late callbacks drop.
  void stopWebSocket();
  // Clears the count of failed set-ups and the pending retry or refresh.
  void wsWiederholungZuruecksetzen();
  void scheduleWsRefresh();
  void planeErneutenAufbau();

 private:
  // A started connection with its listener. Dropping it stops the
  // connection, so none keeps running after the session let go of it.
  struct LiveConnection {
    std::optional<binding::FfiWebSocket> ws;
    std::shared_ptr<WsBridge> bridge;
    void stop() {
      if (ws) ws->stop();
      ws.reset();
    }
    ~LiveConnection() { stop(); }
  };
  void wsAufbauErgebnis(int generation, CoreResult<std::shared_ptr<LiveConnection>> result);
  void wsRefreshFaellig();
  void wsNeuAufbauFaellig();
  void anmeldungPruefen();
  void anmeldungGeprueft(const std::shared_ptr<const binding::FfiClient>& client,
                         CoreResult<binding::FfiUser> result);
  void stopImHintergrund(std::shared_ptr<LiveConnection> connection);

  std::shared_ptr<TimerSource> timers_ = systemTimers();
  std::shared_ptr<LiveConnection> ws_;
  // The one slot for the retry after a failed set-up or the refresh after a
  // drop; whichever is armed first wins.
  std::unique_ptr<ScheduledCall> wsRefreshTask_;
  int wsAufbauFehler_ = 0;
  // A connection down this long has its token checked: a server started
  // over refuses it, and the session ends in seconds, not at the refresh.
  std::unique_ptr<ScheduledCall> pruefungNachAbbruch_;
  // The check of the token is running (for this client).
  std::shared_ptr<const binding::FfiClient> pruefungFuer_;

  // ---- Push hand-over (push_handover.cpp) ----
 public:
  // The hand-over a platform push handler calls; shared so that it may
  // outlive the session.
  std::shared_ptr<PushRegistrar> pushRegistrar() const { return pushRegistrar_; }
  // The application became active: the server's badge counter is reset.
  Q_INVOKABLE void becameActive();

 private:
  void attachPush();
  void registerPushTokenIfPossible();
  void resetBadge();

  std::shared_ptr<PushRegistrar> pushRegistrar_ = std::make_shared<PushRegistrar>();

  // ---- Restore, sign-out and server switching (session_restore.cpp) ----
 public:
  // Brings back the saved session of the server in the settings, if any;
  // does nothing while signed in or while a restore runs.
  Q_INVOKABLE void restoreSession();
  // The window has shown its first frame: the restore asked for meanwhile and
  // the revocation catch-up begin. Only the first call counts.
  void erstesBildGezeigt();
  // Signs out of the current server and goes on with the oldest other saved
  // server, if any. The server side is left to the revocation queue.
  Q_INVOKABLE void logout();
  // Makes another saved server current and restores its session.
  Q_INVOKABLE void switchServer(const QString& server);
  // Forgets a saved server, signing it out first.
  Q_INVOKABLE void removeServer(const QString& server);
  // One pass of the revocation queue, off the main thread.
  void widerrufeNachholen();
  // The secret-store account of a server's sign-in token.
  static std::string tokenKonto(const QString& server);
  // Where the revocation work runs; tests wait for it to finish.
  QThreadPool& widerrufsTasks() { return widerrufsTasks_; }

 private:
  struct GespeicherteSitzung;
  struct Wiederhergestellt;
  // Off the main thread: the store may be slow, and the client is the core's.
  static GespeicherteSitzung liesSitzung(const QString& server, CallStops& stops);
  // `markeDazu`: the branding also when the token is good (a restore);
  // always when the server refused it, for the sign-in form that follows.
  static Wiederhergestellt pruefeToken(const binding::FfiClient& client, bool markeDazu);
  void restoreStarten(const QString& server);
  void startWiederherstellungVorbei();
  void restoreGelesen(const QString& server, GespeicherteSitzung gelesen);
  void restoreBeendet(const QString& server, CoreResult<Wiederhergestellt> result);
  void restoreFehlgeschlagen(const std::exception_ptr& error);
  void switchGelesen(GespeicherteSitzung gelesen);
  // No usable token was read: none saved, or the store refused.
  void keineSitzung(const keychain::Lesung& lesung);
  void signOutLocal();
  // The server refused the session's token, at restore or while it ran (a
  // revocation, a server started over): the sign-in screen, saying why.
  void sitzungAbgelaufen();
  void sichereKopienEntfernen();
  // The owner part of the current session's composers ("server#u<id>#").
  QString besitzerPraefix() const;
  // Texts kept for the current owner go, and late ones are dropped.
  void entwuerfeVerwerfen();
  // Signs a server out for good: revocation queued, token and entry gone.
  void vergissServer(const QString& server);
  // What the sign-in screen offers when no saved server is left.
  enum class AnmeldungDanach { amSelbenServer, neuerServer };
  // Drops the current server and goes on with the oldest saved one, if any.
  void verlasseServer(AnmeldungDanach danach);
  void rememberServer(const QString& server);
  void saveServers();
  void widerrufVormerken(const QString& server);
  // The live connection of the current client, started from the beginning;
  // and its end (connection, listener, pending reconnect, failure count).
  void startLive();
  void stopLive();

  // The revocation work: slow, never urgent, so it has threads of its own.
  QThreadPool widerrufsTasks_;
};

}  // namespace tavrin_app
