// A receive pass stores what it read before the server lets it go. Anna's
// application is killed at random moments while 1,000 secure messages of
// Ben drain from her inbox and started again each time: after every kill
// each message is in her stored history or still on the server, and at the
// end each is shown exactly once, in order. The application here is this
// program again, as a child running Anna's chat (alsEmpfaenger).
#include "keychain/keyring_daemon.hpp"
#include "registered_test.hpp"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <random>
#include <set>

#include "e2e_partner.hpp"
#include "e2e_welt.hpp"
#include "private_home.hpp"
#include "secure/e2e_chat_service.hpp"
#include "secure/e2e_namen.hpp"
#include "secure/e2e_verlauf.hpp"
#include "server/e2e_store.hpp"
#include "signed_in_session.hpp"

namespace e2e_absturz_test {

using tavrin_app::E2EChatService;
namespace e2e = tavrin_app::e2e;
namespace b = tavrin_app::binding;

namespace {

constexpr int kNachrichten = 1000;
constexpr int kAbstuerze = 30;

// What the child is told by its parent.
constexpr const char* kServer = "TAVRIN_EMPFAENGER_SERVER";
constexpr const char* kAuftrag = "TAVRIN_EMPFAENGER_AUFTRAG";  // "hallo" or "empfangen"
constexpr const char* kChat = "TAVRIN_EMPFAENGER_CHAT";
constexpr const char* kPartner = "TAVRIN_EMPFAENGER_PARTNER";
constexpr const char* kIch = "TAVRIN_EMPFAENGER_ICH";

class E2EAbsturzTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir home_;
  std::optional<tavrin_test::keyring::KeyringDaemon> daemon_;
  std::optional<tavrin_test::support::MessagingWorld> world_;

  QProcessEnvironment kindUmgebung(const char* auftrag) const {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(kServer, QString::fromStdString(world_->server.base_url()));
    env.insert(kAuftrag, auftrag);
    env.insert(kChat, QString::number(world_->direct_anna_ben));
    env.insert(kPartner, QString::number(world_->ben.id));
    env.insert(kIch, QString::number(world_->anna.id));
    return env;
  }

  void starte(QProcess& kind, const char* auftrag) const {
    kind.setProcessEnvironment(kindUmgebung(auftrag));
    kind.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    kind.start(QCoreApplication::applicationFilePath(), {"e2e_absturz", "alsEmpfaenger"});
  }

