// The secure chat service over the stand-in server and a real keyring on a
// private bus: namespaces, the shared key state, the busy flag, the device
// account and the one-time keys.
// glib names a field "signals": its headers come before Qt's.
#include "keychain/keyring_daemon.hpp"
#include "registered_test.hpp"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <memory>
#include <optional>

#include "e2e_welt.hpp"
#include "private_home.hpp"
#include "secure/e2e_krypto_stand.hpp"
#include "server/e2e_store.hpp"
#include "xbind/app_proxies.hpp"

namespace e2e_chat_service_test {

using namespace std::chrono_literals;
using tavrin_app::E2EChatService;
using Phase = E2EChatService::Phase;
namespace b = tavrin_app::binding;
namespace e2e = tavrin_app::e2e;
namespace keychain = tavrin_app::keychain;

namespace {

// Thirty-two bytes that are all alike, so a test gets a repeatable key: schluessel(0x11) and
// schluessel(0x22) differ in every byte.
std::vector<std::uint8_t> schluessel(std::uint8_t fuellung) {
  return std::vector<std::uint8_t>(32, fuellung);
}

// The keyring entries hold text, so key bytes go through the same e2e::hexString the tests use to
// compare with the service's own entry.
QString hex(const std::vector<std::uint8_t>& bytes) {
  return e2e::hexString(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<qsizetype>(bytes.size())));
}

// init builds a new world before each test and cleanup takes it down after. The services are
// locals of the test functions, so they are gone before cleanup runs. Tests run on manual timers:
// a poll turn or a wait step comes only when a test fires it.
class E2EChatServiceTest : public QObject {
  Q_OBJECT

 private:
  // One folder for the whole run, chosen once in initTestCase; cleanup deletes it between tests.
  QTemporaryDir home_;
  e2e_test::E2eWelt welt_;
  // Watches the keyring: it counts account reads and writes, and verweigere can refuse a write.
  // The write counts are not reset between tests, so a test compares them with a value it took
  // earlier.
  e2e_test::BeobachteterBund bund_;

  QString server() const { return QString::fromStdString(welt_.world->server.base_url()); }
  // The base namespace: the server URL in normalised form, without a user. Older entries can lie
  // here, and nutzer() is derived from it and Anna's id.
  QString basis() const {
    return QString::fromStdString(b::normalizeServerUrl(welt_.world->server.base_url()));
  }
  QString nutzer() const { return e2e::nutzerNamensraum(basis(), welt_.world->anna.id); }

  // A 0 means none: dienst(0) has no partner and dienst(-1, 0) no signed-in user. The default -1
  // leaves the choice to the world.
  std::unique_ptr<E2EChatService> dienst(std::int64_t partner = -1, std::int64_t userId = -1) {
    return welt_.dienst(bund_.bund(), partner, userId);
  }

  // Counts requests of one action since the world was built. Tests that start from a running chat
  // take the number first and compare the difference.
  std::size_t anfragen(const char* action) { return welt_.anfragen(action); }

  // Anna's server-side device accounts.
  std::vector<tavrin_test::DeviceAccount> geraeteVonAnna() {
    // The accounts are copied inside the state callback, so the result is a snapshot; ask again
    // after anything that may change the server.
    std::vector<tavrin_test::DeviceAccount> geraete;
    welt_.world->server.state().with([&](tavrin_test::StateData& data) {
      for (const auto& account : data.area<tavrin_test::E2eData>().accounts)
        if (account.user_id == welt_.world->anna.id) geraete.push_back(account);
    });
    return geraete;
  }

  // A failed QTRY_COMPARE leaves only this helper, and the calling test goes on. The helper fires
  // no manual timer, so it suits starts that need not wait for the busy flag.
  void bisBereit(E2EChatService& s) {
    s.start();
    QTRY_COMPARE(s.phase().art, Phase::Art::ready);
  }

