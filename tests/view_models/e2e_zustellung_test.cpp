// Secure messages between two users with three devices over the stand-in
// server: Anna's chat in the application, Ben's two devices running the
// project's own Olm in the test. A message reaches every device of the
// partner and reads back on each (files and converted videos byte for byte);
// a post failing on one device leaves the others; a forged sender and a key
// bundle the partner's identity list does not name are refused.
// Before Qt: glib names a member "signals".
#include <gst/gst.h>

#include "keychain/keyring_daemon.hpp"
#include "registered_test.hpp"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <system_error>

#include "e2e_partner.hpp"
#include "e2e_welt.hpp"
#include "media/private_folder.hpp"
#include "private_home.hpp"
#include "secure/e2e_durchgang.hpp"
#include "secure/e2e_payload.hpp"
#include "secure/e2e_senden.hpp"
#include "server/e2e_store.hpp"
#include "server_refusal.hpp"
#include "video_clips.hpp"

namespace e2e_zustellung_test {

using tavrin_app::E2EChatService;
using Phase = E2EChatService::Phase;
using Msg = E2EChatService::Msg;
namespace b = tavrin_app::binding;
namespace e2e = tavrin_app::e2e;

namespace {

using e2e_test::bytes;
using e2e_test::Geraet;
using Bytes = std::vector<std::uint8_t>;

using e2e_test::texte;

class E2EZustellungTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir home_;
  e2e_test::E2eWelt welt_;
  std::optional<tavrin_app::PrivateFolder> ordner_;
  std::chrono::system_clock::time_point jetzt_ = std::chrono::system_clock::now();

  std::unique_ptr<E2EChatService> anna() {
    auto s = std::make_unique<E2EChatService>(
        welt_.session.get(),
        e2e_test::direktChat(welt_.world->direct_anna_ben, welt_.world->ben.id),
        welt_.world->anna.id, false,
        E2EChatService::Umgebung{
            .timers = welt_.timers, .uhr = [this] { return jetzt_; }, .ordner = &*ordner_});
    s->start();
    if (!QTest::qWaitFor([&] { return s->phase().art == Phase::Art::ready; }, 10000)) return {};
    // The follow-up of the start (key top-up) is over once only the poll turn waits.
    if (!QTest::qWaitFor([&] { return !s->stand().kryptoBelegt; }, 10000)) return {};
    return s;
  }

  std::unique_ptr<Geraet> bensGeraet(const std::string& token, std::uint8_t fuellung) {
    return welt_.bensGeraet(token, fuellung);
  }

  void sende(E2EChatService& s, const QString& text) {
    s.setDraft(text);
    s.send();
    QVERIFY(s.sending());
    QTRY_VERIFY_WITH_TIMEOUT(!s.sending(), 10000);
  }

  // `grenze`: a pass over a large inbox reads it all, which takes a while in
  // the sanitizer build.
  void empfange(E2EChatService& s, int grenze = 10000) {
    const int vorher = s.durchgaenge();
    s.empfangsfolge();
    QTRY_VERIFY_WITH_TIMEOUT(s.durchgaenge() > vorher && !s.stand().kryptoBelegt, grenze);
  }

  std::size_t annasPosteingang() { return welt_.annasPosteingang(); }

  // The copies Anna's device posted and nobody read yet: recipient device to
  // the id the server gave.
  std::map<std::int64_t, std::int64_t> annasKopien() {
    std::map<std::int64_t, std::int64_t> kopien;
    welt_.world->server.state().with([&](tavrin_test::StateData& data) {
      auto& store = data.area<tavrin_test::E2eData>();
      const auto* konto = store.account_of_session(tavrin_test::support::kAnnaToken);
      for (const auto& m : store.inbox)
        if (konto && m.sender_account_id == konto->account_id)
          kopien[m.recipient_account_id] = m.id;
    });
    return kopien;
  }

  void setzeFehlschlagend(std::set<std::int64_t> geraete) {
    welt_.world->server.state().with([&](tavrin_test::StateData& data) {
      data.area<tavrin_test::E2eData>().failing_recipients = std::move(geraete);
    });
  }

  // A message in Anna's inbox as the server would list it from `von`.
  void legeAb(std::int64_t von, std::int64_t nutzer, const std::string& curve, std::int64_t typ,
              const std::string& chiffrat, std::int64_t an) {
    welt_.world->server.state().with([&](tavrin_test::StateData& data) {
      data.area<tavrin_test::E2eData>().add_message({.recipient_account_id = an,
                                                     .sender_account_id = von,
                                                     .sender_user_id = nutzer,
                                                     .sender_identity_curve25519 = curve,
                                                     .message_type = typ,
                                                     .ciphertext = chiffrat,
                                                     .created_at = "2026-01-01T00:00:00Z"});
    });
  }

  // Anna's chat with a session to each of the devices.
  std::unique_ptr<E2EChatService> verbunden(std::initializer_list<Geraet*> geraete) {
    auto s = anna();
    if (!s) return {};
    sende(*s, QStringLiteral("Hallo"));
    for (auto* g : geraete) g->lies();
    return s;
  }
 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    tavrin_test::usePrivateHome(home_);
    gst_init(nullptr, nullptr);
  }

  void init() {
    welt_.aufbauen();
    ordner_.emplace(home_.path() + QStringLiteral("/privat"));
    jetzt_ = std::chrono::system_clock::now();
  }

  void cleanup() {
    ordner_.reset();
    welt_.abbauen();
    QDir(home_.path()).removeRecursively();
  }

