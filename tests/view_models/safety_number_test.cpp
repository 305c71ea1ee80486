// The safety numbers of a secure chat: one per device of the partner, a dash
// for a device whose key is malformed, and no request without an own key;
// and a picture of the sheet for two devices.
// glib names a field "signals": its headers come before Qt's.
#include "keychain/keyring_daemon.hpp"
#include "registered_test.hpp"

#include <QDir>
#include <QQuickItem>
#include <QQuickView>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <optional>

#include "e2e_welt.hpp"
#include "private_home.hpp"
#include "qml_plugins.hpp"
#include "secure/safety_number_model.hpp"
#include "server/e2e_store.hpp"
#include "shell/closed_network.hpp"
#include "xbind/app_proxies.hpp"

namespace safety_number_test {

using tavrin_app::E2EChatService;
using tavrin_app::SafetyNumberModel;
using Eintrag = SafetyNumberModel::Eintrag;
namespace b = tavrin_app::binding;
namespace e2e = tavrin_app::e2e;

// Runs the safety number model against a test server world that init() builds and cleanup() tears
// down around each test run. A test first seeds Ben's devices if it needs them, takes a service
// from welt_, hands it to a model on the stack, calls load() and checks the entries or the error
// text. The service is declared before the model or view that uses it, so it is destroyed after
// them. The last test puts the QML sheet in the model's place and inspects the items it draws.
class SafetyNumberTest : public QObject {
  Q_OBJECT

 private:
  // Declared before welt_ and so destroyed after it: the directory still exists while the world is
  // taken down.
  QTemporaryDir home_;
  e2e_test::E2eWelt welt_;

  // Ben's devices with the given account ids and Curve25519 keys.
  void bensGeraete(const std::vector<std::pair<std::int64_t, std::string>>& geraete) {
    welt_.world->server.state().with([&](tavrin_test::StateData& data) {
      auto& store = data.area<tavrin_test::E2eData>();
      for (const auto& [id, key] : geraete) {
        // Setting the counter before each insertion chooses the id the store hands out. The 0
        // below is not the id that counts: the pair {41, ...} shows up later as "#41".
        store.next_account_id = id;
        store.add_account({.account_id = 0,
                           .user_id = welt_.world->ben.id,
                           .token = "tok-ben-" + std::to_string(id),
                           .identity_key_ed25519 = "ed",
                           .identity_key_curve25519 = key,
                           .otks = {}});
      }
    });
  }

  // Distinct fill bytes keep the devices of one test apart, as 0x51 and 0x52 do below.
  static std::string neuerSchluessel(std::uint8_t fuellung) {
    return b::e2eCreateAccount(std::vector<std::uint8_t>(32, fuellung)).identityKeys.curve25519;
  }

  std::unique_ptr<E2EChatService> bereiterDienst() { return welt_.bereiterDienst(); }

  std::size_t identitaetsAnfragen() { return welt_.anfragen("e2e_get_identity"); }

  // Items of the visual tree with the given name: a Repeater's delegates hang
  // only there, without an object parent.
  static QList<QQuickItem*> sichtbareMitNamen(QQuickItem* item, const QString& name) {
    QList<QQuickItem*> gefunden;
    // Depth first, a match before its own descendants, so the result is in tree order and index 0
    // is the first match. The item passed in is not itself tested, and it must not be null.
    for (auto* kind : item->childItems()) {
      if (kind->objectName() == name) gefunden.append(kind);
      gefunden.append(sichtbareMitNamen(kind, name));
    }
    return gefunden;
  }

 private slots:
  void initTestCase() {
    // QVERIFY returns from the function when it fails, so the home is not switched to a directory
    // that could not be made.
    QVERIFY(home_.isValid());
    tavrin_test::usePrivateHome(home_);
  }

  void init() { welt_.aufbauen(); }

  void cleanup() { welt_.abbauen(); }

  void oneNumberPerDeviceAndADashForAMalformedKey() {
    const std::string gut = neuerSchluessel(0x51);
    // The malformed key stands between two good ones, which shows that it neither ends the list
    // nor shifts the numbering of the device after it.
    bensGeraete({{41, gut}, {57, "kein-schluessel"}, {58, neuerSchluessel(0x52)}});
    auto s = bereiterDienst();
    QVERIFY(s);
    SafetyNumberModel model;
    model.setService(s.get());
    // A service alone is enough to make the model report loading, before load() is called.
    QVERIFY(model.loading());
    model.load();
    QTRY_VERIFY(!model.loading());
    QVERIFY(!model.hasErrorMessage());
    QCOMPARE(model.entries().size(), std::size_t{3});
    // The expected number is computed from the own key first and Ben's key second, the same two
    // keys the model has to combine.
    const QString nummer =
        QString::fromStdString(b::e2eSafetyNumber(s->stand().myIdentityCurve25519, gut));
    QCOMPARE(model.entries()[0], (Eintrag{"Gerät 1 (#41)", nummer}));
    QCOMPARE(model.entries()[1], (Eintrag{"Gerät 2 (#57)", "—"}));
    QCOMPARE(model.entries()[2].deviceLabel, QStringLiteral("Gerät 3 (#58)"));
    // Only the length is checked here; the first entry already covers the exact text.
    QCOMPARE(model.entries()[2].safetyNumber.size(), 35);
  }