  // The follow-up of a start is over once its first pass has run and the
  // poll turn is waiting.
  void bisRuhig(const E2EChatService& s) {
    // Exactly one pending timer is expected, so call this while a single service is alive: a
    // second one adds a timer of its own and the condition would not hold.
    QTRY_VERIFY(welt_.timers->pending() == 1 && s.durchgaenge() > 0 && !s.stand().kryptoBelegt);
  }

  // A stored account of Anna in a namespace; on the server when `oeffentlich`.
  std::string legeKontoAn(const QString& ns, std::uint8_t fuellung, bool oeffentlich) {
    // The fill byte determines the key and so tells stored accounts apart, while the account
    // itself is newly generated on each call.
    const auto key = schluessel(fuellung);
    const auto init = b::e2eCreateAccount(key);
    if (oeffentlich) {
      // Published through Anna's session, which makes the device hers, and with an empty list of
      // one-time keys. A service that takes this account over therefore finds none left on the
      // server and refills.
      const auto client = welt_.session->client();
      client->e2ePublishKeys(init.identityKeys.ed25519, init.identityKeys.curve25519, {});
    }
    // The account pickle was made with this key, so both entries must lie in the same namespace to
    // be usable.
    keychain::set(hex(key).toStdString(), e2e::konto(e2e::kPickleKey, ns));
    keychain::set(init.accountPickle, e2e::konto(e2e::kAccountPickle, ns));
    // The public identity key goes to the settings, not to the keyring. No account id is stored
    // here.
    QSettings().setValue(e2e::einstellung(e2e::kIdentity, ns),
                         QString::fromStdString(init.identityKeys.curve25519));
    return init.accountPickle;
  }

 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    tavrin_test::usePrivateHome(home_);
  }

  // A test may leave a refusing verweigere behind, as aRefusedStoreWritePublishesNothing does, so
  // it is set back to allowing all writes.
  void init() {
    welt_.aufbauen();
    bund_.lesungen.clear();
    bund_.verweigere = [](std::string_view) { return false; };
  }

  // The world goes first, then the folder it worked in, so that no key or setting of one test is
  // found by the next.
  void cleanup() {
    welt_.abbauen();
    QDir(home_.path()).removeRecursively();
  }

  void aNewDeviceIsCreatedStoredAndPublished() {
    auto s = dienst();
    bisBereit(*s);
    QCOMPARE(s->namensraum(), nutzer());
    const auto geraete = geraeteVonAnna();
    QCOMPARE(geraete.size(), std::size_t{1});
    QCOMPARE(geraete[0].otks.size(), std::size_t{50});
    // The server gives out the account id, and the service must hold that same id in memory and,
    // as text, in the settings.
    QCOMPARE(s->stand().myAccountId, geraete[0].account_id);
    QCOMPARE(s->stand().myIdentityCurve25519, geraete[0].identity_key_curve25519);
    QCOMPARE(e2e_test::gespeichert(e2e::kPickleKey, nutzer()),
             std::optional(e2e::hexString(s->stand().pickleKey).toStdString()));
    QCOMPARE(e2e_test::gespeichert(e2e::kAccountPickle, nutzer()),
             std::optional(s->stand().accountPickle));
    QCOMPARE(e2e_test::einstellung(e2e::kAccountId, nutzer()).toString(),
             QString::number(geraete[0].account_id));
    // Creation publishes its 50 keys and runs no refill.
    QCOMPARE(anfragen("e2e_publish_keys"), std::size_t{1});
    QCOMPARE(anfragen("e2e_refill_otks"), std::size_t{0});
  }

