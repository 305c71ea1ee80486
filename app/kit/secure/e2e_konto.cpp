// The device account of a key namespace: loaded into the shared state when a
// chat starts, or created, stored and published when none is stored; and the
// server's stock of one-time keys, topped up when it runs low.
#include <sodium.h>

#include <QMetaObject>
#include <QSettings>
#include <stdexcept>

#include "secure/e2e_chat_service.hpp"
#include "secure/e2e_namen.hpp"
#include "session/friendly_message.hpp"
#include "tasks/core_task.hpp"

namespace tavrin_app {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kPickleKeyLaenge = 32;
constexpr std::uint32_t kSchluesselJeGeneration = 50;
// The stock is refilled at 19 keys or fewer: 19 left brings 50 new ones, 20 left brings none.
constexpr std::int64_t kNachfuellSchwelle = 19;
constexpr std::size_t kHoechstensJeAnfrage = 200;

Bytes zufallsSchluessel() {
  // sodium_init gives 1 when it has run before, so only a negative value is a failure and repeated
  // calls are fine.
  if (sodium_init() < 0) throw std::runtime_error("Der Zufallsgenerator ist nicht verfügbar.");
  Bytes key(kPickleKeyLaenge);
  randombytes_buf(key.data(), key.size());
  return key;
}

QByteArray alsQBytes(const Bytes& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qsizetype>(bytes.size()));
}

}  // namespace

// What the worker creates, passed by shared pointer through the steps up to publication.
// otks.accountPickle is the state to keep: it was made from init.accountPickle and also holds the
// private halves of the one-time keys.
struct E2EChatService::NeuesKonto {
  Bytes pickleKey;
  binding::FfiE2eAccountInit init;
  binding::FfiE2eGeneratedOtks otks;
};

// Ends in one of three ways: ready with the account from the shared state or the stores, an error
// when the key store is locked, or the creation of a new account, which reports ready only after
// publication.
void E2EChatService::loadOrBootstrap() {
  if (stand_->geladen) {
    setPhase({Phase::Art::ready, {}});
    folgeAufgabe();
    return;
  }
  const auto& bund = ablage_.bund();
  const auto k = bund.lies(e2e::konto(e2e::kPickleKey, namensraum_));
  const auto a = bund.lies(e2e::konto(e2e::kAccountPickle, namensraum_));
  // Checked before asking for values: a locked store must not pass for an empty one, or
  // erstelleKonto would replace an account that still exists.
  if (schluesselbundGesperrt_ || std::holds_alternative<keychain::Gesperrt>(k) ||
      std::holds_alternative<keychain::Gesperrt>(a)) {
    setFehler(kGesperrtText);
    return;
  }
  const auto key = alsWert(k) ? e2e::ausHexString(QString::fromStdString(alsWert(k)->text))
                              : std::optional<QByteArray>();
  if (!key || !alsWert(a)) {
    erstelleKonto();
    return;
  }
  QSettings settings;
  stand_->pickleKey = *key;
  stand_->accountPickle = alsWert(a)->text;
  // 0 stands for an id not known yet: neuesKontoAblegen writes it before the server has answered,
  // and a value that is no number ends up the same.
  stand_->myAccountId =
      e2e::dezimalZahl(
          settings.value(e2e::einstellung(e2e::kAccountId, namensraum_), "0").toString())
          .value_or(0);
  stand_->myIdentityCurve25519 =
      settings.value(e2e::einstellung(e2e::kIdentity, namensraum_)).toString().toStdString();
  stand_->sessions = e2e::Ablage::loadSessions(e2e::einstellung(e2e::kSessions, namensraum_));
  stand_->geladen = true;
  setPhase({Phase::Art::ready, {}});
  folgeAufgabe();
}

// Queued, so that the caller finishes first and the work runs from the event loop; with this as
// context it is dropped if the chat is destroyed before. Polling starts once the refill is done or
// skipped.
void E2EChatService::folgeAufgabe() {
  QMetaObject::invokeMethod(
      this, [this] { refillOTKsIfNeeded([this] { startPolling(); }); }, Qt::QueuedConnection);
}

