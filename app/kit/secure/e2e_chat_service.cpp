#include "secure/e2e_chat_service.hpp"

#include <QMetaObject>
#include <QSettings>
#include <algorithm>

#include "media/private_folder.hpp"
#include "secure/e2e_empfang.hpp"
#include "secure/e2e_namen.hpp"
#include "secure/e2e_verlauf.hpp"
#include "session/friendly_message.hpp"
#include "tasks/core_task.hpp"

namespace tavrin_app {

using e2e::Satz;

const QString E2EChatService::kGesperrtText = QStringLiteral(
    "Der Schlüsselbund ist noch gesperrt. Bitte das Gerät einmal entsperren und den "
    "verschlüsselten Chat danach erneut öffnen.");
const QString E2EChatService::kOhneAnmeldungText =
    QStringLiteral("Ohne angemeldeten Benutzer gibt es keinen verschlüsselten Chat.");

namespace {

QString normalisiert(const QString& server) {
  return QString::fromStdString(binding::normalizeServerUrl(server.toStdString()));
}

}  // namespace

E2EChatService::Halt::Halt(E2EChatService* dienst) : dienst_(dienst) { ++dienst->halte_; }

E2EChatService::Halt::~Halt() {
  if (dienst_) dienst_->haltEnde();
}

void E2EChatService::haltEnde() {
  --halte_;
  if (!entlassen_ || bleibt() || !session_) return;
  session_->e2eKryptoRegister().beenden(this);
}

E2EChatService::Belegung::Belegung(std::shared_ptr<e2e::KryptoStand> stand,
                                   std::shared_ptr<Halt> halt)
    : stand_(std::move(stand)), halt_(std::move(halt)) {
  stand_->kryptoBelegt = true;
}

void E2EChatService::Belegung::freigeben() {
  if (stand_) {
    stand_->kryptoBelegt = false;
    for (auto& wecken : std::exchange(stand_->weckrufe, {})) wecken();
  }
  stand_.reset();
  halt_.reset();
}

std::shared_ptr<E2EChatService::Belegung> E2EChatService::belege() {
  return std::make_shared<Belegung>(stand_, halt());
}

// A chat waits under its own owner (server, user, conversation): only a
// window of that owner takes it back.
QString E2EChatService::verweilSchluessel(const QString& server, std::int64_t conversationId,
                                          std::int64_t currentUserId) {
  return SessionModel::entwurfsBesitzer(server, currentUserId,
                                        QStringLiteral("c") + QString::number(conversationId));
}

void E2EChatService::entlassen(std::unique_ptr<E2EChatService> dienst) {
  if (!dienst) return;
  dienst->stop();
  dienst->entlassen_ = true;
  SessionModel* session = dienst->session_;
  if (!session) return;
  // A window closed by the user's sign-out (or the server's removal) takes
  // its text along, as every composer's goes then.
  if (session->entwurfVerworfen(dienst->entwurfsBesitzer())) dienst->setDraft(QString());
  if (!dienst->bleibt()) return;
  const QString schluessel =
      verweilSchluessel(dienst->server_, dienst->conversation_.id, dienst->currentUserId_);
  session->e2eKryptoRegister().verweilen(schluessel, std::move(dienst));
}

std::unique_ptr<E2EChatService> E2EChatService::zurueckholen(
    SessionModel* session, const binding::FfiConversation& conversation,
    std::int64_t currentUserId) {
  const auto client = session ? session->client() : nullptr;
  if (!client) return nullptr;
  auto dienst = session->e2eKryptoRegister().zuruecknehmen(
      verweilSchluessel(QString::fromStdString(client->baseUrl()), conversation.id, currentUserId));
  if (!dienst) return dienst;
  dienst->entlassen_ = false;
  // A chat kept from before a new sign-in of the same user and server goes
  // on under the new one: the old sign-in's token is gone, and so are the
  // copies of its files that session had opened.
  if (dienst->client_ != client) {
    dienst->client_ = client;
    dienst->kopienErneuern();
  }
  const QString gerettet = session->entwurfZurueck(dienst->entwurfsBesitzer());
  if (dienst->draft_.isEmpty()) dienst->setDraft(gerettet);
  return dienst;
}

void E2EChatService::serverEntferntLoslassen() { setDraft(QString()); }

// A text given back after its session ended waits with the session for the
// same owner's next window, not in a chat that may never open again.
void E2EChatService::entwurfAbgeben() {
  if (!session_ || session_->client() == client_ || draft_.trimmed().isEmpty()) return;
  session_->entwurfRetten(entwurfsBesitzer(), draft_);
  setDraft(QString());
}

E2EChatService::E2EChatService(SessionModel* session, binding::FfiConversation conversation,
                               std::int64_t currentUserId, bool mitEreignissen, Umgebung umgebung,
                               QObject* parent)
    : QObject(parent),
      session_(session),
      ablage_(std::move(umgebung.bund)),
      timers_(std::move(umgebung.timers)),
      uhr_(std::move(umgebung.uhr)),
      ordner_(umgebung.ordner ? umgebung.ordner : PrivateFolder::forSecureCopies()),
      conversation_(std::move(conversation)),
      client_(session ? session->client() : nullptr),
      partnerId_(conversation_.partnerId.value_or(0)),
      currentUserId_(currentUserId) {
  server_ = client_ ? QString::fromStdString(client_->baseUrl()) : QString();
  namensraum_ = normalisiert(server_);
  ablageNamensraum_ = namensraum_;
  if (mitEreignissen && session) {
    connect(session, &SessionModel::chatEvents, this, &E2EChatService::aufEreignis);
  }
  if (session) {
    // What the end of an earlier session took from this composer.
    draft_ = session->entwurfZurueck(entwurfsBesitzer());
    // An open window's text goes to the session; a chat kept without its
    // window holds its own until its owner's next window takes it back.
    connect(session, &SessionModel::entwuerfeRetten, this, [this] {
      if (!session_ || entlassen_) return;
      session_->entwurfRetten(entwurfsBesitzer(), draft_);
      setDraft(QString());
    });
    connect(session, &SessionModel::anmeldungBestaetigt, this, [this] {
      if (hinweis_ && hinweis_->contains(SessionModel::kAnmeldungWirdGeprueft)) {
        setHinweis(QString(*hinweis_).replace(SessionModel::kAnmeldungWirdGeprueft,
                                              SessionModel::kAnmeldungGilt));
      }
    });
  }
}

QString E2EChatService::entwurfsBesitzer() const {
  return SessionModel::entwurfsBesitzer(server_, currentUserId_,
                                        QStringLiteral("e2e#") + QString::number(conversation_.id));
}

E2EChatService::~E2EChatService() = default;

QString E2EChatService::phaseName() const {
  switch (phase_.art) {
    case Phase::Art::error: return QStringLiteral("error");
    case Phase::Art::bootstrapping: return QStringLiteral("bootstrapping");
    case Phase::Art::ready: return QStringLiteral("ready");
    case Phase::Art::partnerHasNoAccount: return QStringLiteral("partnerHasNoAccount");
  }
  return {};
}

void E2EChatService::setPhase(Phase phase) {
  if (phase_ == phase) return;
  phase_ = std::move(phase);
  emit phaseChanged();
}

void E2EChatService::setHinweis(std::optional<QString> text) {
  if (hinweis_ == text) return;
  hinweis_ = std::move(text);
  emit hinweisChanged();
}

// ---- start sequence ----

void E2EChatService::start() {
  gestoppt_ = false;
  if (!anlauf_.expired()) return;
  schluesselbundGesperrt_ = false;
  if (currentUserId_ < 1 || !session_ || !client_) {
    setFehler(kOhneAnmeldungText);
    return;
  }
  // Every hop of the sequence below holds it; it ends with the last one.
  const auto anlauf = std::make_shared<Anlauf>();
  anlauf_ = anlauf;
  const QString basis = normalisiert(server_);
  const QString nutzer = e2e::nutzerNamensraum(basis, currentUserId_);
  switch (ablage_.satz(nutzer)) {
    case Satz::vollstaendig:
      fahreFort(nutzer, std::nullopt,
                altbestandLesbar(basis) ? QStringList{basis, server_} : QStringList{});
      return;
    case Satz::gesperrt:
      schluesselbundGesperrt_ = true;
      fahreFort(nutzer, std::nullopt, {});
      return;
    case Satz::unvollstaendig: waehleUndFahreFort(nutzer); return;
  }
}

void E2EChatService::waehleUndFahreFort(const QString& nutzer) {
  const auto wahl = ablage_.waehleNamensraum(server_);
  const auto gesperrt = [&] {
    schluesselbundGesperrt_ = true;
    fahreFort(nutzer, std::nullopt, {});
  };
  if (wahl.gesperrt) return gesperrt();
  switch (ablage_.satz(wahl.namensraum)) {
    case Satz::gesperrt: return gesperrt();
    case Satz::unvollstaendig: return fahreFort(nutzer, std::nullopt, {});
    case Satz::vollstaendig: break;
  }
  const auto k = ablage_.bund().lies(e2e::konto(e2e::kPickleKey, wahl.namensraum));
  const auto a = ablage_.bund().lies(e2e::konto(e2e::kAccountPickle, wahl.namensraum));
  if (std::holds_alternative<keychain::Gesperrt>(k) ||
      std::holds_alternative<keychain::Gesperrt>(a))
    return gesperrt();
  const auto key = alsWert(k) ? e2e::ausHexString(QString::fromStdString(alsWert(k)->text))
                              : std::optional<QByteArray>();
  if (!key || !alsWert(a)) return fahreFort(nutzer, std::nullopt, {});

  setPhase({Phase::Art::bootstrapping, {}});
  QStringList liste{wahl.namensraum};
  liste.append(wahl.weitere);
  pruefeBesitz(alsWert(a)->text, *key, wahl.namensraum, liste, nutzer);
}

void E2EChatService::pruefeBesitz(std::string accountPickle, QByteArray pickleKey, QString alt,
                                  QStringList liste, QString nutzer) {
  if (!session_ || !client_) return setFehler(kOhneAnmeldungText);
  const std::vector<std::uint8_t> key(pickleKey.begin(), pickleKey.end());
  runCoreTask(
      session_->tasks(), this,
      [client = client_, accountPickle = std::move(accountPickle), key, uid = currentUserId_] {
        return client->e2eZustandGehoertMir(accountPickle, key, uid);
      },
      [alt, liste, nutzer, anlauf = anlauf_.lock()](E2EChatService& self,
                                                    CoreResult<bool> antwort) {
        if (!antwort.ok()) {
          self.setFehler(QStringLiteral("Ob die Verschlüsselung auf diesem Gerät zu deinem Konto "
                                        "gehört, ließ sich nicht prüfen (") +
                         friendlyMessage(antwort.error()) +
                         QStringLiteral("). Bitte erneut versuchen."));
          return;
        }
        if (!antwort.value()) return self.fahreFort(nutzer, std::nullopt, {});
        const QString basis = normalisiert(self.server_);
        QSettings settings;
        const QString marke = e2e::einstellung(e2e::kBesitzer, basis);
        // The first confirmed owner stays the owner.
        if (!settings.contains(marke))
          settings.setValue(marke, QString::number(self.currentUserId_));
        const QStringList weitere = self.altbestandLesbar(basis) ? liste : QStringList{};
        if (self.ablage_.zielKopierbar(alt, nutzer) && self.ablage_.kopiereSatz(alt, nutzer)) {
          self.fahreFort(nutzer, std::nullopt, weitere);
        } else {
          self.fahreFort(alt, nutzer, weitere);
        }
      });
}

void E2EChatService::fahreFort(const QString& namensraum, const std::optional<QString>& ablage,
                               const QStringList& weitere) {
  namensraum_ = namensraum;
  ablageNamensraum_ = ablage.value_or(namensraum);
  weitereNamensraeume_ = weitere;
  if (session_) stand_ = session_->e2eKryptoRegister().fuer(namensraum_);
  QMetaObject::invokeMethod(
      this,
      [this, anlauf = anlauf_.lock()] { warteAufFreienStand([this, anlauf] { fortsetzung(); }); },
      Qt::QueuedConnection);
}

void E2EChatService::warteAufFreienStand(std::function<void()> weiter) {
  if (!stand_->kryptoBelegt) {
    wartenTask_.reset();
    weiter();
    return;
  }
  // However long the holder takes: the wait never gives up.
  wartenTask_ = timers_->after(
      kWarteSchritt, [self = QPointer<E2EChatService>(this), weiter = std::move(weiter)]() mutable {
        if (self) self->warteAufFreienStand(std::move(weiter));
      });
}

void E2EChatService::fortsetzung() {
  ladeVerlauf();
  // Until the store answers, the chat stays locked: a chat that went on
  // (through a key state another chat has loaded) would write its new
  // messages over the history it could not read.
  if (!verlaufGelesen_) return;
  ladeFehlversuche();
  if (partnerId_ < 1) {
    setFehler(QStringLiteral("Kein Partner für 1:1-Chat."));
    return;
  }
  loadOrBootstrap();
}

// ---- live events and receive passes ----

void E2EChatService::aufEreignis(const ChatEvent& event) {
  if (!std::holds_alternative<chat_events::E2eMessage>(event)) return;
  // Which chat the message belongs to is the pass's business: every arrival
  // of the session asks for one.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (bereit()) empfangsfolge();
      },
      Qt::QueuedConnection);
}