  void aMessageReachesEveryPartnerDeviceAndReadsBackOnEach() {
    auto a = bensGeraet("tok-ben-a", 1);
    auto b2 = bensGeraet("tok-ben-b", 2);
    auto s = anna();
    QVERIFY(s);

    sende(*s, QStringLiteral("  Hallo Ben \n"));
    QCOMPARE(s->phase().art, Phase::Art::ready);
    QCOMPARE(s->draft(), QString());
    QCOMPARE(texte(*s), QStringList{QStringLiteral("Hallo Ben")});
    // The first claim leaves nothing out: no device had a session.
    const auto claims =
        welt_.world->server.requests().for_action("messenger-external", "e2e_claim_prekey");
    QCOMPARE(claims.size(), std::size_t{1});
    QVERIFY(claims[0].body.find("skip_account_ids") == std::string::npos);
    QCOMPARE(a->lies(), std::vector<std::string>{"Hallo Ben"});
    QCOMPARE(b2->lies(), std::vector<std::string>{"Hallo Ben"});
    // Each device's state is stored before its ciphertext left.
    QCOMPARE(e2e::Ablage::loadSessions(e2e::einstellung(e2e::kSessions, s->namensraum())).size(),
             std::size_t{2});

    // Both answer in their sessions; Anna reads both, once each.
    const auto annasKonto = s->stand().myAccountId;
    a->antworte(annasKonto, "Von A");
    b2->antworte(annasKonto, "Von B");
    empfange(*s);
    empfange(*s);
    QCOMPARE(texte(*s), (QStringList{QStringLiteral("Hallo Ben"), QStringLiteral("Von A"),
                                     QStringLiteral("Von B")}));
    QCOMPARE(annasPosteingang(), std::size_t{0});

    // With sessions on both devices no key is claimed again.
    sende(*s, QStringLiteral("Zweite"));
    QCOMPARE(welt_.anfragen("e2e_claim_prekey"), std::size_t{1});
    QCOMPARE(a->lies(), std::vector<std::string>{"Zweite"});
    QCOMPARE(b2->lies(), std::vector<std::string>{"Zweite"});

    // A new device gets a pre-key message; the claim leaves the known ones out.
    auto c = bensGeraet("tok-ben-c", 3);
    sende(*s, QStringLiteral("Dritte"));
    const auto zweiter =
        welt_.world->server.requests().for_action("messenger-external", "e2e_claim_prekey");
    QCOMPARE(zweiter.size(), std::size_t{2});
    const auto skip = nlohmann::json::parse(zweiter[1].body).at("skip_account_ids");
    QCOMPARE(skip, (nlohmann::json{a->accountId, b2->accountId}));
    QCOMPARE(c->lies(), std::vector<std::string>{"Dritte"});
    QCOMPARE(a->lies(), std::vector<std::string>{"Dritte"});
    QCOMPARE(b2->lies(), std::vector<std::string>{"Dritte"});
  }

  void aForgedSenderIsRefused() {
    auto a = bensGeraet("tok-ben-a", 1);
    auto s = anna();
    QVERIFY(s);
    sende(*s, QStringLiteral("Hallo"));
    QCOMPARE(a->lies(), std::vector<std::string>{"Hallo"});

    // Someone the server lets speak for Ben's device, with a key of its own
    // and one of Anna's one-time keys.
    const Bytes key(32, 9);
    const auto faelscher = b::e2eCreateAccount(key);
    const auto claim = a->client->e2eClaimPrekey(welt_.world->anna.id, {});
    QCOMPARE(claim.bundles.size(), std::size_t{1});
    const auto neu = b::e2eStartOutboundSession(faelscher.accountPickle, key,
                                                claim.bundles[0].identityKeyCurve25519,
                                                claim.bundles[0].otkPublicKey, bytes("Gefälscht"));
    welt_.world->server.state().with([&](tavrin_test::StateData& data) {
      data.area<tavrin_test::E2eData>().add_message(
          {.recipient_account_id = s->stand().myAccountId,
           .sender_account_id = a->accountId,
           .sender_user_id = welt_.world->ben.id,
           .sender_identity_curve25519 = faelscher.identityKeys.curve25519,
           .message_type = 0,
           .ciphertext = neu.message.ciphertext,
           .created_at = "2026-01-01T00:00:00Z"});
    });
    a->antworte(s->stand().myAccountId, "Echt");
    const auto identitaet = welt_.anfragen("e2e_get_identity");
    empfange(*s);
    // Dropped for good, never shown; the real device's message is read.
    QCOMPARE(texte(*s), (QStringList{QStringLiteral("Hallo"), QStringLiteral("Echt")}));
    QCOMPARE(annasPosteingang(), std::size_t{0});
    QCOMPARE(welt_.anfragen("e2e_get_identity"), identitaet + 1);
  }

