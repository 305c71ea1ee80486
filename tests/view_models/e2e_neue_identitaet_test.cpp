// A partner device made anew under the id of an old one (a server whose data
// started over and gave out its ids again) while Anna's chat still holds the
// session it had with the old one. Whoever writes first, every message in
// both directions arrives, once each: Anna opens a new session instead of
// writing in one the new device cannot read, and reads the new device's
// first message. Anna's chat in the application; Ben's devices run the
// project's own Olm in the test, over the stand-in server.
#include "keychain/keyring_daemon.hpp"
#include "registered_test.hpp"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

#include "e2e_partner.hpp"
#include "e2e_welt.hpp"
#include "media/private_folder.hpp"
#include "private_home.hpp"
#include "server/e2e_store.hpp"

namespace e2e_neue_identitaet_test {

using tavrin_app::E2EChatService;
using Phase = E2EChatService::Phase;
namespace b = tavrin_app::binding;

namespace {

using e2e_test::bytes;
using e2e_test::Geraet;
using e2e_test::texte;

class E2ENeueIdentitaetTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir home_;
  e2e_test::E2eWelt welt_;
  std::optional<tavrin_app::PrivateFolder> ordner_;

  std::unique_ptr<E2EChatService> anna() {
    auto s = std::make_unique<E2EChatService>(
        welt_.session.get(),
        e2e_test::direktChat(welt_.world->direct_anna_ben, welt_.world->ben.id),
        welt_.world->anna.id, false,
        E2EChatService::Umgebung{.timers = welt_.timers, .ordner = &*ordner_});
    s->start();
    if (!QTest::qWaitFor([&] { return s->phase().art == Phase::Art::ready; }, 10000)) return {};
    if (!QTest::qWaitFor([&] { return !s->stand().kryptoBelegt; }, 10000)) return {};
    return s;
  }

  void sende(E2EChatService& s, const QString& text) {
    s.setDraft(text);
    s.send();
    QTRY_VERIFY_WITH_TIMEOUT(!s.sending(), 10000);
    QCOMPARE(s.phase().art, Phase::Art::ready);
  }

  void empfange(E2EChatService& s) {
    const int vorher = s.durchgaenge();
    s.empfangsfolge();
    QTRY_VERIFY_WITH_TIMEOUT(s.durchgaenge() > vorher && !s.stand().kryptoBelegt, 10000);
  }

  // The types of the messages waiting for a device, in order.
  std::vector<std::int64_t> wartendeTypen(std::int64_t geraet) {
    std::vector<std::int64_t> typen;
    welt_.world->server.state().with([&](tavrin_test::StateData& data) {
      for (const auto& m : data.area<tavrin_test::E2eData>().inbox)
        if (m.recipient_account_id == geraet) typen.push_back(m.message_type);
    });
    return typen;
  }

  // The device writes to Anna before she wrote to it: a claimed key, a pre-key message.
  static void schreibtZuerst(Geraet& g, std::int64_t anna, const std::string& text) {
    const auto claim = g.client->e2eClaimPrekey(anna, {});
    QCOMPARE(claim.bundles.size(), std::size_t{1});
    const auto& bundle = claim.bundles[0];
    const auto neu = b::e2eStartOutboundSession(
        g.accountPickle, g.key, bundle.identityKeyCurve25519, bundle.otkPublicKey, bytes(text));
    g.sitzungen[bundle.accountId] = neu.sessionPickle;
    g.client->e2eSend(bundle.accountId, 0, neu.message.ciphertext);
  }

  // Ben's device of token `alt` is gone; a device with a new identity key
  // takes over its account id.
  std::unique_ptr<Geraet> neuUnterAlterKennung(const std::string& alt, std::int64_t kennung) {
    auto neu = welt_.bensGeraet("tok-ben-neu", 7);
    welt_.world->server.state().with([&](tavrin_test::StateData& data) {
      auto& store = data.area<tavrin_test::E2eData>();
      std::erase_if(store.accounts, [&](const auto& konto) { return konto.token == alt; });
      store.account_of_session("tok-ben-neu")->account_id = kennung;
    });
    neu->accountId = kennung;
    return neu;
  }

 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    tavrin_test::usePrivateHome(home_);
  }

  void init() {
    welt_.aufbauen();
    ordner_.emplace(home_.path() + QStringLiteral("/privat"));
  }

  void cleanup() {
    ordner_.reset();
    welt_.abbauen();
    QDir(home_.path()).removeRecursively();
  }

  void everyMessageArrivesAfterThePartnersNewIdentity_data() {
    QTest::addColumn<bool>("annaZuerst");
    QTest::newRow("Anna schreibt zuerst") << true;
    QTest::newRow("das neue Gerät schreibt zuerst") << false;
  }

  void everyMessageArrivesAfterThePartnersNewIdentity() {
    QFETCH(bool, annaZuerst);
    auto alt = welt_.bensGeraet("tok-ben-alt", 1);
    auto s = anna();
    QVERIFY(s);
    const auto annasKonto = s->stand().myAccountId;
    sende(*s, QStringLiteral("Hallo"));
    QCOMPARE(alt->lies(), std::vector<std::string>{"Hallo"});
    alt->antworte(annasKonto, "Hallo zurück");
    empfange(*s);
    QVERIFY(s->stand().sessions.count(alt->accountId));

    auto neu = neuUnterAlterKennung("tok-ben-alt", alt->accountId);
    QStringList erwartet{QStringLiteral("Hallo"), QStringLiteral("Hallo zurück")};
    if (annaZuerst) {
      sende(*s, QStringLiteral("Nach dem Neuanfang"));
      // A pre-key message of a new session: the old session's would be unreadable.
      QCOMPARE(wartendeTypen(neu->accountId), std::vector<std::int64_t>{0});
      QCOMPARE(neu->lies(), std::vector<std::string>{"Nach dem Neuanfang"});
      neu->antworte(annasKonto, "Angekommen");
      erwartet << QStringLiteral("Nach dem Neuanfang") << QStringLiteral("Angekommen");
    } else {
      schreibtZuerst(*neu, welt_.world->anna.id, "Ich bin neu");
      erwartet << QStringLiteral("Ich bin neu");
    }
    empfange(*s);
    QCOMPARE(texte(*s), erwartet);
    QCOMPARE(welt_.annasPosteingang(), std::size_t{0});

    // From now on the new session carries both ways.
    sende(*s, QStringLiteral("Und weiter"));
    QCOMPARE(neu->lies(), std::vector<std::string>{"Und weiter"});
    neu->antworte(annasKonto, "Bis bald");
    empfange(*s);
    erwartet << QStringLiteral("Und weiter") << QStringLiteral("Bis bald");
    QCOMPARE(texte(*s), erwartet);
    QCOMPARE(welt_.annasPosteingang(), std::size_t{0});
    // One claim for the first session and one for the new device's, whoever made it.
    QCOMPARE(welt_.anfragen("e2e_claim_prekey"), std::size_t{2});
  }
};

}  // namespace

TAVRIN_TEST_MAIN(E2ENeueIdentitaetTest)

}  // namespace e2e_neue_identitaet_test

#include "e2e_neue_identitaet_test.moc"