// Passes that follow each other at once (asked for by live events during a
// pass, or by a pass that left more) run at most kHoechstensInFolge in a
// row; then the next poll turn takes it up, so that no server can keep the
// chat in passes.
void E2EChatService::empfangsfolge() {
  if (stand_->kryptoBelegt || inFolge_ >= kHoechstensInFolge) {
    pollErneut_ = true;
    return;
  }
  auto belegung = belege();
  pollErneut_ = false;
  ++inFolge_;
  einDurchgang([this, belegung](bool mehrWartet) {
    // Between two passes the key state is free: a waiting send goes first.
    belegung->freigeben();
    if ((pollErneut_ || mehrWartet) && !gestoppt_) {
      pollErneut_ = false;
      QMetaObject::invokeMethod(
          this,
          [this] {
            if (bereit()) empfangsfolge();
          },
          Qt::QueuedConnection);
      return;
    }
    if (inFolge_ < kHoechstensInFolge) inFolge_ = 0;
  });
}

// GCC 12 takes the moves of optional texts and message variants below for
// reads of uninitialised members (false positives, as in ladeVerlauf).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
double E2EChatService::jetztSeit2001() const {
  using namespace std::chrono;
  // The reference clock's epoch, 2001-01-01 00:00:00 UTC.
  constexpr double kAb1970 = 978307200.0;
  return duration<double>(uhr_().time_since_epoch()).count() - kAb1970;
}