void E2EChatService::refillOTKsIfNeeded(std::function<void()> danach) {
  // danach runs on the skipped path too, otherwise a busy key state would keep polling from
  // starting.
  if (phase_.art != Phase::Art::ready || stand_->kryptoBelegt) {
    danach();
    return;
  }
  auto belegung = belege();
  // A pass asked for meanwhile is the poll loop's first turn, which follows.
  refillOTKs([belegung, danach = std::move(danach)] {
    // Released before danach, so that what it starts does not find the key state still held by the
    // refill.
    belegung->freigeben();
    danach();
  });
}

std::vector<binding::FfiE2eOtk> E2EChatService::zumNachfuellen(
    std::vector<binding::FfiE2eOtk> generiert) {
  if (generiert.size() > kHoechstensJeAnfrage)
    generiert.erase(generiert.begin() + kHoechstensJeAnfrage, generiert.end());
  return generiert;
}

// The worker gives nullopt when the stock suffices, else the account pickle to store. It works on
// copies of key and pickle, so both are changed only in the callback afterwards.
void E2EChatService::refillOTKs(std::function<void()> fertig) {
  if (!session_ || !client_) return fertig();
  const Bytes key(stand_->pickleKey.begin(), stand_->pickleKey.end());
  const std::string p0 = stand_->accountPickle;
  runCoreTask(
      session_->tasks(), this,
      [client = client_, anmeldung = stand_->anmeldung, key, p0]() -> std::optional<std::string> {
        const e2e::Konto konto{*client, p0, key};
        const auto ensured = anmeldung->sicherstellen(konto);
        if (ensured.otksRemaining > kNachfuellSchwelle) return std::nullopt;
        auto generated = binding::e2eGenerateOneTimeKeys(p0, key, kSchluesselJeGeneration);
        const auto otks = zumNachfuellen(std::move(generated.otks));
        anmeldung->mitKonto(konto, [&] { return client->e2eRefillOtks(otks); });
        // From here the server has the new public keys. If marking them fails, the generated
        // pickle is still returned: losing it would lose their private halves, and messages made
        // with those keys could not be read.
        try {
          return binding::e2eMarkOtksPublished(generated.accountPickle, key);
        } catch (...) {
          return generated.accountPickle;
        }
      },
      // The caller's busy flag holds the chat, so the private halves of keys
      // the server took are committed even after the window has gone.
      [p0, fertig = std::move(fertig)](E2EChatService& self,
                                       CoreResult<std::optional<std::string>> result) {
        // A failed refill is passed over silently: the old pickle stays and fertig still runs, so
        // polling goes on.
        if (result.ok() && result.value()) {
          if (self.stand_->accountPickle != p0) {
            self.setHinweis(
                QStringLiteral("Nachschub an Einmalschlüsseln kollidierte mit einem Empfang."));
          }
          self.schreibeKontoPickle(*result.value());
        }
        fertig();
      });
}

// The creation holds the namespace's busy flag: a second start of this chat,
// or another chat of the namespace, waits for it and then loads its account
// instead of making one of its own.
void E2EChatService::erstelleKonto() {
  if (!session_ || !client_) return setFehler(kOhneAnmeldungText);
  runCoreTask(
      session_->tasks(), this,
      [] {
        auto neu = std::make_shared<NeuesKonto>();
        neu->pickleKey = zufallsSchluessel();
        neu->init = binding::e2eCreateAccount(neu->pickleKey);
        neu->otks = binding::e2eGenerateOneTimeKeys(neu->init.accountPickle, neu->pickleKey,
                                                    kSchluesselJeGeneration);
        return neu;
      },
      [belegung = belege(), anlauf = anlauf_.lock()](
          E2EChatService& self, CoreResult<std::shared_ptr<NeuesKonto>> result) {
        if (!result.ok()) return self.setFehler(friendlyMessage(result.error()));
        self.neuesKontoAblegen(std::move(result.value()), belegung);
      });
}