  // Runs the child to its own end.
  bool durchlaufen(const char* auftrag) const {
    QProcess kind;
    starte(kind, auftrag);
    return kind.waitForFinished(180'000) && kind.exitStatus() == QProcess::NormalExit &&
           kind.exitCode() == 0;
  }

  std::int64_t annasGeraet() {
    std::int64_t id = 0;
    world_->server.state().with([&](tavrin_test::StateData& data) {
      if (const auto* konto = data.area<tavrin_test::E2eData>().account_of_session(
              tavrin_test::support::kAnnaToken))
        id = konto->account_id;
    });
    return id;
  }

  std::set<std::int64_t> aufDemServer() {
    std::set<std::int64_t> ids;
    const auto ich = annasGeraet();
    world_->server.state().with([&](tavrin_test::StateData& data) {
      for (const auto& m : data.area<tavrin_test::E2eData>().inbox)
        if (m.recipient_account_id == ich) ids.insert(m.id);
    });
    return ids;
  }

  // What Anna's application keeps on disk, as it reads it at its next start.
  std::optional<e2e::Verlauf> gespeichert() {
    const QString ns = e2e::nutzerNamensraum(
        QString::fromStdString(b::normalizeServerUrl(world_->server.base_url())), world_->anna.id);
    auto lesung = e2e::verlauf::lade(e2e::Schluesselbund{}, ns, world_->direct_anna_ben);
    if (std::holds_alternative<e2e::verlauf::KeineDatei>(lesung)) return e2e::Verlauf{};
    if (auto* gelesen = std::get_if<e2e::verlauf::Gelesen>(&lesung))
      return std::move(gelesen->eintraege);
    return std::nullopt;
  }

 private slots:
  void initTestCase() {
    if (qEnvironmentVariableIsSet(kServer)) return;
    QVERIFY(home_.isValid());
    tavrin_test::usePrivateHome(home_);
  }

  void aKillAtAnyMomentLosesNothingAndShowsEachOnce() {
    if (qEnvironmentVariableIsSet(kServer)) QSKIP("the child runs only its own part");
    QCoreApplication::setOrganizationName(QStringLiteral("Tavrin"));
    daemon_.emplace();
    world_.emplace();
    world_->seed();
    // Anna's application makes its device and writes first; Ben's device
    // reads that and answers 1,000 times.
    world_->server.state().with([&](tavrin_test::StateData& data) {
      data.area<tavrin_test::E2eData>().device_tokens["tok-ben-a"] = world_->ben.id;
    });
    e2e_test::Geraet ben(world_->server.base_url(), "tok-ben-a", 1);
    QVERIFY(durchlaufen("hallo"));
    QCOMPARE(ben.lies(), std::vector<std::string>{"Hallo"});
    const auto anna = annasGeraet();
    // A line of some latency: a kill finds passes at every step, the answer
    // to an acknowledgement among them (the server let go, Anna has not heard).
    world_->server.overrides().add_for_action("messenger-external", "e2e_messages",
                                              {.delay = std::chrono::milliseconds(150)});
    world_->server.overrides().add_for_action("messenger-external", "e2e_ack",
                                              {.delay = std::chrono::milliseconds(300)});

    const auto saat = std::random_device{}();
    qInfo() << "kill moments from seed" << saat;
    std::mt19937 zufall(saat);
    std::uniform_int_distribution<int> lebenMs(200, 2000);
    // Ben keeps writing while Anna's application is killed again and again.
    std::vector<std::int64_t> gesendet;
    for (int absturz = 0; absturz < kAbstuerze; ++absturz) {
      while (int(gesendet.size()) < kNachrichten * (absturz + 1) / kAbstuerze) {
        gesendet.push_back(ben.antworte(anna, "Nr. " + std::to_string(gesendet.size() + 1)));
      }
      QProcess kind;
      starte(kind, "empfangen");
      QVERIFY(kind.waitForStarted(10000));
      if (!kind.waitForFinished(lebenMs(zufall))) {
        kind.kill();
        QVERIFY(kind.waitForFinished(10000));
      }
      const auto verlauf = gespeichert();
      QVERIFY2(verlauf, "the stored history cannot be read");
      std::set<std::int64_t> gehalten = aufDemServer();
      qInfo("kill %d: %zu stored, %zu on the server", absturz + 1, verlauf->size(),
            gehalten.size());
      for (const auto& e : *verlauf) gehalten.insert(e.id);
      for (const auto id : gesendet)
        QVERIFY2(
            gehalten.count(id),
            qPrintable(QStringLiteral("message %1 lost after kill %2").arg(id).arg(absturz + 1)));
    }

    QVERIFY(durchlaufen("empfangen"));
    QVERIFY(aufDemServer().empty());
    const auto verlauf = gespeichert();
    QVERIFY(verlauf);
    QStringList texte;
    for (const auto& e : *verlauf)
      if (!e.isMine) texte << e.text;
    QStringList erwartet;
    for (int i = 1; i <= kNachrichten; ++i) erwartet << QStringLiteral("Nr. %1").arg(i);
    QCOMPARE(texte, erwartet);
  }

  // The child: Anna's application, writing once ("hallo") or receiving until
  // the inbox is empty ("empfangen").
  void alsEmpfaenger() {
    if (!qEnvironmentVariableIsSet(kServer)) QSKIP("runs only as the child of the test above");
    QCoreApplication::setOrganizationName(QStringLiteral("Tavrin"));
    tavrin_test::support::SignedInSession session(qEnvironmentVariable(kServer).toStdString(),
                                                  tavrin_test::support::kAnnaToken);
    E2EChatService s(&session,
                     e2e_test::direktChat(qEnvironmentVariable(kChat).toLongLong(),
                                          qEnvironmentVariable(kPartner).toLongLong()),
                     qEnvironmentVariable(kIch).toLongLong(), false);
    s.start();
    QTRY_VERIFY_WITH_TIMEOUT(
        s.phase().art == E2EChatService::Phase::Art::ready && !s.stand().kryptoBelegt, 60'000);
    if (qEnvironmentVariable(kAuftrag) == QLatin1String("hallo")) {
      s.setDraft(QStringLiteral("Hallo"));
      s.send();
      QTRY_VERIFY_WITH_TIMEOUT(!s.sending(), 60'000);
      return;
    }
    // Pass after pass until one finds nothing new.
    for (int vorher = -1; vorher != s.messageCount();) {
      vorher = s.messageCount();
      const int durchgaenge = s.durchgaenge();
      s.empfangsfolge();
      QTRY_VERIFY_WITH_TIMEOUT(s.durchgaenge() > durchgaenge && !s.stand().kryptoBelegt, 60'000);
    }
    QVERIFY2(!s.hasHinweis(), qPrintable(s.hinweisText()));
    session.tasks().waitForDone();
  }
};

}  // namespace

TAVRIN_TEST_MAIN(E2EAbsturzTest)

}  // namespace e2e_absturz_test

#include "e2e_absturz_test.moc"