  void twoChatsOfOneNamespaceShareOneState() {
    auto erster = dienst();
    bisBereit(*erster);
    bisRuhig(*erster);
    // Taken once the first chat is quiet, so a read by the second chat would show as a difference.
    const int gelesen = bund_.kontoLesungen(nutzer());
    auto zweiter = dienst();
    bisBereit(*zweiter);
    // The same pointer, not merely equal content: a change made by one chat is at once seen by the
    // other.
    QCOMPARE(zweiter->geteilterStand(), erster->geteilterStand());
    QCOMPARE(bund_.kontoLesungen(nutzer()), gelesen);
    QCOMPARE(welt_.session->e2eKryptoRegister().eintraege(), std::size_t{1});
    // The second still runs its own top-up check.
    QTRY_COMPARE(anfragen("e2e_account_status"), std::size_t{1});
  }

  void theRegisterKeepsNoStateAlive() {
    auto erster = dienst();
    bisBereit(*erster);
    bisRuhig(*erster);
    // Only a weak pointer is kept, so the test itself does not prolong the state's life.
    std::weak_ptr<e2e::KryptoStand> alt = erster->geteilterStand();
    erster.reset();
    QVERIFY(alt.expired());
    // The register hands out a fresh state that has loaded nothing. The entry of the expired one
    // is not counted beside it: one entry, not two.
    const auto neu = welt_.session->e2eKryptoRegister().fuer(nutzer());
    QVERIFY(!neu->geladen);
    QCOMPARE(welt_.session->e2eKryptoRegister().eintraege(), std::size_t{1});
    // A later chat reads the stored account again.
    auto zweiter = dienst();
    bisBereit(*zweiter);
    // One read for the first chat's start and at least one more for the second.
    QVERIFY(bund_.kontoLesungen(nutzer()) >= 2);
  }

  void anEventDuringAPassGivesExactlyOneMorePass() {
    auto s = dienst();
    bisBereit(*s);
    bisRuhig(*s);
    const int vorher = s->durchgaenge();
    const auto abrufe = anfragen("e2e_messages");
    // The delay holds the first pass open long enough for both events to arrive within it.
    welt_.world->server.script_action("messenger-external", "e2e_messages",
                                      {.delay = 300ms, .times = 1});
    s->empfangsfolge();
    // The flag is taken inside the call, before control returns to the event loop.
    QVERIFY(s->stand().kryptoBelegt);
    const tavrin_app::ChatEvent ereignis = tavrin_app::chat_events::E2eMessage{1, 2, 3};
    emit welt_.session->chatEvents(ereignis);
    emit welt_.session->chatEvents(ereignis);
    // Two events during one pass merge: the running pass and one follow-up make vorher + 2. One
    // pass per event would give vorher + 3.
    QTRY_COMPARE(s->durchgaenge(), vorher + 2);
    QTRY_VERIFY(!s->stand().kryptoBelegt);
    // A surplus pass would start only later, so give it time before checking the count again.
    QTest::qWait(100);
    QCOMPARE(s->durchgaenge(), vorher + 2);
    QCOMPARE(anfragen("e2e_messages"), abrufe + 2);
  }

  // Two ways to be outside the ready phase: a start that failed for want of a user, and a chat
  // that was ready and then stopped.
  void eventsOutsideTheReadyPhaseAreDropped() {
    auto s = dienst(-1, 0);
    s->start();
    // Compared without waiting: the missing user is noticed within start() itself.
    QCOMPARE(s->phase(),
             (Phase{Phase::Art::error,
                    "Ohne angemeldeten Benutzer gibt es keinen verschlüsselten Chat."}));
    emit welt_.session->chatEvents(tavrin_app::chat_events::E2eMessage{1, 2, 3});
    auto bereit = dienst();
    bisBereit(*bereit);
    bisRuhig(*bereit);
    const auto abrufe = anfragen("e2e_messages");
    const int durchgaenge = bereit->durchgaenge();
    bereit->stop();
    // Both services exist now, the failed one and the stopped one, and neither may answer this
    // event with a fetch.
    emit welt_.session->chatEvents(tavrin_app::chat_events::E2eMessage{1, 2, 3});
    QTest::qWait(100);
    QCOMPARE(anfragen("e2e_messages"), abrufe);
    QCOMPARE(s->durchgaenge(), 0);
    QCOMPARE(bereit->durchgaenge(), durchgaenge);
  }