  void aBundleWithAnUnlistedKeyIsRefusedAndTheDeviceLocked() {
    auto a = bensGeraet("tok-ben-a", 1);
    auto s = anna();
    QVERIFY(s);
    const Bytes key(32, 9);
    const auto faelscher = b::e2eCreateAccount(key);
    const auto otks = b::e2eGenerateOneTimeKeys(faelscher.accountPickle, key, 1);
    const nlohmann::json bundle = {{"account_id", a->accountId},
                                   {"identity_key_ed25519", faelscher.identityKeys.ed25519},
                                   {"identity_key_curve25519", faelscher.identityKeys.curve25519},
                                   {"otk_key_id", otks.otks[0].keyId},
                                   {"otk_public_key", otks.otks[0].publicKey}};
    const nlohmann::json antwort = {
        {"success", true}, {"data", {{"bundles", {bundle}}, {"account_ids", {a->accountId}}}}};
    welt_.world->server.overrides().add_for_action("messenger-external", "e2e_claim_prekey",
                                                   {.body = antwort.dump(), .times = 1});

    sende(*s, QStringLiteral("Hallo"));
    QCOMPARE(s->phase(),
             (Phase{Phase::Art::error,
                    QStringLiteral("Kein Gerät des Partners konnte erreicht werden (keine "
                                   "Einmalschlüssel vorrätig).")}));
    QCOMPARE(s->draft(), QStringLiteral("Hallo"));
    QCOMPARE(welt_.anfragen("e2e_send"), std::size_t{0});
    QVERIFY(s->geraeteSperre().count(a->accountId));
  }

  void aFailedCommitPostsNothingAndRestoresTheDraft() {
    auto a = bensGeraet("tok-ben-a", 1);
    auto s = anna();
    QVERIFY(s);
    // The settings file can no longer be written.
    const QString datei = QSettings().fileName();
    QFile::remove(datei);
    QVERIFY(QDir().mkpath(datei));
    sende(*s, QStringLiteral("Hallo"));
    QCOMPARE(s->phase().text,
             QStringLiteral("Nicht gesendet: der Sitzungsstand ließ sich nicht sichern."));
    QCOMPARE(s->draft(), QStringLiteral("Hallo"));
    QCOMPARE(welt_.anfragen("e2e_send"), std::size_t{0});
    QVERIFY(s->messages().empty());
    QDir(datei).removeRecursively();
  }

  void aDeviceWithoutKeysIsLockedFor900Seconds() {
    auto a = bensGeraet("tok-ben-a", 1);
    welt_.world->server.state().with([&](tavrin_test::StateData& data) {
      data.area<tavrin_test::E2eData>().account_by_id(a->accountId)->otks.clear();
    });
    auto s = anna();
    QVERIFY(s);
    sende(*s, QStringLiteral("Eins"));
    QVERIFY(s->geraeteSperre().count(a->accountId));
    QCOMPARE(s->draft(), QStringLiteral("Eins"));

    // Within the lock no claim is made; after it the device is tried again.
    for (const auto& [spaeter, claims] : {std::pair{899, 1}, std::pair{2, 2}}) {
      s->start();
      QTRY_COMPARE(s->phase().art, Phase::Art::ready);
      QTRY_VERIFY(!s->stand().kryptoBelegt);
      jetzt_ += std::chrono::seconds(spaeter);
      sende(*s, QStringLiteral("Noch einmal"));
      QCOMPARE(welt_.anfragen("e2e_claim_prekey"), std::size_t(claims));
    }
  }

  // One device's post failing never stops the others; the message takes the
  // id of the first copy the server took. A device that missed a message
  // reads the next one from the session committed for the missed one.
  void aFailedPostOnOneDeviceLeavesTheOthers() {
    auto a = bensGeraet("tok-ben-a", 1);
    auto b2 = bensGeraet("tok-ben-b", 2);
    auto s = anna();
    QVERIFY(s);
    const struct {
      const char* fall;
      std::set<std::int64_t> fehlschlagend;
    } faelle[] = {
        {"first device fails", {a->accountId}},
        {"second device fails", {b2->accountId}},
        {"every device fails", {a->accountId, b2->accountId}},
        {"none fails", {}},
    };
    int gezeigt = 0;
    for (const auto& fall : faelle) {
      const auto text = QString::fromLatin1(fall.fall);
      setzeFehlschlagend(fall.fehlschlagend);
      sende(*s, text);
      const auto kennungen = annasKopien();
      if (fall.fehlschlagend.size() == 2) {
        QVERIFY2(s->phase().art == Phase::Art::error, fall.fall);
        QVERIFY2(s->phase().text == QStringLiteral("Server-Fehler (503)"),
                 qPrintable(s->phase().text));
        QCOMPARE(s->draft(), text);
        QCOMPARE(s->messages().size(), std::size_t(gezeigt));
        QVERIFY(kennungen.empty());
        s->setDraft(QString());
        s->start();
        QTRY_COMPARE(s->phase().art, Phase::Art::ready);
        QTRY_VERIFY(!s->stand().kryptoBelegt);
        continue;
      }
      ++gezeigt;
      QVERIFY2(s->phase().art == Phase::Art::ready, fall.fall);
      QCOMPARE(s->messages().size(), std::size_t(gezeigt));
      QCOMPARE(s->messages().back().id, kennungen.begin()->second);
      for (auto* g : {a.get(), b2.get()}) {
        const bool erreicht = !fall.fehlschlagend.count(g->accountId);
        QCOMPARE(kennungen.count(g->accountId), std::size_t(erreicht));
        QCOMPARE(g->lies(), erreicht ? std::vector<std::string>{text.toStdString()}
                                     : std::vector<std::string>{});
      }
    }
    // The post that never arrived was a first message; the last one, sent in
    // the same committed sessions, opened them on both devices.
    QCOMPARE(welt_.anfragen("e2e_claim_prekey"), std::size_t{1});
  }

  // The text waits in the composer until the partner has a device.
  void aPartnerWithoutDevicesKeepsTheDraft() {
    auto s = anna();
    QVERIFY(s);
    sende(*s, QStringLiteral("Hallo"));
    QCOMPARE(s->phase().art, Phase::Art::partnerHasNoAccount);
    QCOMPARE(s->draft(), QStringLiteral("Hallo"));
  }

