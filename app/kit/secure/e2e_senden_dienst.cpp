// Sending of a secure chat: the composer's text and every payload go to all
// devices of the partner under the namespace's busy flag. Each new session
// state is committed on the main thread before its ciphertext is posted.
#include <QPointer>

#include "secure/e2e_chat_service.hpp"
#include "secure/e2e_payload.hpp"
#include "secure/e2e_senden.hpp"
#include "session/friendly_message.hpp"
#include "tasks/core_task.hpp"

namespace tavrin_app {

namespace {
using Bytes = std::vector<std::uint8_t>;
}  // namespace

void E2EChatService::setDraft(const QString& text) {
  if (draft_ == text) return;
  draft_ = text;
  emit draftChanged();
}

void E2EChatService::setSending(bool sending) {
  if (sending_ == sending) return;
  sending_ = sending;
  emit sendingChanged();
}

void E2EChatService::send() {
  const QString text = draft_.trimmed();
  if (text.isEmpty() || phase_.art != Phase::Art::ready) return;
  setDraft(QString());
  e2e::E2EPayload payload{.kind = "text",
                          .body = text.toStdString(),
                          .data_b64 = std::nullopt,
                          .filename = std::nullopt,
                          .mime_type = std::nullopt,
                          .waveform_b64 = std::nullopt,
                          .duration_secs = std::nullopt,
                          .poster_b64 = std::nullopt,
                          .width = std::nullopt,
                          .height = std::nullopt};
  // The text comes back without pushing out what was typed meanwhile or
  // what an earlier failed send gave back.
  sendPayload(payload, Msg::Text{text}, [self = QPointer<E2EChatService>(this), text] {
    if (!self) return;
    const QString jetzt = self->draft_.trimmed();
    if (jetzt == text) return;
    self->setDraft(jetzt.isEmpty() ? text : self->draft_ + '\n' + text);
  });
}

void E2EChatService::sendPayload(const e2e::E2EPayload& payload, Msg::Kind optimisticKind,
                                 std::function<void()> restoreDraft) {
  setSending(true);
  const auto jetzt = uhr_();
  std::erase_if(geraeteSperre_, [&](const auto& eintrag) { return eintrag.second <= jetzt; });
  std::set<std::int64_t> gesperrt;
  for (const auto& [id, bis] : geraeteSperre_) gesperrt.insert(id);
  const auto text = e2e::klartext(payload);
  if (!text) {
    setFehler(QStringLiteral("Payload-Encoding fehlgeschlagen."));
    setSending(false);
    return;
  }
  Bytes klartext(text->begin(), text->end());
  // A queued send holds the chat as a running one does: it goes out even
  // when the window closes before its turn.
  wartendeSendungen_.push_back(
      [this, gehalten = halt(), klartext = std::move(klartext), gesperrt = std::move(gesperrt),
       kind = std::move(optimisticKind),
       restore = std::move(restoreDraft)](std::shared_ptr<Belegung> belegung) mutable {
        sendeUnterBelegung(std::move(belegung), std::move(klartext), std::move(gesperrt),
                           std::move(kind), std::move(restore));
      });
  naechsteSendung();
}

void E2EChatService::naechsteSendung() {
  if (wartendeSendungen_.empty() || sendeWarten_) return;
  if (stand_->kryptoBelegt) {
    // The holder wakes the send when it gives the flag back, ahead of a
    // pass that follows; the 200 ms steps are the wait's floor.
    if (!weckrufGemeldet_) {
      weckrufGemeldet_ = true;
      stand_->weckrufe.push_back([self = QPointer<E2EChatService>(this)] {
        if (!self) return;
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
              if (self) self->sendungWecken();
            },
            Qt::QueuedConnection);
      });
    }
    sendeWarten_ = timers_->after(kWarteSchritt, [self = QPointer<E2EChatService>(this)] {
      if (!self) return;
      self->sendeWarten_.reset();
      self->naechsteSendung();
    });
    return;
  }
  auto sendung = std::move(wartendeSendungen_.front());
  wartendeSendungen_.pop_front();
  sendung(belege());
}