  // The poll loop passes on its first turn and sleeps after.
  void theFirstPassComesAtOnce() {
    auto s = dienst();
    bisBereit(*s);
    QTRY_COMPARE(anfragen("e2e_messages"), std::size_t{1});
    // The delay is read from the manual timers and the turn fired by hand, so the test does not
    // sit through the real interval.
    QCOMPARE(welt_.timers->nextDelay(), std::optional(E2EChatService::kPollAbstand));
    QVERIFY(welt_.timers->fireNext());
    QTRY_COMPARE(anfragen("e2e_messages"), std::size_t{2});
  }

  // One start at a time: pressing "Neu versuchen" twice, or a second chat of
  // the namespace starting meanwhile, never makes a second device account.
  void oneStartAtATimeMakesOneAccount_data() {
    QTest::addColumn<bool>("zweiChats");
    QTest::newRow("one chat started twice") << false;
    QTest::newRow("two chats of one namespace") << true;
  }
  void oneStartAtATimeMakesOneAccount() {
    QFETCH(bool, zweiChats);
    auto erster = dienst();
    auto zweiter = zweiChats ? dienst() : nullptr;
    erster->start();
    (zweiChats ? zweiter : erster)->start();
    // In the one-chat row zweiter is null and is skipped.
    for (auto* s : {erster.get(), zweiter.get()}) {
      if (!s) continue;
      QVERIFY(welt_.bisMitWarteschritten([&] { return s->phase().art == Phase::Art::ready; }));
    }
    // Both chats ready with one account and one upload: the later start took over what the first
    // had made.
    QCOMPARE(geraeteVonAnna().size(), std::size_t{1});
    QCOMPARE(anfragen("e2e_publish_keys"), std::size_t{1});
    if (zweiChats) QCOMPARE(zweiter->stand().myAccountId, erster->stand().myAccountId);
  }

  // A pass that opened no session leaves the stored account as it is: it is
  // not rewritten.
  void anUnchangedAccountIsNotWrittenAgain() {
    auto s = dienst();
    bisBereit(*s);
    bisRuhig(*s);
    // A message the pass must handle without opening a session: its sender is unknown and type 1
    // is an ordinary Olm message, not one that begins a session. With an empty inbox the test
    // would prove less.
    welt_.world->server.state().with([&](tavrin_test::StateData& data) {
      data.area<tavrin_test::E2eData>().add_message({.recipient_account_id = s->stand().myAccountId,
                                                     .sender_account_id = 999,
                                                     .sender_user_id = welt_.world->clara.id,
                                                     .sender_identity_curve25519 = "fremd",
                                                     .message_type = 1,
                                                     .ciphertext = "AAAA",
                                                     .created_at = "2026-01-01T00:00:00Z"});
    });
    const std::string konto = e2e::konto(e2e::kAccountPickle, s->namensraum());
    // Creating the account already wrote it, so the number before the pass is the one to compare
    // with.
    const int geschrieben = bund_.schreibungen[konto];
    const int vorher = s->durchgaenge();
    s->empfangsfolge();
    // Waiting for the flag as well as the count makes sure the pass is finished before its writes
    // are counted.
    QTRY_VERIFY(s->durchgaenge() > vorher && !s->stand().kryptoBelegt);
    QCOMPARE(bund_.schreibungen[konto], geschrieben);
  }

  // Without a session there is no spinner: the chat says why at once.
  void withoutASessionTheChatSaysSo() {
    tavrin_app::E2EChatService s(nullptr, e2e_test::direktChat(1, 2), 3);
    s.start();
    QCOMPARE(s.phase(), (Phase{Phase::Art::error, E2EChatService::kOhneAnmeldungText}));
  }

