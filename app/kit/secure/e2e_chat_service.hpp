#pragma once
// The engine of one secure chat: the end-to-end encrypted one-to-one chat
// beside a direct conversation. It finds the key namespace of the signed-in
// server and user, shares the device account of that namespace with every
// other open secure chat through the session's register, loads the chat's
// history and failure table, loads or creates the device account, and runs
// receive passes on live events and on its poll turns.
//
// State lives on the main thread. Core calls run on the session's pool and
// come back through tasks/core_task.hpp. Work that changes something outside
// the process (a receive pass, a key refill, a send, an account creation)
// holds the chat: when its window goes, the chat waits in the session's
// register until that work is committed, and a new window of the same chat
// takes it back. Results for a chat destroyed otherwise are dropped, and a
// dropped result still gives the namespace's busy flag back. Bootstrap and
// refill live in e2e_konto.cpp, the history in e2e_verlauf_dienst.cpp.
#include <QtQml/qqmlregistration.h>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "secure/e2e_ablage.hpp"
#include "secure/e2e_krypto_stand.hpp"
#include "secure/e2e_verlauf.hpp"
#include "session/session_model.hpp"
#include "tasks/timer_source.hpp"
#include "xbind/app_proxies.hpp"
#include "xbind/app_types.hpp"

namespace tavrin_app {

class PrivateFolder;
namespace e2e {
struct E2EPayload;
struct Verschluesselt;
struct Runde;
struct PassStand;
}  // namespace e2e

// What a secure chat works with besides the session; tests hand in their own
// timers and a wrapped secret store.
struct E2EUmgebung {
  std::shared_ptr<const e2e::Schluesselbund> bund = std::make_shared<e2e::Schluesselbund>();
  std::shared_ptr<TimerSource> timers = systemTimers();
  // Wall time: device locks and the failure table's counting gaps.
  std::function<std::chrono::system_clock::time_point()> uhr = [] {
    return std::chrono::system_clock::now();
  };
  // Where received attachments go; the application's private folder when none.
  PrivateFolder* ordner = nullptr;
};

class E2EChatService : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The secure chat window creates its service.")