void E2EChatService::einDurchgang(std::function<void(bool mehrWartet)> fertig) {
  if (!session_ || !client_) return fertig(false);
  // Nothing is taken from the server that could not be kept.
  auto siegel = verlaufSiegel();
  if (!siegel) return fertig(false);
  std::set<std::int64_t> bekannt = ohneAnzeige_;
  for (const auto& msg : messages_)
    if (!msg.isMine) bekannt.insert(msg.id);
  auto sichern = passSicherung(siegel->schluessel);
  e2e::EmpfangsEingang eingang{
      .stand = {.client = client_,
                .partnerId = partnerId_,
                .accountPickle = stand_->accountPickle,
                .sitzungen = stand_->sessions,
                .fehlversuche = fehlversuche_,
                .pickleKey =
                    std::vector<std::uint8_t>(stand_->pickleKey.begin(), stand_->pickleKey.end()),
                .jetzt = jetztSeit2001(),
                .anmeldung = stand_->anmeldung,
                .bekannt = std::move(bekannt)},
      .ablegen = [ordner = QPointer<PrivateFolder>(ordner_), siegel = std::move(*siegel)](
                     std::string_view bytes, std::int64_t id) -> e2e::Ablegung {
        if (!ordner) return e2e::Platte{QStringLiteral("Kein privater Ordner")};
        return e2e::ablegen(bytes, id, *ordner, siegel);
      },
      .sichern = std::move(sichern)};
  runCoreTask(
      session_->tasks(), this, [eingang = std::move(eingang)] { return e2e::empfangen(eingang); },
      [fertig](E2EChatService& self, CoreResult<e2e::Abruf> ergebnis) {
        ++self.durchgaenge_;
        if (!ergebnis.ok()) return fertig(false);
        auto abruf = std::move(ergebnis.value());
        if (auto* fehler = std::get_if<e2e::AbrufFehler>(&abruf)) {
          self.setHinweis(QStringLiteral("Nachrichten konnten nicht abgeholt werden: ") +
                          self.anfrageText(fehler->ursache, fehler->text));
          return fertig(false);
        }
        if (std::holds_alternative<e2e::Leer>(abruf)) {
          if (self.hinweis_ && self.hinweis_->startsWith(
                                   QStringLiteral("Nachrichten konnten nicht abgeholt werden: ")))
            self.zeigeHinweis(std::nullopt);
          return fertig(false);
        }
        auto& runde = std::get<e2e::Runde>(abruf);
        // More of the partner's messages wait than a pass takes: the next
        // pass follows at once rather than after the poll gap.
        const bool mehr = runde.mehrWartet && !runde.quittungFehler && !runde.ablageFehler &&
                          !runde.sicherungsFehler;
        self.wendeAn(std::move(runde), [fertig, mehr] { fertig(mehr); });
      });
  // A dropped result still ends the pass: runCoreTask drops it only with the
  // service, whose Belegung then gives the flag back. Whatever the pass
  // acknowledged is on disk already.
}