  // A device the partner's list names twice gets one copy, and its session
  // goes on from that copy.
  void aDeviceNamedTwiceGetsOneCopy_data() {
    QTest::addColumn<bool>("mitSitzung");
    QTest::newRow("a device with a session") << true;
    QTest::newRow("a new device") << false;
  }
  void aDeviceNamedTwiceGetsOneCopy() {
    QFETCH(bool, mitSitzung);
    auto a = bensGeraet("tok-ben-a", 1);
    auto s = mitSitzung ? verbunden({a.get()}) : anna();
    QVERIFY(s);
    std::string ed25519;
    welt_.world->server.state().with([&](tavrin_test::StateData& data) {
      ed25519 = data.area<tavrin_test::E2eData>().account_by_id(a->accountId)->identity_key_ed25519;
    });
    const nlohmann::json geraet = {{"account_id", a->accountId},
                                   {"identity_key_ed25519", ed25519},
                                   {"identity_key_curve25519", a->curve}};
    const nlohmann::json antwort = {{"success", true}, {"data", {{"accounts", {geraet, geraet}}}}};
    welt_.world->server.overrides().add_for_action("messenger-external", "e2e_get_identity",
                                                   {.body = antwort.dump(), .times = 1});
    const auto gesendet = welt_.anfragen("e2e_send");
    sende(*s, QStringLiteral("Doppelt genannt"));
    QCOMPARE(welt_.anfragen("e2e_send"), gesendet + 1);
    QCOMPARE(a->lies(), std::vector<std::string>{"Doppelt genannt"});
    sende(*s, QStringLiteral("Danach"));
    QCOMPARE(a->lies(), std::vector<std::string>{"Danach"});
  }

  void blankDraftsAndOtherPhasesSendNothing() {
    auto s = anna();
    QVERIFY(s);
    s->setDraft(QStringLiteral(" \n\t "));
    s->send();
    QVERIFY(!s->sending());
    QCOMPARE(s->draft(), QStringLiteral(" \n\t "));
  }

  void theTargetsAndTheSkipList() {
    const auto geraet = [](std::int64_t id) {
      return b::FfiE2eDeviceIdentity{id, "ed", "cu" + std::to_string(id)};
    };
    const std::vector<b::FfiE2eDeviceIdentity> geraete{geraet(4), geraet(2), geraet(7),
                                                       geraet(9), geraet(2), geraet(4)};
    // Each device once, however often the list names it.
    const auto ziele = e2e::sendeZiele(geraete, {{2, "p"}}, {7}, {9});
    QCOMPARE(ziele.ziele.size(), std::size_t{2});
    QCOMPARE(ziele.ziele[0].accountId, 2);
    QCOMPARE(ziele.ziele[1].accountId, 7);
    QCOMPARE(ziele.tot, std::vector<std::int64_t>{4});
    QCOMPARE(e2e::ohneSchluessel({{5, "p"}, {2, "q"}}, {9, 2}),
             (std::vector<std::int64_t>{2, 5, 9}));
    // Only a bundle whose device and key the identity list names; the later wins.
    const auto bundle = [](std::int64_t id, std::string cu, std::string otk) {
      return b::FfiE2eBundle{id, "ed", std::move(cu), "k", std::move(otk)};
    };
    const auto index =
        e2e::gepruefteBundles(geraete, {bundle(2, "cu2", "a"), bundle(7, "fremd", "b"),
                                        bundle(2, "cu2", "c"), bundle(5, "cu5", "d")});
    QCOMPARE(index.size(), std::size_t{1});
    QCOMPARE(index.at(2).otkPublicKey, std::string("c"));
  }

  // ---- receiving ----

  void anUnreadableMessageIsCountedEvery30SecondsAndGivenUpAtTheFifth() {
    auto a = bensGeraet("tok-ben-a", 1);
    auto s = verbunden({a.get()});
    QVERIFY(s);
    const auto ich = s->stand().myAccountId;
    legeAb(a->accountId, welt_.world->ben.id, a->curve, 1, "AAAA", ich);
    for (int runde = 1; runde <= 4; ++runde) {
      empfange(*s);
      QCOMPARE(s->fehlversuche().begin()->second.anzahl, runde);
      // Passes within the gap do not count.
      jetzt_ += std::chrono::seconds(5);
      empfange(*s);
      QCOMPARE(s->fehlversuche().begin()->second.anzahl, runde);
      QCOMPARE(annasPosteingang(), std::size_t{1});
      jetzt_ += std::chrono::seconds(26);
    }
    empfange(*s);
    QVERIFY(s->fehlversuche().empty());
    QCOMPARE(annasPosteingang(), std::size_t{0});
    QVERIFY(std::holds_alternative<Msg::Unlesbar>(s->messages().back().kind));
  }