  void theContinuationWaitsForTheBusyFlag() {
    auto erster = dienst();
    bisBereit(*erster);
    bisRuhig(*erster);
    // Set by hand on the shared state, as if a pass of the first chat were running; no real pass
    // has to be timed.
    erster->geteilterStand()->kryptoBelegt = true;
    auto zweiter = dienst();
    zweiter->start();
    // The two timers are the first chat's poll turn and the second chat's wait step.
    QTRY_COMPARE(welt_.timers->pending(), std::size_t{2});
    // Each firing finds the flag still taken and sets another 200 ms step. nextDelay shows that
    // this step, and not the poll turn, comes next.
    for (int i = 0; i < 5; ++i) {
      QCOMPARE(welt_.timers->nextDelay(), std::optional(200ms));
      welt_.timers->fireNext();
      QCOMPARE(zweiter->phase().art, Phase::Art::bootstrapping);
    }
    erster->geteilterStand()->kryptoBelegt = false;
    welt_.timers->fireNext();
    // No waiting here: the state is already loaded by the first chat, so the freed flag lets the
    // second become ready within the same timer call.
    QCOMPARE(zweiter->phase().art, Phase::Art::ready);
  }

  void aServiceGoneMidPassGivesTheFlagBack() {
    auto erster = dienst();
    bisBereit(*erster);
    bisRuhig(*erster);
    auto zweiter = dienst();
    bisBereit(*zweiter);
    welt_.world->server.script_action("messenger-external", "e2e_messages",
                                      {.delay = 200ms, .times = 1});
    zweiter->empfangsfolge();
    // Read through the first chat, because the flag belongs to the shared state. If it stayed set
    // after the second chat had gone, the first could not begin another pass.
    QVERIFY(erster->stand().kryptoBelegt);
    zweiter.reset();
    QTRY_VERIFY(!erster->stand().kryptoBelegt);
  }

  void withoutPartnerTheHistoryLoadsAndTheChatStops() {
    auto s = dienst(0);
    s->start();
    QTRY_COMPARE(s->phase(), (Phase{Phase::Art::error, "Kein Partner für 1:1-Chat."}));
    // The start ends before a device is made: without a partner there is nothing to publish keys
    // for.
    QCOMPARE(anfragen("e2e_publish_keys"), std::size_t{0});
  }

  void aLockedStoreIsReportedNeverBypassed() {
    // Locked before the service exists, so its very first read meets the closed keyring.
    welt_.daemon->lock();
    auto s = dienst();
    s->start();
    QTRY_COMPARE(s->phase(), (Phase{Phase::Art::error, E2EChatService::kGesperrtText}));
    QVERIFY(s->schluesselbundGesperrt());
    // A locked store must not be taken for an empty one. Otherwise a new device would be made
    // beside the one whose keys are merely out of reach.
    QCOMPARE(anfragen("e2e_publish_keys"), std::size_t{0});
  }

  void refillThresholds_data() {
    QTest::addColumn<int>("uebrig");
    QTest::addColumn<int>("nachgefuellt");
    // The limit is fewer than 20: 19 becomes 69, while 20 stays 20.
    QTest::newRow("19 left: 50 more") << 19 << 50;
    QTest::newRow("20 left: none") << 20 << 0;
    QTest::newRow("none left: 50 more") << 0 << 50;
  }
  void refillThresholds() {
    QFETCH(int, uebrig);
    QFETCH(int, nachgefuellt);
    {
      // This chat only makes the account with its 50 keys. It is gone before the server's stock is
      // cut, so the top-up measured below is that of the next chat.
      auto erster = dienst();
      bisBereit(*erster);
    }
    welt_.world->server.state().with([&](tavrin_test::StateData& data) {
      for (auto& account : data.area<tavrin_test::E2eData>().accounts)
        account.otks.resize(static_cast<std::size_t>(uebrig));
    });
    auto s = dienst();
    bisBereit(*s);
    bisRuhig(*s);
    // The number of requests is checked beside the number of keys: one upload of 50, or no request
    // at all.
    const auto refills =
        welt_.world->server.requests().for_action("messenger-external", "e2e_refill_otks");
    QCOMPARE(refills.size(), std::size_t{nachgefuellt > 0 ? 1u : 0u});
    QCOMPARE(geraeteVonAnna()[0].otks.size(), static_cast<std::size_t>(uebrig + nachgefuellt));
    // The refilled account is the stored one.
    QCOMPARE(e2e_test::gespeichert(e2e::kAccountPickle, nutzer()),
             std::optional(s->stand().accountPickle));
  }