// What the pass stores off the main thread before it acknowledges: its new
// history entries as a piece, then the key state. A message stored whose
// key state did not follow comes again and catches it up.
std::function<std::optional<QString>(const e2e::PassStand&)> E2EChatService::passSicherung(
    const e2e::verlauf::Schluessel& key) {
  return [schreiber = verlaufSchreiber(), key, bund = ablage_.bundGeteilt(),
          sitzungen = e2e::einstellung(e2e::kSessions, namensraum_),
          identitaeten = e2e::einstellung(e2e::kSitzungsIdentitaet, namensraum_),
          fehlversuche = fehlversucheSchluessel(),
          konto = e2e::konto(e2e::kAccountPickle, namensraum_),
          gespeichert = stand_->pickleUngesichert ? std::string() : stand_->accountPickle](
             const e2e::PassStand& pass) -> std::optional<QString> {
    const QString keinStand = QStringLiteral("der Schlüsselstand ließ sich nicht sichern");
    if (!pass.neue.empty() && (!schreiber || !schreiber->anhaengen(key, pass.neue)))
      return QStringLiteral("der Verlauf ließ sich nicht schreiben");
    if (!e2e::Ablage::saveSessions(sitzungen, pass.sitzungen)) return keinStand;
    if (!e2e::Ablage::merkeIdentitaeten(identitaeten, pass.identitaeten)) return keinStand;
    if (pass.accountPickle != gespeichert && !bund->set(pass.accountPickle, konto))
      return keinStand;
    if (!e2e::Ablage::speichereFehlversuche(fehlversuche, pass.fehlversuche)) return keinStand;
    return std::nullopt;
  };
}

