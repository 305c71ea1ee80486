// Anna's and Ben's secure chats in the application over the demo server on
// its state file, as scripts/run keeps it: they write both ways; the demo
// starts over on the same port (scripts/run --reset-demo); both sign in
// again, open their chats anew and write both ways again. Every message
// arrives once, after the history the devices kept from before. The real
// core, a stand-in server on its state file, a real keyring and settings file.

// GLib names a struct member "signals": its headers come before Qt's.
#include "keychain/keyring_daemon.hpp"
#include "registered_test.hpp"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <memory>
#include <optional>

#include "demo_server.hpp"
#include "e2e_welt.hpp"
#include "media/private_folder.hpp"
#include "private_home.hpp"
#include "secure/e2e_chat_service.hpp"
#include "server/e2e_store.hpp"
#include "signed_in_session.hpp"
#include "tasks/timer_source.hpp"

namespace e2e_neustart_test {

using tavrin_app::E2EChatService;
using Phase = E2EChatService::Phase;
namespace b = tavrin_app::binding;
namespace fs = std::filesystem;

namespace {

using tavrin_test::support::DemoServer;

// Sign-ins, key uploads and state-file writes through a real server; slow
// under the sanitizers. An upper bound, not a measure.
constexpr int kSchrittMs = 30000;

// One user as the application holds them: signed in, the secure chat with
// the partner open.
struct Nutzer {
  std::unique_ptr<tavrin_test::support::SignedInSession> session;
  std::unique_ptr<E2EChatService> chat;
};

class E2ENeustartTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir home_;
  QTemporaryDir data_;
  std::optional<tavrin_test::keyring::KeyringDaemon> daemon_;
  std::optional<tavrin_app::PrivateFolder> ordner_;
  std::unique_ptr<DemoServer> demo_;

  fs::path statePath() const { return fs::path(data_.filePath("state.json").toStdString()); }

  // Signs in with the password, as the sign-in screen does, and opens the
  // secure chat of the direct conversation with `partner`.
  std::optional<Nutzer> meldetSichAn(const std::string& name, const std::string& partner) {
    const b::FfiClient anmeldung(demo_->url());
    const auto ergebnis =
        anmeldung.login(name, name + "-demo", "TAVRIN Messenger Linux", "linux", {}, {});
    Nutzer nutzer{
        std::make_unique<tavrin_test::support::SignedInSession>(demo_->url(), ergebnis.token),
        nullptr};
    for (const auto& c : nutzer.session->client()->conversations()) {
      if (c.kind != "direct" || c.title != partner) continue;
      nutzer.chat = std::make_unique<E2EChatService>(
          nutzer.session.get(), c, ergebnis.user.id, false,
          // Real timers, as in the application: the poll turns and the
          // waits for the busy flag run by themselves.
          E2EChatService::Umgebung{.timers = tavrin_app::systemTimers(), .ordner = &*ordner_});
    }
    if (!nutzer.chat) return std::nullopt;
    auto& chat = *nutzer.chat;
    chat.start();
    if (!QTest::qWaitFor([&] { return chat.phase().art == Phase::Art::ready; }, kSchrittMs)) {
      qWarning() << name.c_str() << chat.phaseName() << chat.phaseText();
      return std::nullopt;
    }
    if (!QTest::qWaitFor([&] { return !chat.stand().kryptoBelegt; }, kSchrittMs))
      return std::nullopt;
    return nutzer;
  }

  static void schreibt(Nutzer& nutzer, const QStringList& texte) {
    for (const auto& text : texte) {
      nutzer.chat->setDraft(text);
      nutzer.chat->send();
      QTRY_VERIFY_WITH_TIMEOUT(!nutzer.chat->sending(), kSchrittMs);
      QCOMPARE(nutzer.chat->phase().art, Phase::Art::ready);
    }
  }

  static void empfaengt(Nutzer& nutzer) {
    auto& chat = *nutzer.chat;
    const int vorher = chat.durchgaenge();
    chat.empfangsfolge();
    QTRY_VERIFY_WITH_TIMEOUT(chat.durchgaenge() > vorher && !chat.stand().kryptoBelegt, kSchrittMs);
    QVERIFY2(!chat.hasHinweis(), qPrintable(chat.hinweisText()));
  }

  std::size_t wartend() {
    return demo_->server.state().with([](tavrin_test::StateData& data) {
      return data.area<tavrin_test::E2eData>().inbox.size();
    });
  }

 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    QVERIFY(data_.isValid());
    tavrin_test::usePrivateHome(home_);
    QCoreApplication::setOrganizationName(QStringLiteral("Tavrin"));
  }

  void init() {
    QSettings().clear();
    daemon_.emplace();
    ordner_.emplace(home_.path() + QStringLiteral("/privat"));
    fs::remove(statePath());
    demo_ = std::make_unique<DemoServer>(statePath(), 0);
  }

  void cleanup() {
    demo_.reset();
    ordner_.reset();
    daemon_.reset();
  }

  void everyMessageArrivesAfterTheDemoStartedOver() {
    QStringList verlauf{QStringLiteral("Hallo Ben"), QStringLiteral("Hallo Anna")};
    {
      auto anna = meldetSichAn("anna", "Ben Keller");
      auto ben = meldetSichAn("ben", "Anna Berger");
      QVERIFY(anna && ben);
      schreibt(*anna, {verlauf[0]});
      empfaengt(*ben);
      schreibt(*ben, {verlauf[1]});
      empfaengt(*anna);
      QCOMPARE(e2e_test::texte(*anna->chat), verlauf);
      QCOMPARE(e2e_test::texte(*ben->chat), verlauf);
    }

    const auto port = demo_->server.port();
    demo_.reset();
    fs::remove(statePath());
    demo_ = std::make_unique<DemoServer>(statePath(), port);

    auto anna = meldetSichAn("anna", "Ben Keller");
    auto ben = meldetSichAn("ben", "Anna Berger");
    QVERIFY(anna && ben);
    // The histories the devices kept.
    QCOMPARE(e2e_test::texte(*anna->chat), verlauf);
    QCOMPARE(e2e_test::texte(*ben->chat), verlauf);

    const QStringList vonAnna{QStringLiteral("Eins"), QStringLiteral("Zwei"),
                              QStringLiteral("Drei")};
    const QStringList vonBen{QStringLiteral("Vier"), QStringLiteral("Fünf"),
                             QStringLiteral("Sechs")};
    schreibt(*anna, vonAnna);
    empfaengt(*ben);
    schreibt(*ben, vonBen);
    empfaengt(*anna);
    verlauf << vonAnna << vonBen;
    QCOMPARE(e2e_test::texte(*anna->chat), verlauf);
    QCOMPARE(e2e_test::texte(*ben->chat), verlauf);
    QCOMPARE(wartend(), std::size_t{0});
  }
};

}  // namespace

TAVRIN_TEST_MAIN(E2ENeustartTest)

}  // namespace e2e_neustart_test

#include "e2e_neustart_test.moc"