  void aRefillSendsAtMost200Keys() {
    // Cases on both sides of the limit: 200 pass whole, 201 lose one and 250 lose fifty.
    const struct {
      std::size_t generiert, gesendet;
    } faelle[] = {{0, 0}, {50, 50}, {200, 200}, {201, 200}, {250, 200}};
    for (const auto& fall : faelle) {
      std::vector<b::FfiE2eOtk> otks;
      for (std::size_t i = 0; i < fall.generiert; ++i)
        otks.push_back({.keyId = std::to_string(i), .publicKey = "k"});
      const auto gesendet = E2EChatService::zumNachfuellen(otks);
      QCOMPARE(gesendet.size(), fall.gesendet);
      // The cut falls at the end, so the first generated key stays first. front() needs a
      // non-empty list, hence the check for the case of 0.
      if (!gesendet.empty()) QCOMPARE(gesendet.front().keyId, std::string("0"));
    }
  }

  void aRefusedStoreWritePublishesNothing() {
    // Only the account pickle is refused and the pickle key may be written, so the failure comes
    // halfway through storing. Storing must come before publishing: the server would otherwise
    // offer keys whose private part is lost.
    bund_.verweigere = [](std::string_view key) { return key.starts_with(e2e::kAccountPickle); };
    auto s = dienst();
    s->start();
    QTRY_COMPARE(s->phase().art, Phase::Art::error);
    QCOMPARE(s->phaseText(),
             QStringLiteral("Die neuen Schlüssel ließen sich nicht auf diesem Gerät sichern. "
                            "Bitte den verschlüsselten Chat erneut öffnen."));
    // An upload handed to the pool would be counted only once it had run, so the zero below means
    // something only after this wait.
    welt_.session->tasks().waitForDone();
    QCOMPARE(anfragen("e2e_publish_keys"), std::size_t{0});
    QVERIFY(geraeteVonAnna().empty());
  }

  void aServiceGoneBeforePublishingPublishesNothing() {
    auto s = dienst();
    s->start();
    // The continuation runs and hands the creation to the pool.
    QCoreApplication::processEvents();
    QCOMPARE(s->phase().art, Phase::Art::bootstrapping);
    s.reset();
    // The first wait lets the creation finish, processEvents delivers its result to this thread,
    // and the second wait covers work that delivery might have queued. Checked sooner, the zero
    // could just be early.
    welt_.session->tasks().waitForDone();
    QCoreApplication::processEvents();
    welt_.session->tasks().waitForDone();
    QCOMPARE(anfragen("e2e_publish_keys"), std::size_t{0});
    QVERIFY(!e2e_test::gespeichert(e2e::kPickleKey, nutzer()));
  }