// A refusal of the sign-in reads as the session's check of it.
QString E2EChatService::anfrageText(const std::exception_ptr& ursache, const QString& text) {
  if (!session_ || !ursache || session_->client() != client_) return text;
  return session_->anfrageFehler(ursache);
}

// The pass stored its state: here it is only taken over.
void E2EChatService::wendeAn(e2e::Runde runde, std::function<void()> fertig) {
  if (runde.sicherungsFehler) {
    setHinweis(QStringLiteral("Neue Nachrichten ließen sich nicht sichern (") +
               *runde.sicherungsFehler +
               QStringLiteral("). Sie bleiben auf dem Server und werden erneut abgeholt."));
    return fertig();
  }
  if (runde.quittungFehler) {
    setHinweis(QStringLiteral("Empfang konnte nicht bestätigt werden: ") +
               anfrageText(runde.quittungUrsache, *runde.quittungFehler));
  } else if (runde.ablageFehler) {
    setHinweis(QStringLiteral("Eine Nachricht konnte nicht gespeichert werden (") +
               *runde.ablageFehler +
               QStringLiteral("). Sie bleibt auf dem Server und wird erneut abgeholt."));
  } else {
    zeigeHinweis(verlaufHinweis_);
  }
  stand_->sessions = std::move(runde.sitzungen);
  stand_->accountPickle = std::move(runde.accountPickle);
  stand_->pickleUngesichert = false;
  fehlversuche_ = std::move(runde.fehlversuche);
  ohneAnzeige_.insert(runde.ohneAnzeige.begin(), runde.ohneAnzeige.end());
  for (const auto& msg : runde.neue) {
    if (!std::holds_alternative<Msg::Text>(msg.kind) &&
        !std::holds_alternative<Msg::Unlesbar>(msg.kind))
      anhaenge_[msg.id] = anhangAus(msg);
  }
  // The pieces are joined into the whole history now and then, off the
  // main thread.
  if (einfuegen(std::move(runde.neue)) && verlaufSchreiber()->stuecke() >= kStueckeJeVerlauf)
    sichereVerlauf();
  refillOTKs(std::move(fertig));
}
#pragma GCC diagnostic pop

void E2EChatService::startPolling() {
  pollTask_.reset();
  if (gestoppt_) return;
  pollRunde();
}