  // "bootstrapping", "ready", "error" or "partnerHasNoAccount".
  Q_PROPERTY(QString phase READ phaseName NOTIFY phaseChanged)
  // The text of an error phase; empty otherwise.
  Q_PROPERTY(QString phaseText READ phaseText NOTIFY phaseChanged)
  Q_PROPERTY(QString hinweis READ hinweisText NOTIFY hinweisChanged)
  Q_PROPERTY(bool hasHinweis READ hasHinweis NOTIFY hinweisChanged)
  Q_PROPERTY(int messageCount READ messageCount NOTIFY messagesChanged)
  Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)
  Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
  // What a video send is doing meanwhile ("Video wird umgewandelt …"); empty
  // otherwise.
  Q_PROPERTY(QString uploadHinweis READ uploadHinweisText NOTIFY uploadHinweisChanged)
  Q_PROPERTY(bool hasUploadHinweis READ hasUploadHinweis NOTIFY uploadHinweisChanged)

 public:
  struct Phase {
    enum class Art { error, bootstrapping, ready, partnerHasNoAccount };
    Art art = Art::bootstrapping;
    QString text;  // only for error
    friend bool operator==(const Phase&, const Phase&) = default;
  };

  struct Msg {
    struct Text {
      QString text;
      friend bool operator==(const Text&, const Text&) = default;
    };
    struct File {
      QUrl localURL;
      QString filename;
      QString mimeType;
      friend bool operator==(const File&, const File&) = default;
    };
    struct Voice {
      QUrl localURL;
      QByteArray waveform;
      double durationSecs = 0;
      friend bool operator==(const Voice&, const Voice&) = default;
    };
    struct Video {
      QUrl localURL;
      std::optional<QUrl> posterURL;
      double durationSecs = 0;
      friend bool operator==(const Video&, const Video&) = default;
    };
    struct Unlesbar {
      friend bool operator==(const Unlesbar&, const Unlesbar&) = default;
    };
    using Kind = std::variant<Text, File, Voice, Video, Unlesbar>;

    std::int64_t id = 0;
    bool isMine = false;
    Kind kind;
    friend bool operator==(const Msg&, const Msg&) = default;
  };

  using Umgebung = E2EUmgebung;

  static constexpr std::chrono::milliseconds kWarteSchritt{200};
  static constexpr std::chrono::milliseconds kPollAbstand{5000};
  // Passes asked for at once between two poll turns.
  static constexpr int kHoechstensInFolge = 5;
  // Pieces a history gathers before its whole is written anew.
  static constexpr int kStueckeJeVerlauf = 16;
  static constexpr std::chrono::seconds kGeraeteSperre{900};
  static const QString kGesperrtText;
  static const QString kOhneAnmeldungText;

  // The keys a refill sends of a generation: unmarked keys of earlier
  // generations come again, and the server takes at most 200 at once.
  static std::vector<binding::FfiE2eOtk> zumNachfuellen(std::vector<binding::FfiE2eOtk> generiert);

  // `mitEreignissen` subscribes to the session's live events. Without a
  // session the chat only reports that nobody is signed in.
  E2EChatService(SessionModel* session, binding::FfiConversation conversation,
                 std::int64_t currentUserId, bool mitEreignissen = true, Umgebung umgebung = {},
                 QObject* parent = nullptr);
  ~E2EChatService() override;

  // The window has gone for good. A chat with work under way, or with a
  // draft a failed send gave back, waits in the session's register until
  // the work is committed (a draft waits for the next window); any other
  // goes at once.
  static void entlassen(std::unique_ptr<E2EChatService> dienst);
  // The chat of this conversation that outlived its window, or none.
  static std::unique_ptr<E2EChatService> zurueckholen(SessionModel* session,
                                                      const binding::FfiConversation& conversation,
                                                      std::int64_t currentUserId);
  // Work is under way that must be committed.
  bool arbeitet() const { return halte_ > 0; }
  // Its server was removed: no window comes back for its text.
  void serverEntferntLoslassen();

  // The window calls these when it is shown and when it goes away.
  Q_INVOKABLE void start();
  Q_INVOKABLE void stop();

  const Phase& phase() const { return phase_; }
  QString phaseName() const;
  QString phaseText() const { return phase_.text; }
  const std::optional<QString>& hinweis() const { return hinweis_; }
  QString hinweisText() const { return hinweis_.value_or(QString()); }
  bool hasHinweis() const { return hinweis_.has_value(); }
  Q_INVOKABLE void hinweisSchliessen() {
    verlaufHinweis_.reset();
    setHinweis(std::nullopt);
  }
  const std::vector<Msg>& messages() const { return messages_; }
  int messageCount() const { return static_cast<int>(messages_.size()); }

  SessionModel* session() const { return session_; }
  const binding::FfiConversation& conversation() const { return conversation_; }
  std::shared_ptr<const binding::FfiClient> client() const { return client_; }
  std::int64_t partnerId() const { return partnerId_; }
  std::int64_t currentUserId() const { return currentUserId_; }
  const QString& server() const { return server_; }
  const QString& namensraum() const { return namensraum_; }
  const QString& ablageNamensraum() const { return ablageNamensraum_; }
  const QStringList& weitereNamensraeume() const { return weitereNamensraeume_; }
  bool schluesselbundGesperrt() const { return schluesselbundGesperrt_; }
  const e2e::KryptoStand& stand() const { return *stand_; }
  std::shared_ptr<e2e::KryptoStand> geteilterStand() const { return stand_; }
  const e2e::Fehlversuche& fehlversuche() const { return fehlversuche_; }
  // Receive passes run so far.
  int durchgaenge() const { return durchgaenge_; }

  // New messages join the list in id order; when the list grew, the history
  // is written.
  void uebernimmNachrichten(std::vector<Msg> neue);
  // The same without writing; true when the list grew.
  bool einfuegen(std::vector<Msg> neue);

  // The guarded receive sequence: takes the namespace's busy flag when it is
  // free and runs passes; otherwise remembers the request for later.
  void empfangsfolge();

  // Sending (e2e_senden_dienst.cpp).
  const QString& draft() const { return draft_; }
  void setDraft(const QString& text);
  bool sending() const { return sending_; }
  const std::optional<QString>& uploadHinweis() const { return uploadHinweis_; }
  QString uploadHinweisText() const { return uploadHinweis_.value_or(QString()); }
  bool hasUploadHinweis() const { return uploadHinweis_.has_value(); }
  void setUploadHinweis(std::optional<QString> text);
  Q_INVOKABLE void send();
  // Files, pictures and videos (shrunk or converted when they must be);
  // voice messages.
  Q_INVOKABLE void sendFile(const QUrl& url);
  Q_INVOKABLE void sendVoice(const QUrl& fileURL, const QByteArray& waveform, double duration);
  // A file that cannot go: the error phase with the reason.
  void versandAbbrechen(const QString& text) { setFehler(text); }
  void sendPayload(const e2e::E2EPayload& payload, Msg::Kind optimisticKind,
                   std::function<void()> restoreDraft);
  // Stores a device's new session state and reads it back; false when the
  // settings store did not keep it.
  bool festschreibenSitzung(std::int64_t geraet, const std::string& pickle);
  void merkeTotegeraete(const std::vector<std::int64_t>& geraete);
  const std::map<std::int64_t, std::chrono::system_clock::time_point>& geraeteSperre() const {
    return geraeteSperre_;
  }

  // Storage of this chat.
  void ladeVerlauf();
  void sichereVerlauf();
  void ladeFehlversuche();
  void speichereFehlversuche();
  bool saveSessions();
  QString fehlversucheSchluessel() const;
  // The writer of this chat's history, shared with every chat that writes it.
  std::shared_ptr<e2e::VerlaufSchreiber> verlaufSchreiber();
  // The partner device's identity key each stored session was made with.
  std::map<std::int64_t, std::string> sitzungsIdentitaeten() const;
  void merkeSitzungsIdentitaeten(const std::map<std::int64_t, std::string>& neu);
  bool altbestandLesbar(const QString& namensraum) const;
  // The key and folder under which this chat's files are kept at rest; none
  // while the history is not read or its key cannot be had (a locked store
  // shows as the locked state).
  std::optional<e2e::Siegel> verlaufSiegel();
  // What the history keeps of a message (its file's fields when it has one:
  // `anhang`, or read off the message itself). Any thread.
  static e2e::GesicherteNachricht verlaufsEintrag(const Msg& msg,
                                                  std::optional<e2e::Anhang> anhang = std::nullopt);
  static e2e::Anhang anhangAus(const Msg& msg);

 signals:
  void phaseChanged();
  void hinweisChanged();
  void messagesChanged();
  void draftChanged();
  void sendingChanged();
  void uploadHinweisChanged();

 private:
  // Keeps a chat whose window has gone until the work holding it ends.
  class Halt {
   public:
    explicit Halt(E2EChatService* dienst);
    ~Halt();
    Halt(const Halt&) = delete;
    Halt& operator=(const Halt&) = delete;

   private:
    QPointer<E2EChatService> dienst_;
  };
  std::shared_ptr<Halt> halt() { return std::make_shared<Halt>(this); }
  void haltEnde();
  bool bleibt() const { return halte_ > 0 || !draft_.trimmed().isEmpty(); }
  static QString verweilSchluessel(const QString& server, std::int64_t conversationId,
                                   std::int64_t currentUserId);

  // Holds the busy flag of a state, and the chat; gives both back when
  // released or dropped, so that a result that never arrives cannot keep
  // the namespace busy.
  class Belegung {
   public:
    Belegung(std::shared_ptr<e2e::KryptoStand> stand, std::shared_ptr<Halt> halt);
    ~Belegung() { freigeben(); }
    Belegung(const Belegung&) = delete;
    Belegung& operator=(const Belegung&) = delete;
    void freigeben();

   private:
    std::shared_ptr<e2e::KryptoStand> stand_;
    std::shared_ptr<Halt> halt_;
  };
  std::shared_ptr<Belegung> belege();

  // Held by the hops of one start sequence, so that a second start while
  // one runs ("Neu versuchen" twice) changes nothing.
  struct Anlauf {};

  void setPhase(Phase phase);
  void setFehler(const QString& text) { setPhase({Phase::Art::error, text}); }
  void setHinweis(std::optional<QString> text);
  bool bereit() const { return phase_.art == Phase::Art::ready && !gestoppt_; }
  void aufEreignis(const ChatEvent& event);

  // Start sequence.
  void waehleUndFahreFort(const QString& nutzer);
  void pruefeBesitz(std::string accountPickle, QByteArray pickleKey, QString alt, QStringList liste,
                    QString nutzer);
  void fahreFort(const QString& namensraum, const std::optional<QString>& ablage,
                 const QStringList& weitere);
  void warteAufFreienStand(std::function<void()> weiter);
  void fortsetzung();

  // Receive passes.
  void einDurchgang(std::function<void(bool mehrWartet)> fertig);
  std::function<std::optional<QString>(const e2e::PassStand&)> passSicherung(
      const std::vector<std::uint8_t>& key);
  void startPolling();
  void pollRunde();
  void pruefePartnerGeraete();
  void wendeAn(e2e::Runde runde, std::function<void()> fertig);
  void zeigeHinweis(std::optional<QString> text) { setHinweis(std::move(text)); }
  QString anfrageText(const std::exception_ptr& ursache, const QString& text);
  double jetztSeit2001() const;

  // Sending.
  void setSending(bool sending);
  // The namespace's busy flag was given back: a send waiting for it goes.
  void sendungWecken();
  void sendeUnterBelegung(std::shared_ptr<Belegung> belegung, std::vector<std::uint8_t> klartext,
                          std::set<std::int64_t> gesperrt, Msg::Kind kind,
                          std::function<void()> restore);
  void zustellenUnterBelegung(std::shared_ptr<Belegung> belegung,
                              std::vector<e2e::Verschluesselt> gesichert,
                              std::vector<std::int64_t> tot, std::exception_ptr letzterFehler,
                              bool nichtGesichert, Msg::Kind kind, std::function<void()> restore);
  void nachDemSenden(std::shared_ptr<Belegung> belegung);
  void naechsteSendung();
  QString entwurfsBesitzer() const;
  void entwurfAbgeben();
  // The files of the shown messages opened anew where their copies went.
  void kopienErneuern();
  std::shared_ptr<const e2e::VerlaufSchreiber::Stand> ausstehenderVerlauf(
      const QString& namensraum);
  void sendeFehler(const QString& text, const std::function<void()>& restore);
  void sendeFehler(const std::exception_ptr& fehler, const std::function<void()>& restore);

  // Device account (e2e_konto.cpp).
  void loadOrBootstrap();
  void folgeAufgabe();
  void refillOTKsIfNeeded(std::function<void()> danach);
  void refillOTKs(std::function<void()> fertig);
  void erstelleKonto();
  struct NeuesKonto;
  void neuesKontoAblegen(std::shared_ptr<NeuesKonto> neu, std::shared_ptr<Belegung> belegung);
  void neuesKontoVeroeffentlicht(const std::shared_ptr<NeuesKonto>& neu,
                                 const binding::FfiE2ePublishKeysResponse& antwort,
                                 std::string markiert, std::shared_ptr<Belegung> belegung);
  void schreibeKontoPickle(const std::string& neu);

  QPointer<SessionModel> session_;
  std::shared_ptr<e2e::VerlaufSchreiber> verlaufSchreiber_;
  e2e::Ablage ablage_;
  std::shared_ptr<TimerSource> timers_;
  std::function<std::chrono::system_clock::time_point()> uhr_;
  PrivateFolder* ordner_ = nullptr;

  Phase phase_;
  std::vector<Msg> messages_;
  std::optional<QString> hinweis_;

  binding::FfiConversation conversation_{};
  std::shared_ptr<const binding::FfiClient> client_;
  std::int64_t partnerId_ = 0;
  std::int64_t currentUserId_ = 0;
  QString server_;
  QString namensraum_;
  QStringList weitereNamensraeume_;
  QString ablageNamensraum_;
  bool schluesselbundGesperrt_ = false;
  std::shared_ptr<e2e::KryptoStand> stand_ = std::make_shared<e2e::KryptoStand>();
  std::unique_ptr<ScheduledCall> pollTask_;
  std::unique_ptr<ScheduledCall> wartenTask_;
  bool gestoppt_ = false;
  bool pollErneut_ = false;
  // Passes run in a row, each following the last at once; a row that
  // reached the bound ends only at the next poll turn.
  int inFolge_ = 0;
  // Stored and acknowledged with nothing to show: known when they come again.
  std::set<std::int64_t> ohneAnzeige_;
  // A wake-up for the waiting sends is registered with the key state.
  bool weckrufGemeldet_ = false;
  std::weak_ptr<Anlauf> anlauf_;
  int halte_ = 0;
  bool entlassen_ = false;
  e2e::Fehlversuche fehlversuche_;
  // History (e2e_verlauf_dienst.cpp).
  bool verlaufEinlesen();
  void gelesenUebernehmen(e2e::verlauf::Gelesen gelesen, const QString& namensraum);
  std::variant<e2e::verlauf::Schluessel, e2e::verlauf::KeineDatei, e2e::verlauf::Gesperrt>
  verlaufsSchluessel();
  e2e::Anhang anhangVon(const Msg& msg);
  void anhangEntsiegeln(std::int64_t id, bool isMine, e2e::Anhang anhang,
                        e2e::verlauf::Schluessel key, QString quelle,
                        std::optional<e2e::Siegel> umsiegeln);
  void anhangVersiegeln(const Msg& msg, const e2e::Siegel& siegel);

  // The stored history has been read, or there is none: only then is it
  // written, so that a history that could not be read is never replaced.
  bool verlaufGelesen_ = false;
  // The history key of ablageNamensraum_, once read or made.
  std::optional<e2e::verlauf::Schluessel> verlaufSchluessel_;
  // Messages with a file whose sealed copy the history holds (or is getting).
  std::map<std::int64_t, e2e::Anhang> anhaenge_;
  // That the old history was set aside stays shown until it is closed.
  std::optional<QString> verlaufHinweis_;
  int durchgaenge_ = 0;
  QString draft_;
  bool sending_ = false;
  std::optional<QString> uploadHinweis_;
  std::deque<std::function<void(std::shared_ptr<Belegung>)>> wartendeSendungen_;
  std::unique_ptr<ScheduledCall> sendeWarten_;
  std::map<std::int64_t, std::chrono::system_clock::time_point> geraeteSperre_;
};

}  // namespace tavrin_app