  void baseNamespaceKeysAreCheckedWithTheServer_data() {
    QTest::addColumn<bool>("gehoertMir");
    QTest::newRow("owned: copied to the user namespace") << true;
    QTest::newRow("not owned: a new account") << false;
  }
  void baseNamespaceKeysAreCheckedWithTheServer() {
    QFETCH(bool, gehoertMir);
    // Published only in the owned row, so the server knows the identity as Anna's there and not at
    // all in the other.
    const std::string alt = legeKontoAn(basis(), 0x11, gehoertMir);
    auto s = dienst();
    bisBereit(*s);
    QCOMPARE(s->namensraum(), nutzer());
    QCOMPARE(anfragen("e2e_get_identity"), std::size_t{1});
    // The account is compared by its identity, not its pickle: the refill of
    // one-time keys that follows the start may already have pickled it anew.
    const QVariant altIdentitaet = e2e_test::einstellung(e2e::kIdentity, basis());
    // Each comparison is expected to equal gehoertMir: the old identity is carried over when owned
    // and must differ when a new account was made.
    QCOMPARE(QString::fromStdString(s->stand().myIdentityCurve25519) == altIdentitaet, gehoertMir);
    QCOMPARE(e2e_test::einstellung(e2e::kIdentity, nutzer()) == altIdentitaet, gehoertMir);
    QVERIFY(e2e_test::gespeichert(e2e::kAccountPickle, nutzer()));
    // The older namespace is never touched, and its owner is marked only on yes.
    QCOMPARE(e2e_test::gespeichert(e2e::kAccountPickle, basis()), std::optional(alt));
    QCOMPARE(e2e_test::einstellung(e2e::kBesitzer, basis()).isValid(), gehoertMir);
    // When owned, the older namespace is reported as a further one beside the user's; when not, it
    // is not mentioned.
    QCOMPARE(s->weitereNamensraeume().isEmpty(), !gehoertMir);
  }

  void aFailedOwnershipCheckIsAnError() {
    legeKontoAn(basis(), 0x11, true);
    // One failed answer is neither yes nor no. Taken as no, it would give Anna a second device;
    // taken as yes, it might adopt keys of another user.
    welt_.world->server.script_action("messenger-external", "e2e_get_identity",
                                      {.status = 500, .times = 1});
    auto s = dienst();
    s->start();
    QTRY_COMPARE(s->phase().art, Phase::Art::error);
    // Only the beginning is compared, because the brackets go on with the cause of the failure.
    QVERIFY(
        s->phaseText().startsWith("Ob die Verschlüsselung auf diesem Gerät zu deinem Konto "
                                  "gehört, ließ sich nicht prüfen ("));
    QVERIFY(!e2e_test::gespeichert(e2e::kPickleKey, nutzer()));
  }

  void aDifferentKeyInTheUserNamespaceRefusesTheCopy() {
    legeKontoAn(basis(), 0x11, true);
    // A pickle key without an account, and different from the 0x11 key in the base namespace.
    // Copying would overwrite it, and whatever was encrypted with it could no longer be read.
    keychain::set(hex(schluessel(0x22)).toStdString(), e2e::konto(e2e::kPickleKey, nutzer()));
    auto s = dienst();
    bisBereit(*s);
    // The chat therefore works with the account where it lies, while ablageNamensraum() still
    // names the user's namespace.
    QCOMPARE(s->namensraum(), basis());
    QCOMPARE(s->ablageNamensraum(), nutzer());
    // By identity: the refill that follows the start may pickle the account anew.
    QCOMPARE(QString::fromStdString(s->stand().myIdentityCurve25519),
             e2e_test::einstellung(e2e::kIdentity, basis()).toString());
  }

  void twoCompleteCandidatesMakeNoCopy() {
    const QString roh = server();
    // Two other spellings of the same server: a slash at the end, and the scheme in capitals,
    // where mid(4) cuts off "http". Both normalise to basis().
    legeKontoAn(roh + "/", 0x31, false);
    legeKontoAn("HTTP" + roh.mid(4), 0x32, false);
    const e2e::Ablage ablage(std::make_shared<e2e::Schluesselbund>());
    const auto wahl = ablage.waehleNamensraum(roh);
    // With two complete sets there is no telling which is the right one, so the base namespace is
    // chosen but left empty and both are reported.
    QCOMPARE(wahl.namensraum, basis());
    QVERIFY(!wahl.gesperrt);
    QVERIFY(!e2e_test::gespeichert(e2e::kPickleKey, basis()));
    // The order is fixed and is not that of storing: the spelling in capitals was stored second
    // and comes first.
    QCOMPARE(wahl.weitere, (QStringList{"HTTP" + roh.mid(4), roh + "/"}));
  }