// A turn passes first and sleeps after. A partner without devices is asked
// again on each turn, so that the chat opens once one is registered.
void E2EChatService::pollRunde() {
  inFolge_ = 0;
  if (bereit()) {
    empfangsfolge();
  } else if (phase_.art == Phase::Art::partnerHasNoAccount) {
    pruefePartnerGeraete();
  }
  pollTask_ = timers_->after(kPollAbstand, [self = QPointer<E2EChatService>(this)] {
    if (self && !self->gestoppt_) self->pollRunde();
  });
}

void E2EChatService::pruefePartnerGeraete() {
  if (!session_ || !client_) return;
  runCoreTask(
      session_->tasks(), this,
      [client = client_, partner = partnerId_] { return !client->e2eGetIdentity(partner).empty(); },
      [](E2EChatService& self, CoreResult<bool> hatGeraet) {
        if (hatGeraet.ok() && hatGeraet.value() &&
            self.phase_.art == Phase::Art::partnerHasNoAccount)
          self.setPhase({Phase::Art::ready, {}});
      });
}

// The stored account is rewritten only when it changed: most passes open no
// new session and leave it as it was.
void E2EChatService::schreibeKontoPickle(const std::string& neu) {
  if (neu == stand_->accountPickle && !stand_->pickleUngesichert) return;
  stand_->accountPickle = neu;
  // A refused write leaves the committed state in memory; the next one retries.
  stand_->pickleUngesichert =
      !ablage_.bund().set(stand_->accountPickle, e2e::konto(e2e::kAccountPickle, namensraum_));
}

void E2EChatService::stop() {
  gestoppt_ = true;
  pollTask_.reset();
}

// ---- storage of this chat ----

bool E2EChatService::altbestandLesbar(const QString& namensraum) const {
  return e2e::Ablage::altbestandLesbar(namensraum, currentUserId_);
}

void E2EChatService::uebernimmNachrichten(std::vector<Msg> neue) {
  if (einfuegen(std::move(neue))) sichereVerlauf();
}

bool E2EChatService::einfuegen(std::vector<Msg> neue) {
  if (neue.empty()) return false;
  for (auto& msg : neue) {
    const auto pos = std::lower_bound(messages_.begin(), messages_.end(), msg.id,
                                      [](const Msg& m, std::int64_t id) { return m.id < id; });
    if (pos != messages_.end() && pos->id == msg.id) continue;
    messages_.insert(pos, std::move(msg));
  }
  emit messagesChanged();
  return true;
}

namespace {
QString fehlversucheUnter(const QString& namensraum, std::int64_t conversationId) {
  return e2e::einstellung(e2e::kFehlversuche, e2e::adressSchluessel(namensraum) + '-' +
                                                  QString::number(conversationId));
}
}  // namespace

QString E2EChatService::fehlversucheSchluessel() const {
  return fehlversucheUnter(ablageNamensraum_, conversation_.id);
}

void E2EChatService::ladeFehlversuche() {
  QStringList reihe{ablageNamensraum_};
  reihe.append(weitereNamensraeume_);
  for (const QString& ns : reihe) {
    if (auto tabelle = e2e::Ablage::leseFehlversuche(fehlversucheUnter(ns, conversation_.id))) {
      fehlversuche_ = std::move(*tabelle);
      return;
    }
  }
}

void E2EChatService::speichereFehlversuche() {
  e2e::Ablage::speichereFehlversuche(fehlversucheSchluessel(), fehlversuche_);
}

bool E2EChatService::saveSessions() {
  return e2e::Ablage::saveSessions(e2e::einstellung(e2e::kSessions, namensraum_), stand_->sessions);
}

std::map<std::int64_t, std::string> E2EChatService::sitzungsIdentitaeten() const {
  return e2e::Ablage::loadSessions(e2e::einstellung(e2e::kSitzungsIdentitaet, namensraum_));
}

// Written after the sessions: a key that did not stick leaves its session
// without one, which is used as before and gets its key at the next send.
void E2EChatService::merkeSitzungsIdentitaeten(const std::map<std::int64_t, std::string>& neu) {
  e2e::Ablage::merkeIdentitaeten(e2e::einstellung(e2e::kSitzungsIdentitaet, namensraum_), neu);
}

std::shared_ptr<e2e::VerlaufSchreiber> E2EChatService::verlaufSchreiber() {
  if (!session_) return nullptr;
  verlaufSchreiber_ =
      session_->e2eKryptoRegister().verlaufSchreiber(ablageNamensraum_, conversation_.id);
  return verlaufSchreiber_;
}

}  // namespace tavrin_app
