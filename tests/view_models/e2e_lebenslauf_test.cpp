// A secure chat outlives its window while work of its is under way: a
// receive pass, a refill of one-time keys and sends that began go to their
// end and are committed after the window closed, and the next window of the
// same chat shows what they brought. A text that could not go because the
// partner had no device waits in the composer, also across a closed window,
// and the chat opens by itself once the partner registers a device. Over the
// stand-in server and a real keyring; the partner's device runs the
// project's own Olm in the test.
// Before Qt: glib names a member "signals".
#include "keychain/keyring_daemon.hpp"
#include "registered_test.hpp"

#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "e2e_partner.hpp"
#include "e2e_welt.hpp"
#include "manual_clock.hpp"
#include "media/private_folder.hpp"
#include "private_home.hpp"
#include "secure/secure_chat_model.hpp"
#include "server/e2e_store.hpp"

namespace e2e_lebenslauf_test {

using tavrin_app::E2EChatService;
using tavrin_app::SecureChatModel;
using Msg = E2EChatService::Msg;
using Phase = E2EChatService::Phase;
namespace b = tavrin_app::binding;
namespace e2e = tavrin_app::e2e;
using namespace std::chrono_literals;

namespace {

using e2e_test::texte;

class E2ELebenslaufTest : public QObject {
  Q_OBJECT

 private:
  e2e_test::E2eFensterWelt welt_;

  std::unique_ptr<SecureChatModel> fenster() { return welt_.fenster(); }

  bool bis(const std::function<bool()>& bedingung) { return welt_.bisMitWarteschritten(bedingung); }

  // The window opened: its chat ready, the start's top-up and first pass over.
  std::unique_ptr<SecureChatModel> oeffne() {
    auto m = fenster();
    m->start();
    auto* s = m->service();
    const int vorher = s->durchgaenge();
    const bool ruhig = bis([&] {
      return s->phase().art == Phase::Art::ready && s->durchgaenge() > vorher &&
             !s->stand().kryptoBelegt;
    });
    return ruhig ? std::move(m) : nullptr;
  }

  // Closes the window; the chat stays reachable while it lingers.
  QPointer<E2EChatService> schliesse(std::unique_ptr<SecureChatModel>& m) {
    QPointer<E2EChatService> dienst = m->service();
    m.reset();
    return dienst;
  }

  std::unique_ptr<e2e_test::Geraet> bensGeraet() { return welt_.bensGeraet("tok-ben-a", 1); }

  // Ben's device opens a session with Anna's device from a claimed key and
  // sends the texts in it.
  void benSchreibtZuerst(e2e_test::Geraet& ben, const std::vector<std::string>& texte) {
    const auto claim = ben.client->e2eClaimPrekey(welt_.world->anna.id, {});
    QCOMPARE(claim.bundles.size(), std::size_t{1});
    const auto& paket = claim.bundles[0];
    const auto neu =
        b::e2eStartOutboundSession(ben.accountPickle, ben.key, paket.identityKeyCurve25519,
                                   paket.otkPublicKey, e2e_test::bytes(texte.front()));
    ben.sitzungen[paket.accountId] = neu.sessionPickle;
    ben.client->e2eSend(paket.accountId, 0, neu.message.ciphertext);
    for (std::size_t i = 1; i < texte.size(); ++i) ben.antworte(paket.accountId, texte[i]);
  }

  std::size_t annasPosteingang() { return welt_.annasPosteingang(); }

  void lasseAnnaOhneEinmalschluessel() {
    welt_.world->server.state().with([&](tavrin_test::StateData& data) {
      for (auto& konto : data.area<tavrin_test::E2eData>().accounts)
        if (konto.user_id == welt_.world->anna.id) konto.otks.clear();
    });
  }

 private slots:
  void initTestCase() { QVERIFY(welt_.vorbereiten()); }

  void init() { welt_.aufbauen(); }

  void cleanup() { welt_.abbauen(); }

  // The window closes while a pass runs whose messages the server drops at
  // its acknowledgement: the pass is applied whole, and the next window shows
  // them, reopened after the pass or while it still runs.
  void aPassUnderWayWhenTheWindowClosesIsAppliedWhole_data() {
    QTest::addColumn<bool>("waehrendDesDurchgangs");
    QTest::newRow("reopened after the pass") << false;
    QTest::newRow("reopened while it runs") << true;
  }
  void aPassUnderWayWhenTheWindowClosesIsAppliedWhole() {
    QFETCH(bool, waehrendDesDurchgangs);
    auto ben = bensGeraet();
    auto m = oeffne();
    QVERIFY(m);
    benSchreibtZuerst(*ben, {"Eins", "Zwei"});
    // The acknowledgement comes late; the window closes before any answer.
    welt_.world->server.script_action("messenger-external", "e2e_ack",
                                      {.delay = 300ms, .times = 1});
    m->service()->empfangsfolge();
    QVERIFY(m->service()->stand().kryptoBelegt);
    auto alt = schliesse(m);
    QVERIFY(alt);
    if (!waehrendDesDurchgangs) QVERIFY(bis([&] { return alt.isNull(); }));

    m = oeffne();
    QVERIFY(m);
    if (waehrendDesDurchgangs) QCOMPARE(m->service(), alt.data());
    QCOMPARE(texte(*m->service()), (QStringList{QStringLiteral("Eins"), QStringLiteral("Zwei")}));
    QCOMPARE(annasPosteingang(), std::size_t{0});
    // The new session and the account that opened it were committed: Ben's
    // next message in that session reads.
    const auto& stand = m->service()->stand();
    const auto sitzungen =
        e2e::Ablage::loadSessions(e2e::einstellung(e2e::kSessions, m->service()->namensraum()));
    QVERIFY(sitzungen.count(ben->accountId));
    QCOMPARE(e2e_test::gespeichert(e2e::kAccountPickle, m->service()->namensraum()),
             std::optional(stand.accountPickle));
    ben->antworte(stand.myAccountId, "Drei");
    const int vorher = m->service()->durchgaenge();
    m->service()->empfangsfolge();
    QVERIFY(bis([&] { return m->service()->durchgaenge() > vorher && !stand.kryptoBelegt; }));
    QCOMPARE(texte(*m->service()).back(), QStringLiteral("Drei"));
  }