  void theServerTextAsTypedIsMigratedToTheBaseNamespace() {
    const QString getippt = server() + "/";
    const std::string alt = legeKontoAn(getippt, 0x41, false);
    QSettings().setValue(e2e::einstellung(e2e::kAccountId, getippt), "7");
    QSettings().setValue(e2e::einstellung(e2e::kSessions, getippt), QVariantMap{{"9", "s"}});
    // The target already has a session of its own. After the copy only {9, "s"} is left: the table
    // is replaced, not merged.
    QSettings().setValue(e2e::einstellung(e2e::kSessions, basis()), QVariantMap{{"1", "alt"}});
    const e2e::Ablage ablage(std::make_shared<e2e::Schluesselbund>());
    const auto wahl = ablage.waehleNamensraum(getippt);
    QCOMPARE(wahl.namensraum, basis());
    QCOMPARE(e2e_test::gespeichert(e2e::kAccountPickle, basis()), std::optional(alt));
    // The move is a copy: the source keeps its account.
    QCOMPARE(e2e_test::gespeichert(e2e::kAccountPickle, getippt), std::optional(alt));
    QCOMPARE(e2e_test::einstellung(e2e::kAccountId, basis()).toString(), QString("7"));
    QCOMPARE(e2e::Ablage::loadSessions(e2e::einstellung(e2e::kSessions, basis())),
             (std::map<std::int64_t, std::string>{{9, "s"}}));
    // The source has no identity key stored under this name: the target loses its own.
    QSettings().remove(e2e::einstellung(e2e::kIdentity, getippt));
    QSettings().setValue(e2e::einstellung(e2e::kIdentity, nutzer()), "x");
    // A copy makes the target match the source, also in what is missing. An identity key left from
    // before would belong to a different account.
    QVERIFY(ablage.kopiereSatz(getippt, nutzer()));
    QVERIFY(!e2e_test::einstellung(e2e::kIdentity, nutzer()).isValid());
    // Copying a namespace onto itself is refused with false.
    QVERIFY(!ablage.kopiereSatz(nutzer(), nutzer()));
  }

  void failureTablesInBothForms() {
    const QString key = "e2e.fehlversuche.x-1";
    // Written and read back with a negative id and a fraction, both of which must survive the text
    // form.
    e2e::Ablage::speichereFehlversuche(key, {{5, {2, 1000.5}}, {-7, {1, 0}}});
    QCOMPARE(e2e::Ablage::leseFehlversuche(key),
             std::optional(e2e::Fehlversuche{{5, {2, 1000.5}}, {-7, {1, 0}}}));
    // The other form has a bare count for each id. The missing second value becomes
    // kFerneVergangenheit, and "kein", which is no number, is skipped without spoiling the entry
    // for 12.
    QSettings().setValue(key, QVariantMap{{"12", 3}, {"kein", 1}});
    QCOMPARE(e2e::Ablage::leseFehlversuche(key),
             std::optional(e2e::Fehlversuche{{12, {3, e2e::kFerneVergangenheit}}}));
    // A count that is no number makes the whole table unreadable: the result is nullopt, not an
    // empty table.
    QSettings().setValue(key, QVariantMap{{"12", "drei"}});
    QVERIFY(!e2e::Ablage::leseFehlversuche(key));
    // An entry with only its count is refused in this form, though the bare-count form above
    // accepts just that.
    QSettings().setValue(key, QByteArray(R"({"4":{"anzahl":1}})"));
    QVERIFY(!e2e::Ablage::leseFehlversuche(key));
    // A key that was never written gives nullopt too, so a caller cannot tell it from an
    // unreadable table.
    QVERIFY(!e2e::Ablage::leseFehlversuche("e2e.fehlversuche.nichts"));
  }
};

}  // namespace

TAVRIN_TEST_MAIN(E2EChatServiceTest)

}  // namespace e2e_chat_service_test

#include "e2e_chat_service_test.moc"