void E2EChatService::sendungWecken() {
  weckrufGemeldet_ = false;
  sendeWarten_.reset();
  naechsteSendung();
}

void E2EChatService::sendeFehler(const QString& text, const std::function<void()>& restore) {
  setSending(false);
  setFehler(text);
  if (restore) restore();
  entwurfAbgeben();
}

// A sign-in the server refused is the session's end, not this chat's fault:
// the history and the composer with the text given back stay in view, and
// the hint says that the sign-in is being checked. A send stopped because
// its session ended gives its text to the session.
void E2EChatService::sendeFehler(const std::exception_ptr& fehler,
                                 const std::function<void()>& restore) {
  if (session_ && session_->client() != client_) {
    setSending(false);
    if (restore) restore();
    return entwurfAbgeben();
  }
  if (!istAnmeldungAbgelehnt(fehler)) return sendeFehler(friendlyMessage(fehler), restore);
  setSending(false);
  setHinweis(SessionModel::anfrageFehler(session_, fehler));
  if (restore) restore();
}

void E2EChatService::sendeUnterBelegung(std::shared_ptr<Belegung> belegung, Bytes klartext,
                                        std::set<std::int64_t> gesperrt, Msg::Kind kind,
                                        std::function<void()> restore) {
  if (!session_ || !client_) {
    sendeFehler(kOhneAnmeldungText, restore);
    return nachDemSenden(std::move(belegung));
  }
  e2e::SendeEingang eingang{.client = client_,
                            .partnerId = partnerId_,
                            .gesperrt = std::move(gesperrt),
                            .klartext = std::move(klartext),
                            .pickleKey = Bytes(stand_->pickleKey.begin(), stand_->pickleKey.end()),
                            .accountPickle = stand_->accountPickle,
                            .sitzungen = stand_->sessions,
                            .identitaeten = sitzungsIdentitaeten()};
  runCoreTask(
      session_->tasks(), this,
      [eingang = std::move(eingang), anmeldung = stand_->anmeldung] {
        // A new sign-in may not know the account yet: made sure of first.
        anmeldung->sichern({*eingang.client, eingang.accountPickle, eingang.pickleKey});
        return e2e::vorbereiten(eingang);
      },
      [belegung, kind = std::move(kind), restore = std::move(restore)](
          E2EChatService& self, CoreResult<e2e::Vorbereitung> ergebnis) mutable {
        if (!ergebnis.ok()) {
          self.sendeFehler(ergebnis.error(), restore);
          return self.nachDemSenden(std::move(belegung));
        }
        auto& vorbereitung = ergebnis.value();
        if (auto* fehler = std::get_if<e2e::SendeFehler>(&vorbereitung)) {
          self.sendeFehler(fehler->fehler, restore);
          return self.nachDemSenden(std::move(belegung));
        }
        if (std::holds_alternative<e2e::KeinGeraet>(vorbereitung)) {
          // The text waits in the composer until the partner has a device.
          self.setSending(false);
          self.setPhase({Phase::Art::partnerHasNoAccount, {}});
          if (restore) restore();
          return self.nachDemSenden(std::move(belegung));
        }
        auto& bereit = std::get<e2e::Vorbereitet>(vorbereitung);
        // Commit in device order; the first state that does not stick stops
        // the pass, and nothing from it on is posted.
        std::vector<e2e::Verschluesselt> gesichert;
        e2e::SitzungsIdentitaeten identitaeten;
        bool nichtGesichert = false;
        for (auto& ziel : bereit.ziele) {
          if (!self.festschreibenSitzung(ziel.geraet, ziel.sessionPickle)) {
            nichtGesichert = true;
            break;
          }
          identitaeten[ziel.geraet] = ziel.identitaet;
          gesichert.push_back(std::move(ziel));
        }
        self.merkeSitzungsIdentitaeten(identitaeten);
        self.zustellenUnterBelegung(std::move(belegung), std::move(gesichert),
                                    std::move(bereit.tot), bereit.letzterFehler, nichtGesichert,
                                    std::move(kind), std::move(restore));
      });
}