  // Keys the server took are keys this device can open sessions from, even
  // when the window closed while they were being uploaded.
  void aRefillUnderWayWhenTheWindowClosesIsCommitted() {
    auto ben = bensGeraet();
    {
      auto erst = oeffne();
      QVERIFY(erst);
    }
    lasseAnnaOhneEinmalschluessel();
    welt_.world->server.script_action("messenger-external", "e2e_refill_otks",
                                      {.delay = 300ms, .times = 1});
    auto m = fenster();
    m->start();
    // The start's top-up is the first to take the busy flag.
    QTRY_VERIFY_WITH_TIMEOUT(m->service() && m->service()->stand().kryptoBelegt, 10000);
    QCOMPARE(welt_.anfragen("e2e_messages"), std::size_t{1});
    auto alt = schliesse(m);
    QVERIFY(bis([&] { return alt.isNull(); }));
    QCOMPARE(welt_.anfragen("e2e_refill_otks"), std::size_t{1});

    benSchreibtZuerst(*ben, {"Auf neuem Schlüssel"});
    m = oeffne();
    QVERIFY(m);
    QCOMPARE(texte(*m->service()), QStringList{QStringLiteral("Auf neuem Schlüssel")});
  }

  // Two sends, one running and one waiting for it, when the window closes:
  // both reach the partner and both are in the history.
  void sendsUnderWayWhenTheWindowClosesGoAndAreKept() {
    auto ben = bensGeraet();
    auto m = oeffne();
    QVERIFY(m);
    for (const auto* text : {"Erste", "Zweite"}) {
      m->service()->setDraft(QString::fromUtf8(text));
      m->service()->send();
    }
    auto alt = schliesse(m);
    QVERIFY(bis([&] { return alt.isNull(); }));
    QCOMPARE(ben->lies(), (std::vector<std::string>{"Erste", "Zweite"}));

    m = oeffne();
    QVERIFY(m);
    QCOMPARE(texte(*m->service()),
             (QStringList{QStringLiteral("Erste"), QStringLiteral("Zweite")}));
  }

  // A text for a partner without a device waits in the composer, also when
  // the window closes meanwhile; once the partner registers a device the
  // chat opens again by itself on a poll turn, and the text goes.
  void aTextForAPartnerWithoutADeviceWaitsForOne() {
    auto m = oeffne();
    QVERIFY(m);
    m->service()->setDraft(QStringLiteral("Bist du da?"));
    m->service()->send();
    QVERIFY(bis([&] {
      return m->service()->phase().art == Phase::Art::partnerHasNoAccount &&
             !m->service()->sending();
    }));
    QCOMPARE(m->service()->draft(), QStringLiteral("Bist du da?"));

    schliesse(m);
    m = fenster();
    m->start();
    QVERIFY(m->draftHasText());
    QCOMPARE(m->service()->draft(), QStringLiteral("Bist du da?"));
    QVERIFY(bis([&] { return m->service()->phase().art == Phase::Art::ready; }));
    m->service()->send();
    QVERIFY(bis([&] {
      return m->service()->phase().art == Phase::Art::partnerHasNoAccount &&
             !m->service()->sending();
    }));

    // A poll turn without a device changes nothing; the one after the
    // registration opens the chat.
    const auto fragen = welt_.anfragen("e2e_get_identity");
    QVERIFY(welt_.timers->fireNext());
    QTRY_COMPARE(welt_.anfragen("e2e_get_identity"), fragen + 1);
    QCOMPARE(m->service()->phase().art, Phase::Art::partnerHasNoAccount);
    auto ben = bensGeraet();
    QVERIFY(welt_.timers->fireNext());
    QTRY_COMPARE_WITH_TIMEOUT(m->service()->phase().art, Phase::Art::ready, 10000);
    QCOMPARE(m->service()->draft(), QStringLiteral("Bist du da?"));
    m->service()->send();
    QVERIFY(bis([&] { return !m->service()->sending(); }));
    QCOMPARE(ben->lies(), std::vector<std::string>{"Bist du da?"});
  }
};

}  // namespace

TAVRIN_TEST_MAIN(E2ELebenslaufTest)

}  // namespace e2e_lebenslauf_test

#include "e2e_lebenslauf_test.moc"