  void aPartnerWithoutDevicesGivesAnEmptyList() {
    auto s = bereiterDienst();
    QVERIFY(s);
    SafetyNumberModel model;
    model.setService(s.get());
    model.load();
    QTRY_VERIFY(!model.loading());
    // No devices were seeded, and that is a valid answer: an empty list without an error message.
    QVERIFY(!model.hasErrorMessage());
    QVERIFY(model.entries().empty());
  }

  void withoutAnOwnKeyNothingIsAsked() {
    auto s = welt_.dienst();
    SafetyNumberModel model;
    model.setService(s.get());
    model.load();
    // A plain QVERIFY without waiting: the refusal has to be in place when load() returns.
    QVERIFY(!model.loading());
    QCOMPARE(model.errorMessage(), QStringLiteral("Eigener Identity-Schlüssel nicht verfügbar."));
    // A request started in the background might not have been counted yet. Waiting for the
    // session's tasks first makes the zero below mean something.
    welt_.session->tasks().waitForDone();
    QCOMPARE(identitaetsAnfragen(), std::size_t{0});
  }

  // Without a chat, or without the session behind it, the sheet says so
  // instead of spinning.
  void withoutAChatOrASessionTheSheetSaysSo_data() {
    QTest::addColumn<bool>("mitChat");
    QTest::addColumn<QString>("text");
    QTest::newRow("no chat") << false
                             << QStringLiteral("Eigener Identity-Schlüssel nicht verfügbar.");
    QTest::newRow("session gone") << true << E2EChatService::kOhneAnmeldungText;
  }
  void withoutAChatOrASessionTheSheetSaysSo() {
    QFETCH(bool, mitChat);
    QFETCH(QString, text);
    auto s = mitChat ? bereiterDienst() : nullptr;
    if (mitChat) {
      QVERIFY(s);
      // The session goes only after the service is ready, so the service outlives it and the model
      // meets a chat whose session has vanished.
      welt_.session.reset();
    }
    SafetyNumberModel model;
    // In the "no chat" row s is empty, so the model is given a null service.
    model.setService(s.get());
    model.load();
    QVERIFY(!model.loading());
    QCOMPARE(model.errorMessage(), text);
  }

  void aFailedFetchShowsItsMessage() {
    auto s = bereiterDienst();
    QVERIFY(s);
    // Scripted after the service is ready, so no request of its start can use up the single
    // failing answer.
    welt_.world->server.script_action("messenger-external", "e2e_get_identity",
                                      {.status = 500, .times = 1});
    SafetyNumberModel model;
    model.setService(s.get());
    model.load();
    QTRY_VERIFY(!model.loading());
    QVERIFY(model.hasErrorMessage());
    QVERIFY(model.entries().empty());
  }

  void theSheetForTwoDevices() {
    bensGeraete({{41, neuerSchluessel(0x61)}, {57, neuerSchluessel(0x62)}});
    auto s = bereiterDienst();
    QVERIFY(s);
    // From here on any warning fails the test, which includes the ones QML prints for broken
    // bindings. The setup above is exempt.
    QTest::failOnWarning(QRegularExpression(".*"));
    QQuickView view;
    tavrin_app::closeEngineNetwork(*view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    // Initial properties are applied while the root object is created, so they have to be set
    // before setSource().
    view.setInitialProperties({{"service", QVariant::fromValue(s.get())}});
    view.setSource(QUrl(QStringLiteral("qrc:/Tavrin/Views/SafetyNumberSheet.qml")));
    QCOMPARE(view.status(), QQuickView::Ready);
    view.resize(420, 300);
    view.show();
    auto* root = view.rootObject();
    // The numbers arrive later and the delegates only after them, so the tree is searched again
    // until both fields are there.
    QTRY_COMPARE(sichtbareMitNamen(root, "sicherheitsnummer").size(), 2);
    const auto felder = sichtbareMitNamen(root, "sicherheitsnummer");
    // A read-only field the user can select and copy from.
    QCOMPARE(felder[0]->property("readOnly").toBool(), true);
    QCOMPARE(felder[0]->property("selectByMouse").toBool(), true);
    QMetaObject::invokeMethod(felder[0], "selectAll");
    QCOMPARE(felder[0]->property("selectedText").toString().size(), 35);
    // Removes the highlight before the picture is taken; the wait after it gives the window time
    // to repaint.
    QMetaObject::invokeMethod(felder[0], "deselect");
    QTest::qWait(100);
    const QString ordner = QCoreApplication::applicationDirPath() + "/../screenshots";
    QDir().mkpath(ordner);
    QVERIFY(view.grabWindow().save(ordner + "/safety-numbers.png", "PNG"));
  }
};

TAVRIN_TEST_MAIN(SafetyNumberTest)

}  // namespace safety_number_test

#include "safety_number_test.moc"