void E2EChatService::zustellenUnterBelegung(std::shared_ptr<Belegung> belegung,
                                            std::vector<e2e::Verschluesselt> gesichert,
                                            std::vector<std::int64_t> tot,
                                            std::exception_ptr letzterFehler, bool nichtGesichert,
                                            Msg::Kind kind, std::function<void()> restore) {
  runCoreTask(
      session_->tasks(), this,
      [client = client_, anmeldung = stand_->anmeldung, accountPickle = stand_->accountPickle,
       key = Bytes(stand_->pickleKey.begin(), stand_->pickleKey.end()),
       gesichert = std::move(gesichert), letzterFehler] {
        return e2e::zustellen({*client, accountPickle, key}, anmeldung.get(), gesichert,
                              letzterFehler);
      },
      [belegung, tot = std::move(tot), nichtGesichert, kind = std::move(kind),
       restore = std::move(restore)](E2EChatService& self,
                                     CoreResult<e2e::SendeErgebnis> ergebnis) mutable {
        self.merkeTotegeraete(tot);
        if (ergebnis.ok() && ergebnis.value().zugestellt > 0) {
          self.messages_.push_back({ergebnis.value().ersteKennung, true, std::move(kind)});
          emit self.messagesChanged();
          self.sichereVerlauf();
          self.setSending(false);
        } else if (nichtGesichert) {
          self.sendeFehler(
              QStringLiteral("Nicht gesendet: der Sitzungsstand ließ sich nicht sichern."),
              restore);
        } else if (!ergebnis.ok() || ergebnis.value().letzterFehler) {
          self.sendeFehler(ergebnis.ok() ? ergebnis.value().letzterFehler : ergebnis.error(),
                           restore);
        } else {
          self.sendeFehler(QStringLiteral("Kein Gerät des Partners konnte erreicht werden (keine "
                                          "Einmalschlüssel vorrätig)."),
                           restore);
        }
        self.nachDemSenden(std::move(belegung));
      });
}

void E2EChatService::nachDemSenden(std::shared_ptr<Belegung> belegung) {
  belegung->freigeben();
  // The next queued send takes the flag at once, not a wait step later.
  sendeWarten_.reset();
  if (pollErneut_) {
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (bereit()) empfangsfolge();
        },
        Qt::QueuedConnection);
  }
  naechsteSendung();
}

bool E2EChatService::festschreibenSitzung(std::int64_t geraet, const std::string& pickle) {
  const auto vorher = stand_->sessions.find(geraet) != stand_->sessions.end()
                          ? std::optional(stand_->sessions[geraet])
                          : std::nullopt;
  stand_->sessions[geraet] = pickle;
  const bool gesichert = [&] {
    if (!saveSessions()) return false;
    const auto gelesen = e2e::Ablage::loadSessions(e2e::einstellung(e2e::kSessions, namensraum_));
    const auto eintrag = gelesen.find(geraet);
    return eintrag != gelesen.end() && eintrag->second == pickle;
  }();
  // A state whose ciphertext never leaves stays out of memory as it stayed
  // out of the store.
  if (!gesichert) {
    if (vorher) {
      stand_->sessions[geraet] = *vorher;
    } else {
      stand_->sessions.erase(geraet);
    }
  }
  return gesichert;
}

void E2EChatService::merkeTotegeraete(const std::vector<std::int64_t>& geraete) {
  if (geraete.empty()) return;
  const auto bis = uhr_() + kGeraeteSperre;
  for (auto id : geraete) geraeteSperre_[id] = bis;
}

}  // namespace tavrin_app