  // A message is stored with the key state that read it before the server
  // is told to let it go: when that fails, it is shown already, comes again
  // and is recognised (shown once, acknowledged), and later ones still read.
  void aFailedAcknowledgementKeepsTheMessageAndTakesItOnceLater() {
    auto a = bensGeraet("tok-ben-a", 1);
    auto s = verbunden({a.get()});
    QVERIFY(s);
    a->antworte(s->stand().myAccountId, "Antwort");
    const auto sitzungen = s->stand().sessions;
    welt_.world->server.overrides().add_for_action("messenger-external", "e2e_ack",
                                                   tavrin_test::support::refused(500));
    empfange(*s);
    QVERIFY(s->hinweisText().startsWith(QStringLiteral("Empfang konnte nicht bestätigt werden: ")));
    QCOMPARE(texte(*s), (QStringList{QStringLiteral("Hallo"), QStringLiteral("Antwort")}));
    QVERIFY(s->stand().sessions != sitzungen);
    QCOMPARE(annasPosteingang(), std::size_t{1});
    a->antworte(s->stand().myAccountId, "Noch eine");
    empfange(*s);
    QCOMPARE(texte(*s), (QStringList{QStringLiteral("Hallo"), QStringLiteral("Antwort"),
                                     QStringLiteral("Noch eine")}));
    QCOMPARE(annasPosteingang(), std::size_t{0});
    QVERIFY(!s->hasHinweis());
    QVERIFY(s->fehlversuche().empty());
  }