// Publishing keys that no install holds would leave the server with a device
// nobody can use: only keys the stores took are published, and only while
// the chat still exists.
void E2EChatService::neuesKontoAblegen(std::shared_ptr<NeuesKonto> neu,
                                       std::shared_ptr<Belegung> belegung) {
  const auto& bund = ablage_.bund();
  const std::string hex = e2e::hexString(alsQBytes(neu->pickleKey)).toStdString();
  // The pickle is written only if the key was, as && stops at the first failure.
  bool abgelegt = bund.set(hex, e2e::konto(e2e::kPickleKey, namensraum_)) &&
                  bund.set(neu->otks.accountPickle, e2e::konto(e2e::kAccountPickle, namensraum_));
  QSettings settings;
  settings.setValue(e2e::einstellung(e2e::kAccountId, namensraum_), QStringLiteral("0"));
  settings.setValue(e2e::einstellung(e2e::kIdentity, namensraum_),
                    QString::fromStdString(neu->init.identityKeys.curve25519));
  // setValue may only buffer; write errors show in status() after sync().
  settings.sync();
  abgelegt = abgelegt && settings.status() == QSettings::NoError;
  if (!abgelegt) {
    setFehler(
        QStringLiteral("Die neuen Schlüssel ließen sich nicht auf diesem Gerät sichern. "
                       "Bitte den verschlüsselten Chat erneut öffnen."));
    return;
  }
  // The keys are on disk by now: if the session is gone or publishing fails, the next
  // loadOrBootstrap finds them and loads this account instead of making another.
  if (!session_) return setFehler(kOhneAnmeldungText);
  runCoreTask(
      session_->tasks(), this,
      [client = client_, anmeldung = stand_->anmeldung, neu] {
        auto antwort = client->e2ePublishKeys(neu->init.identityKeys.ed25519,
                                              neu->init.identityKeys.curve25519, neu->otks.otks);
        anmeldung->bestaetigt(*client);
        std::string markiert;
        try {
          markiert = binding::e2eMarkOtksPublished(neu->otks.accountPickle, neu->pickleKey);
        } catch (...) {
          // The stored pickle serves on as it is; being equal to otks.accountPickle, it also tells
          // neuesKontoVeroeffentlicht that nothing needs writing.
          markiert = neu->otks.accountPickle;
        }
        return std::make_pair(std::move(antwort), std::move(markiert));
      },
      [neu, belegung, anlauf = anlauf_.lock()](
          E2EChatService& self,
          CoreResult<std::pair<binding::FfiE2ePublishKeysResponse, std::string>> result) {
        if (!result.ok()) return self.setFehler(friendlyMessage(result.error()));
        self.neuesKontoVeroeffentlicht(neu, result.value().first, std::move(result.value().second),
                                       belegung);
      });
}

void E2EChatService::neuesKontoVeroeffentlicht(const std::shared_ptr<NeuesKonto>& neu,
                                               const binding::FfiE2ePublishKeysResponse& antwort,
                                               std::string markiert,
                                               std::shared_ptr<Belegung> belegung) {
  stand_->pickleKey = alsQBytes(neu->pickleKey);
  stand_->accountPickle = markiert;
  stand_->myAccountId = antwort.accountId;
  stand_->myIdentityCurve25519 = neu->init.identityKeys.curve25519;
  // Sessions of an earlier account do not fit the new keys; saveSessions below writes the emptied
  // set.
  stand_->sessions.clear();
  // The pickle key stands since the keys were stored; the account only
  // changed when marking its keys as published worked.
  if (markiert != neu->otks.accountPickle) {
    // A failed write does not undo the start: the store still has the pickle from before the
    // marking, with the same private keys, and the flag records that the newer one is unsaved.
    stand_->pickleUngesichert =
        !ablage_.bund().set(markiert, e2e::konto(e2e::kAccountPickle, namensraum_));
  }
  QSettings settings;
  settings.setValue(e2e::einstellung(e2e::kAccountId, namensraum_),
                    QString::number(antwort.accountId));
  settings.setValue(e2e::einstellung(e2e::kIdentity, namensraum_),
                    QString::fromStdString(neu->init.identityKeys.curve25519));
  saveSessions();
  stand_->geladen = true;
  setPhase({Phase::Art::ready, {}});
  // No refill comes first as in folgeAufgabe: a batch of 50 was just published, well above the
  // threshold.
  belegung->freigeben();
  startPolling();
}

}  // namespace tavrin_app