  // Quitting in the middle of a pass (the server took the acknowledgement
  // and has not answered yet): nothing waits for the server, and what the
  // pass read is there at the next start, once.
  void aQuitInTheMiddleOfAPassLosesNothing() {
    auto a = bensGeraet("tok-ben-a", 1);
    auto s = verbunden({a.get()});
    QVERIFY(s);
    QStringList erwartet{QStringLiteral("Hallo")};
    for (const char* text : {"eins", "zwei", "drei"}) {
      a->antworte(s->stand().myAccountId, text);
      erwartet << QString::fromLatin1(text);
    }
    welt_.world->server.overrides().add_for_action("messenger-external", "e2e_ack",
                                                   {.delay = std::chrono::minutes(10)});
    const auto quittungen = welt_.anfragen("e2e_ack");
    s->empfangsfolge();
    QTRY_VERIFY_WITH_TIMEOUT(welt_.anfragen("e2e_ack") > quittungen, 10000);
    QElapsedTimer beenden;
    beenden.start();
    welt_.session->anrufeBeenden();
    s.reset();
    welt_.session.reset();
    // Without the stop the pass would wait ten minutes for its answer.
    QVERIFY2(beenden.elapsed() < 30'000, qPrintable(QString::number(beenden.elapsed())));
    welt_.world->server.overrides().clear();
    QCOMPARE(annasPosteingang(), std::size_t{0});

    welt_.session = std::make_unique<tavrin_test::support::SignedInSession>(
        welt_.world->server.base_url(), tavrin_test::support::kAnnaToken);
    auto wieder = anna();
    QVERIFY(wieder);
    QCOMPARE(texte(*wieder), erwartet);
    // Ben goes on in the same session: the state that read the three is kept.
    a->antworte(wieder->stand().myAccountId, "vier");
    empfange(*wieder);
    QCOMPARE(texte(*wieder), erwartet << QStringLiteral("vier"));
  }

  // A pass that hangs on its inbox (a silent or trickling server) holds the
  // key state; the end of the session stops it at once. The send that
  // waited for it goes back, its text kept for the same user's next window,
  // and nothing waits for the server.
  void theSessionsEndStopsAHangingPassAndKeepsTheWaitingText() {
    auto a = bensGeraet("tok-ben-a", 1);
    auto s = verbunden({a.get()});
    QVERIFY(s);
    welt_.world->server.overrides().add_for_action("messenger-external", "e2e_messages",
                                                   {.delay = std::chrono::minutes(10)});
    const auto abrufe = welt_.anfragen("e2e_messages");
    s->empfangsfolge();
    QTRY_VERIFY(welt_.anfragen("e2e_messages") > abrufe);
    s->setDraft(QStringLiteral("Wartet"));
    s->send();
    QVERIFY(s->sending());
    QCOMPARE(s->draft(), QString());
    welt_.session->signOutHere();
    // Well within the server's ten minutes.
    QTRY_VERIFY_WITH_TIMEOUT(!s->sending() && !s->stand().kryptoBelegt, 10000);
    welt_.world->server.overrides().clear();
    QCOMPARE(a->lies(), std::vector<std::string>{});
    QCOMPARE(s->draft(), QString());
    s.reset();

    welt_.session->signInHere(welt_.world->server.base_url(), tavrin_test::support::kAnnaToken);
    auto wieder = anna();
    QVERIFY(wieder);
    QCOMPARE(wieder->draft(), QStringLiteral("Wartet"));
    sende(*wieder, wieder->draft());
    QCOMPARE(a->lies(), std::vector<std::string>{"Wartet"});
  }

  void aStorageFailureHoldsBackOnlyThatDevice() {
    auto a = bensGeraet("tok-ben-a", 1);
    auto b2 = bensGeraet("tok-ben-b", 2);
    auto s = verbunden({a.get(), b2.get()});
    QVERIFY(s);
    const auto ich = s->stand().myAccountId;
    const auto datei = [](const std::string& name) {
      return e2e::E2EPayload{.kind = "file", .body = "", .data_b64 = "eA==", .filename = name};
    };
    a->antworte(ich, *e2e::klartext(datei("a.txt")));
    a->antworte(ich, "A danach");
    b2->antworte(ich, "Von B");
    // The private folder cannot take files any more.
    QVERIFY(QDir(ordner_->instancePath()).removeRecursively());
    QFile sperre(ordner_->instancePath());
    QVERIFY(sperre.open(QIODevice::WriteOnly));
    empfange(*s);
    // The hint quotes the system's description of the write error.
    QCOMPARE(s->hinweisText(),
             QStringLiteral("Eine Nachricht konnte nicht gespeichert werden (") +
                 QString::fromStdString(std::generic_category().message(ENOTDIR)) +
                 QStringLiteral("). Sie bleibt auf dem Server und wird erneut abgeholt."));
    QCOMPARE(texte(*s), (QStringList{QStringLiteral("Hallo"), QStringLiteral("Von B")}));
    QCOMPARE(annasPosteingang(), std::size_t{2});

    // Once the folder takes files again, everything held back arrives.
    sperre.remove();
    ordner_->newFolder();
    QVERIFY(QDir().mkpath(ordner_->instancePath()));
    empfange(*s);
    QCOMPARE(texte(*s), (QStringList{QStringLiteral("Hallo"), QStringLiteral("A danach"),
                                     QStringLiteral("Von B")}));
    QCOMPARE(annasPosteingang(), std::size_t{0});
  }

  void otherSendersStayInTheInbox() {
    auto a = bensGeraet("tok-ben-a", 1);
    auto s = verbunden({a.get()});
    QVERIFY(s);
    legeAb(999, welt_.world->clara.id, "fremd", 1, "AAAA", s->stand().myAccountId);
    const auto quittungen = welt_.anfragen("e2e_ack");
    empfange(*s);
    QCOMPARE(annasPosteingang(), std::size_t{1});
    QCOMPARE(welt_.anfragen("e2e_ack"), quittungen);
    QVERIFY(s->fehlversuche().empty());
  }

  // Other chats' messages far past what one answer could once hold (64 MB):
  // this chat still receives, and theirs stay for their own chats.
  void anInboxFullOfOtherChatsStillReceives() {
    auto a = bensGeraet("tok-ben-a", 1);
    auto s = verbunden({a.get()});
    QVERIFY(s);
    const auto ich = s->stand().myAccountId;
    const std::string fremd(4 << 20, 'A');
    for (int i = 0; i < 18; ++i) legeAb(999, welt_.world->clara.id, "fremd", 1, fremd, ich);
    a->antworte(ich, "Trotz voller Ablage");
    empfange(*s, 120'000);
    QVERIFY2(!s->hasHinweis(), qPrintable(s->hinweisText()));
    QCOMPARE(texte(*s),
             (QStringList{QStringLiteral("Hallo"), QStringLiteral("Trotz voller Ablage")}));
    QCOMPARE(annasPosteingang(), std::size_t{18});
  }

  // More of the partner's messages wait than one pass takes: the passes
  // follow each other at once (the poll gap never passes here) until every
  // message has arrived, in order, and the inbox is empty.
  void aFullInboxIsTakenPassAfterPassWithoutWaiting() {
    auto a = bensGeraet("tok-ben-a", 1);
    auto s = verbunden({a.get()});
    QVERIFY(s);
    const auto ich = s->stand().myAccountId;
    QStringList erwartet{QStringLiteral("Hallo")};
    const int anzahl = int(e2e::kHoechstensJeDurchgang) + 30;
    for (int i = 1; i <= anzahl; ++i) {
      const QString text = QStringLiteral("Nr. %1").arg(i);
      a->antworte(ich, text.toStdString());
      erwartet << text;
    }
    const int vorher = s->durchgaenge();
    s->empfangsfolge();
    QTRY_VERIFY_WITH_TIMEOUT(s->durchgaenge() >= vorher + 2 && !s->stand().kryptoBelegt, 120'000);
    QCOMPARE(texte(*s), erwartet);
    QCOMPARE(annasPosteingang(), std::size_t{0});
  }

  // A long drain on a slow line holds the key state one pass at a time:
  // between two passes a waiting send goes first.
  void aSendGoesOutBetweenTwoPassesOfALongDrain() {
    auto a = bensGeraet("tok-ben-a", 1);
    auto s = verbunden({a.get()});
    QVERIFY(s);
    const auto ich = s->stand().myAccountId;
    for (int i = 1; i <= 1000; ++i) a->antworte(ich, "Nr. " + std::to_string(i));
    welt_.world->server.overrides().add_for_action("messenger-external", "e2e_messages",
                                                   {.delay = std::chrono::milliseconds(500)});
    const int vorher = s->durchgaenge();
    s->empfangsfolge();
    QVERIFY(s->stand().kryptoBelegt);
    s->setDraft(QStringLiteral("Zwischendurch"));
    s->send();
    QTRY_VERIFY_WITH_TIMEOUT(!s->sending(), 60'000);
    QVERIFY2(s->durchgaenge() <= vorher + 1,
             qPrintable(QString::number(s->durchgaenge() - vorher)));
    QCOMPARE(a->lies(), std::vector<std::string>{"Zwischendurch"});
    // The drain goes on after it.
    QTRY_VERIFY_WITH_TIMEOUT(annasPosteingang() == 0 && !s->stand().kryptoBelegt, 120'000);
    QCOMPARE(texte(*s).size(), qsizetype(1002));
  }

  // Passes follow each other at once only while they read new messages,
  // and at most kHoechstensInFolge in a row; then the poll turn takes over.
  // Acknowledging what no listed device sent is no progress.
  void passesInARowStayBounded_data() {
    QTest::addColumn<bool>("gefaelscht");
    QTest::addColumn<int>("inFolge");
    QTest::newRow("readable, more than five passes' worth")
        << false << E2EChatService::kHoechstensInFolge;
    QTest::newRow("from a device the partner does not list") << true << 1;
  }
  void passesInARowStayBounded() {
    QFETCH(bool, gefaelscht);
    QFETCH(int, inFolge);
    auto a = bensGeraet("tok-ben-a", 1);
    auto s = verbunden({a.get()});
    QVERIFY(s);
    const auto ich = s->stand().myAccountId;
    const int anzahl = int(e2e::kHoechstensJeDurchgang) * (E2EChatService::kHoechstensInFolge + 1);
    for (int i = 1; i <= anzahl; ++i) {
      if (gefaelscht) {
        legeAb(999, welt_.world->ben.id, a->curve, 1, "AAAA", ich);
      } else {
        a->antworte(ich, "Nr. " + std::to_string(i));
      }
    }
    const int vorher = s->durchgaenge();
    s->empfangsfolge();
    QTRY_VERIFY_WITH_TIMEOUT(s->durchgaenge() >= vorher + inFolge && !s->stand().kryptoBelegt,
                             120'000);
    // Nothing more comes until the poll turn.
    QTest::qWait(300);
    QCOMPARE(s->durchgaenge(), vorher + inFolge);
    QVERIFY(annasPosteingang() > 0);
    QCOMPARE(welt_.timers->nextDelay(), std::optional(E2EChatService::kPollAbstand));
    QVERIFY(welt_.timers->fireNext());
    QTRY_VERIFY_WITH_TIMEOUT(s->durchgaenge() > vorher + inFolge && !s->stand().kryptoBelegt,
                             120'000);
  }

  // ---- files and voice ----

  void filesUpToTheLimitGoAndOneByteMoreIsRefused() {
    auto a = bensGeraet("tok-ben-a", 1);
    auto s = verbunden({a.get()});
    QVERIFY(s);
    const auto datei = [&](const QString& name, qsizetype groesse) {
      QFile f(home_.path() + '/' + name);
      if (!f.open(QIODevice::WriteOnly)) return QUrl();
      f.write(QByteArray(groesse, 'x'));
      return QUrl::fromLocalFile(f.fileName());
    };
    s->sendFile(datei(QStringLiteral("zu.bin"), 3'400'001));
    QTRY_COMPARE(s->phase().art, Phase::Art::error);
    QVERIFY(s->phase().text.startsWith(QStringLiteral("„zu.bin“ ist 3,2 MB gross.")));
    QVERIFY(!s->sending());

    s->start();
    QTRY_COMPARE(s->phase().art, Phase::Art::ready);
    QTRY_VERIFY(!s->stand().kryptoBelegt);
    s->sendFile(datei(QStringLiteral("genau.bin"), 3'400'000));
    QTRY_VERIFY_WITH_TIMEOUT(s->sending(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!s->sending(), 20000);
    const auto* gesendet = std::get_if<Msg::File>(&s->messages().back().kind);
    QVERIFY(gesendet);
    QCOMPARE(gesendet->filename, QStringLiteral("genau.bin"));
    // The own copy lies in the private folder.
    QVERIFY(gesendet->localURL.toLocalFile().startsWith(ordner_->instancePath()));
    QCOMPARE(welt_.anfragen("e2e_send"), std::size_t{2});
    // The largest file reads back on the partner's device, byte for byte.
    const auto klar = a->lies();
    QCOMPARE(klar.size(), std::size_t{1});
    const auto p = e2e::dekodiere(klar[0]);
    QVERIFY(p);
    QCOMPARE(p->filename, std::optional<std::string>("genau.bin"));
    QVERIFY(*e2e::base64Lesen(*p->data_b64) == Bytes(3'400'000, 'x'));
  }

  void aFileReadsBackOnThePartnerDevice() {
    auto a = bensGeraet("tok-ben-a", 1);
    auto s = verbunden({a.get()});
    QVERIFY(s);
    QFile f(home_.path() + QStringLiteral("/bericht.pdf"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1000, 'p'));
    f.close();
    // A quick send starts and ends between two looks at `sending`.
    QSignalSpy sendingSteps(s.get(), &E2EChatService::sendingChanged);
    s->sendFile(QUrl::fromLocalFile(f.fileName()));
    QTRY_VERIFY_WITH_TIMEOUT(sendingSteps.count() >= 2 && !s->sending(), 10000);
    const auto klar = a->lies();
    QCOMPARE(klar.size(), std::size_t{1});
    const auto p = e2e::dekodiere(klar[0]);
    QVERIFY(p);
    QCOMPARE(p->filename, std::optional<std::string>("bericht.pdf"));
    QCOMPARE(p->mime_type, std::optional<std::string>("application/pdf"));
    QCOMPARE(e2e::base64Lesen(*p->data_b64)->size(), std::size_t{1000});
  }

  // A QuickTime clip fails the server rule: it goes as MP4 with its poster,
  // duration and size, and the conversion does not outlive the send.
  void aQuickTimeClipIsConvertedAndReadsBackWithItsPoster() {
    auto a = bensGeraet("tok-ben-a", 1);
    auto s = verbunden({a.get()});
    QVERIFY(s);
    const QString clip = home_.path() + QStringLiteral("/clip.mov");
    QVERIFY(video_clips::makeClip(clip, 640, 480, 45));
    QStringList hinweise;
    connect(s.get(), &E2EChatService::uploadHinweisChanged, [&] {
      if (s->hasUploadHinweis()) hinweise << s->uploadHinweisText();
    });
    QSignalSpy sendingSteps(s.get(), &E2EChatService::sendingChanged);
    s->sendFile(QUrl::fromLocalFile(clip));
    QTRY_VERIFY_WITH_TIMEOUT(sendingSteps.count() >= 2 && !s->sending(), 60000);
    QVERIFY2(s->phase().art == Phase::Art::ready, qPrintable(s->phase().text));
    QCOMPARE(hinweise, QStringList{QString::fromUtf8("Video wird umgewandelt …")});
    QVERIFY(!s->hasUploadHinweis());

    const auto* video = std::get_if<Msg::Video>(&s->messages().back().kind);
    QVERIFY(video);
    QCOMPARE(video->durationSecs, 2.0);
    QVERIFY(video->posterURL);
    QVERIFY(video->posterURL->toLocalFile().startsWith(ordner_->instancePath()));
    QVERIFY(video->localURL.toLocalFile().startsWith(ordner_->instancePath()));
    // Echo copies live in folders of their own; nothing else is left.
    QCOMPARE(QDir(ordner_->instancePath()).entryList(QDir::Files), QStringList());
    QVERIFY(QFile::exists(clip));

    const auto p = e2e::dekodiere(a->lies().at(0));
    QVERIFY(p);
    QCOMPARE(p->filename, std::optional<std::string>("clip.mp4"));
    QCOMPARE(p->mime_type, std::optional<std::string>("video/mp4"));
    QCOMPARE(p->duration_secs, std::optional<double>(2));
    QCOMPARE(p->width, std::optional<std::int64_t>(640));
    QCOMPARE(p->height, std::optional<std::int64_t>(480));
    QVERIFY(p->poster_b64 && !p->poster_b64->empty());
    QFile echo(video->localURL.toLocalFile());
    QVERIFY(echo.open(QIODevice::ReadOnly));
    const QByteArray kopie = echo.readAll();
    QVERIFY(*e2e::base64Lesen(*p->data_b64) == Bytes(kopie.begin(), kopie.end()));
  }

  // A clip within the limit whose conversion is not: the converted file is
  // measured again and refused, and deleted.
  void aConversionOverTheLimitIsRefused() {
    auto a = bensGeraet("tok-ben-a", 1);
    auto s = verbunden({a.get()});
    QVERIFY(s);
    const QString clip = home_.path() + QStringLiteral("/laut.mov");
    QVERIFY(video_clips::makeNoisyClip(clip, 600));
    QVERIFY(QFileInfo(clip).size() < 3'400'000);
    const auto gesendet = welt_.anfragen("e2e_send");
    s->sendFile(QUrl::fromLocalFile(clip));
    QTRY_VERIFY_WITH_TIMEOUT(s->phase().art == Phase::Art::error, 120000);
    QVERIFY2(s->phase().text.startsWith(QString::fromUtf8("„laut.mp4“ ist ")) &&
                 s->phase().text.contains(QStringLiteral("In einem verschlüsselten Chat")),
             qPrintable(s->phase().text));
    QVERIFY(!s->hasUploadHinweis());
    QVERIFY(!s->sending());
    QCOMPARE(welt_.anfragen("e2e_send"), gesendet);
    QCOMPARE(QDir(ordner_->instancePath()).entryList(QDir::Files), QStringList());
  }

  // Whatever keeps a recording from going, the chat says the same.
  void aVoiceMessageThatCannotGoSaysSo_data() {
    QTest::addColumn<qsizetype>("groesse");  // -1: no file
    QTest::newRow("no file") << qsizetype{-1};
    QTest::newRow("larger than a secure message") << qsizetype{3'400'001};
  }
  void aVoiceMessageThatCannotGoSaysSo() {
    QFETCH(qsizetype, groesse);
    auto s = anna();
    QVERIFY(s);
    const QString pfad = home_.path() + QStringLiteral("/aufnahme.m4a");
    if (groesse >= 0) {
      QFile f(pfad);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(QByteArray(groesse, 'a'));
    }
    s->sendVoice(QUrl::fromLocalFile(pfad), QByteArray(64, '\x10'), 7.4);
    QTRY_COMPARE_WITH_TIMEOUT(
        s->phase(),
        (Phase{Phase::Art::error, QStringLiteral("Sprachnachricht konnte nicht gelesen werden.")}),
        10000);
    QVERIFY(!s->sending());
    QCOMPARE(welt_.anfragen("e2e_send"), std::size_t{0});
  }

  void aVoiceMessageCarriesItsDuration() {
    auto a = bensGeraet("tok-ben-a", 1);
    auto s = verbunden({a.get()});
    QVERIFY(s);
    QFile f(home_.path() + QStringLiteral("/aufnahme.m4a"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("m4a");
    f.close();
    // A quick send starts and ends between two looks at `sending`.
    QSignalSpy sendingSteps(s.get(), &E2EChatService::sendingChanged);
    s->sendVoice(QUrl::fromLocalFile(f.fileName()), QByteArray("\x01\x02"), 7.4);
    QTRY_VERIFY_WITH_TIMEOUT(sendingSteps.count() >= 2 && !s->sending(), 10000);
    QVERIFY(std::holds_alternative<Msg::Voice>(s->messages().back().kind));
    const auto p = e2e::dekodiere(a->lies().at(0));
    QVERIFY(p);
    QCOMPARE(p->kind, std::string("voice"));
    QCOMPARE(p->body, std::string("Sprachnachricht 0:07"));
    QCOMPARE(p->duration_secs, std::optional<double>(7.4));
  }
};

}  // namespace

TAVRIN_TEST_MAIN(E2EZustellungTest)

}  // namespace e2e_zustellung_test

#include "e2e_zustellung_test.moc"
