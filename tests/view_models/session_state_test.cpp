// The session's stored settings as the next run reads them, its branding, and
// the user's text for every failure and second-factor state.

// GLib names a struct member "signals": its headers come before Qt's.
#include "keychain/keyring_daemon.hpp"
#include "registered_test.hpp"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>
#include <stdexcept>
#include <string>

#include "session/friendly_message.hpp"
#include "session/session_model.hpp"
#include "test_metatypes.hpp"
#include "view_models/private_home.hpp"

// Runs SessionModel against settings written beforehand or left by an earlier session object, and
// checks two text functions against tables of German sentences. The settings tests treat QSettings
// as the only link between one session and the next, so they end one object before building its
// successor. Branding combines the stored appearance with server data handed in directly, without
// a sign-in. The table tests come in pairs, a _data slot filling the rows that the slot of the
// same name fetches one at a time; the metatype declarations here let exceptions and second-factor
// states travel in such rows.
Q_DECLARE_METATYPE(std::exception_ptr)
Q_DECLARE_METATYPE(tavrin_app::binding::FfiTwoFactorState)

namespace session_state_test {

using tavrin_app::SessionModel;
namespace binding = tavrin_app::binding;
using Api = binding::FfiApiError;
using State = binding::FfiTwoFactorState;
using OptText = std::optional<std::string>;

namespace {

// Makes the exception pointer without a throw. Because the parameter is an Api, the stored
// exception has that type whichever alternative a row passes in.
std::exception_ptr api(Api error) { return std::make_exception_ptr(std::move(error)); }

// Fills just the three fields that branding is tested on; the braces value-initialise the rest. An
// empty optional stands for a server that names no colour for that palette.
binding::FfiServerInfo serverInfo(const std::string& company, OptText light, OptText dark) {
  binding::FfiServerInfo info{};
  info.companyName = company;
  info.colorsLight.primary = std::move(light);
  info.colorsDark.primary = std::move(dark);
  return info;
}

class SessionStateTest : public QObject {
  Q_OBJECT

 private slots:
  // The order matters: the private home is in place before the keyring daemon starts and before
  // the first session is built. If the folder could not be created, QVERIFY leaves here and no
  // daemon is started.
  void initTestCase() {
    QVERIFY(home_.isValid());
    tavrin_test::usePrivateHome(home_);
    // Every session looks for sign-outs left over; they find an empty store.
    daemon_.emplace();
  }

  void cleanupTestCase() { daemon_.reset(); }

  // QtTest calls this before each test function and also before each data row, so an appearance
  // stored by one row can't reach the next.
  void init() { QSettings().clear(); }

  void anEmptyStoreGivesTheDefaults() {
    SessionModel session;
    QCOMPARE(session.serverURL(), QString());
    QVERIFY(session.servers().isEmpty());
    QCOMPARE(session.appearanceRaw(), QString("system"));
    QVERIFY(!session.biometricEnabled());
    QVERIFY(!session.isLoggedIn());
    QVERIFY(!session.locked());
    QVERIFY(!session.verbindungGestoert());
    // The kind of disturbance has a value even while verbindungGestoert() is false, so it says
    // nothing by itself about whether the connection is disturbed.
    QCOMPARE(session.stoerungRaw(), QString("leitung"));
  }

  // What one run stores, the next one reads back.
  void switchesAreWrittenThroughAndReadBack() {
    {
      QSettings settings;
      // The current server is deliberately the second in the list: a session that simply took the
      // first entry would fail the comparison below.
      settings.setValue("tavr.serverURL", "https://b.example");
      settings.setValue("tavr.servers", QStringList{"https://a.example", "https://b.example"});
    }
    {
      SessionModel session;
      QCOMPARE(session.serverURL(), QString("https://b.example"));
      QCOMPARE(session.servers(), (QStringList{"https://a.example", "https://b.example"}));
      QSignalSpy appearance(&session, &SessionModel::appearanceChanged);
      session.setAppearanceRaw("dark");
      session.setAppearanceRaw("sepia");  // no such choice: nothing changes
      session.setAppearanceRaw("dark");
      // Three calls, one signal: "system" to "dark" is a change, "sepia" is refused, and the
      // second "dark" equals the value already set.
      QCOMPARE(appearance.size(), 1);
      // Read while the session is still alive, so the setter itself must have stored the value;
      // writing it in the destructor would be too late.
      QCOMPARE(QSettings().value("tavr.appearance").toString(), QString("dark"));
      session.setBiometricEnabled(true);
      QCOMPARE(QSettings().value("tavr.biometric").toBool(), true);
    }
    SessionModel next;
    QCOMPARE(next.appearanceRaw(), QString("dark"));
    QVERIFY(next.biometricEnabled());
    next.setAppearanceRaw("system");
    next.setBiometricEnabled(false);
    // Going back to the default has to store "system" explicitly. A removed key would read as an
    // empty string here.
    QCOMPARE(QSettings().value("tavr.appearance").toString(), QString("system"));
    QCOMPARE(QSettings().value("tavr.biometric").toBool(), false);
  }

  // An appearance this version does not know reads as "system" and stays
  // stored until the user picks one.
  void anUnknownAppearanceReadsAsSystem() {
    // Written straight to the store, since setAppearanceRaw would refuse the value.
    QSettings().setValue("tavr.appearance", "sepia");
    SessionModel session;
    QCOMPARE(session.appearanceRaw(), QString("system"));
    QCOMPARE(QSettings().value("tavr.appearance").toString(), QString("sepia"));
    session.setAppearanceRaw("light");
    QCOMPARE(QSettings().value("tavr.appearance").toString(), QString("light"));
  }

  void brandingFollowsTheServerAndTheStoredChoice_data() {
    QTest::addColumn<bool>("withInfo");
    QTest::addColumn<QString>("appearance");
    QTest::addColumn<QString>("company");
    QTest::addColumn<OptText>("light");
    QTest::addColumn<OptText>("dark");
    QTest::addColumn<QString>("brand");
    QTest::addColumn<QColor>("accent");
    // A default-constructed QColor is invalid; rows use it to say that no accent colour is
    // expected.
    const QColor none;
    QTest::newRow("no server info") << false << "dark"
                                    << "" << OptText() << OptText() << "TAVRIN Messenger" << none;
    // Name and colour fall back separately: the empty name gives the product's own name, while the
    // accent still comes from the server.
    QTest::newRow("empty company name")
        << true << "light"
        << "" << OptText("#112233") << OptText() << "TAVRIN Messenger" << QColor(0x11, 0x22, 0x33);
    // The short form doubles each digit, so "#abc" becomes aa, bb, cc.
    QTest::newRow("company name") << true << "light"
                                  << "Acme" << OptText("#abc") << OptText() << "Acme"
                                  << QColor(0xaa, 0xbb, 0xcc);
    // The leading # is optional: "445566" gives 44, 55, 66.
    QTest::newRow("dark takes the dark palette")
        << true << "dark"
        << "Acme" << OptText("#112233") << OptText("445566") << "Acme" << QColor(0x44, 0x55, 0x66);
    // Five digits make no colour, so the dark entry counts as absent and the light #112233 is
    // used.
    QTest::newRow("dark without a usable colour falls back to light")
        << true << "dark"
        << "Acme" << OptText("#112233") << OptText("#12345") << "Acme" << QColor(0x11, 0x22, 0x33);
    // Both palettes are valid here, so the light result can only come from the choice "system",
    // not from a fallback.
    QTest::newRow("system never takes the dark palette")
        << true << "system"
        << "Acme" << OptText("#112233") << OptText("#445566") << "Acme" << QColor(0x11, 0x22, 0x33);
    QTest::newRow("no usable colour at all")
        << true << "dark"
        << "Acme" << OptText("blau") << OptText() << "Acme" << none;
  }

  void brandingFollowsTheServerAndTheStoredChoice() {
    QFETCH(bool, withInfo);
    QFETCH(QString, appearance);
    QFETCH(QString, company);
    QFETCH(OptText, light);
    QFETCH(OptText, dark);
    QFETCH(QString, brand);
    QFETCH(QColor, accent);
    SessionModel session;
    session.setAppearanceRaw(appearance);
    if (withInfo) session.setServerInfo(serverInfo(company.toStdString(), light, dark));
    QCOMPARE(session.brandName(), brand);
    QCOMPARE(session.hasAccentColor(), accent.isValid());
    // Compares the 8-bit channels through rgba(), because QColor's own == also looks at how the
    // colour is stored.
    if (accent.isValid()) QCOMPARE(session.accentColor().rgba(), accent.rgba());
  }

  void everyFailureHasItsText_data() {
    QTest::addColumn<std::exception_ptr>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("unauthorized") << api(Api::Unauthorized{})
                                  << "Anmeldung fehlgeschlagen. Bitte Zugangsdaten prüfen.";
    QTest::newRow("unauthorized with detail")
        << api(Api::Unauthorized{"Konto gesperrt."}) << "Konto gesperrt.";
    QTest::newRow("forbidden") << api(Api::Forbidden{}) << "Kein Zugriff.";
    // Whether a detail is present decides, not whether it has text: an empty one is shown as it is
    // and doesn't bring back "Kein Zugriff."
    QTest::newRow("forbidden with an empty detail") << api(Api::Forbidden{""}) << "";
    QTest::newRow("not found") << api(Api::NotFound{}) << "Server/Endpunkt nicht gefunden.";
    QTest::newRow("not found with detail") << api(Api::NotFound{"Weg."}) << "Weg.";
    QTest::newRow("rate limited") << api(Api::RateLimited{})
                                  << "Zu viele Versuche. Bitte kurz warten.";
    QTest::newRow("rate limited with detail") << api(Api::RateLimited{"Später."}) << "Später.";
    QTest::newRow("server") << api(Api::Server{"Wartung."}) << "Wartung.";
    // Network and decoding failures keep their prefix and append the detail, unlike the kinds
    // above, where a detail replaces the whole sentence.
    QTest::newRow("network") << api(Api::Network{"timeout"}) << "Netzwerkfehler: timeout";
    QTest::newRow("network with an empty detail") << api(Api::Network{""}) << "Netzwerkfehler: ";
    QTest::newRow("decoding") << api(Api::Decoding{"kein JSON"}) << "Antwort unlesbar: kein JSON";
    // Without a detail the state supplies the sentence, the same one the second-factor table
    // expects for Invalid; a detail from the server takes precedence over it.
    QTest::newRow("second factor without detail")
        << api(Api::TwoFactor{State::Invalid{}, std::nullopt}) << "Der Code stimmt nicht.";
    QTest::newRow("second factor throttled")
        << api(Api::TwoFactor{State::Throttled{}, std::nullopt})
        << "Zu viele Versuche. Bitte warte einige Minuten.";
    QTest::newRow("second factor with detail")
        << api(Api::TwoFactor{State::Invalid{}, "Vom Server."}) << "Vom Server.";
    // An exception outside the Api type shows its what() text, with the umlaut intact.
    QTest::newRow("another kind of error")
        << std::make_exception_ptr(std::runtime_error("Datenträger voll")) << "Datenträger voll";
  }

  void everyFailureHasItsText() {
    QFETCH(std::exception_ptr, error);
    QFETCH(QString, text);
    QCOMPARE(tavrin_app::friendlyMessage(error), text);
  }

  void everySecondFactorStateHasItsSentence_data() {
    QTest::addColumn<State>("state");
    QTest::addColumn<QString>("text");
    // The outer State(...) is needed: QtTest checks a value's type against its column, and a bare
    // State::Required would not match.
    QTest::newRow("required") << State(State::Required{false}) << "Zwei-Faktor-Code erforderlich.";
    QTest::newRow("required, phone possible")
        << State(State::Required{true}) << "Zwei-Faktor-Code erforderlich.";
    // The text ends in a colon and leaves out the number itself, so whoever shows it has to put
    // the number after it.
    QTest::newRow("approval required")
        << State(State::ApprovalRequired{})
        << "Öffne TAVRIN Vouch auf deinem Handy und wähle diese Zahl:";
    QTest::newRow("invalid") << State(State::Invalid{}) << "Der Code stimmt nicht.";
    QTest::newRow("not set up")
        << State(State::NotSetUp{})
        << "Die Zwei-Faktor-Anmeldung dieses Kontos ist unvollständig "
           "eingerichtet. Bitte im Browser in der Verwaltung neu einrichten.";
    QTest::newRow("pending") << State(State::ApprovalPending{}) << "Warte auf dein Handy …";
    QTest::newRow("denied")
        << State(State::ApprovalDenied{})
        << "Die Anmeldung wurde am Handy abgelehnt. Bitte melde dich erneut an.";
    QTest::newRow("expired") << State(State::ApprovalExpired{})
                             << "Die Anfrage ist abgelaufen. Sende eine neue.";
    QTest::newRow("phone setup required")
        << State(State::PhoneSetupRequired{})
        << "Für dein Konto ist die Anmeldung per Handy vorgeschrieben. Richte zuerst im Browser "
           "in der Verwaltung ein Handy mit der App TAVRIN Vouch ein.";
    QTest::newRow("code not allowed")
        << State(State::TotpNotAllowed{})
        << "Der Code aus der Authenticator-App ist für dein Konto abgeschaltet. Bestätige am "
           "Handy oder gib einen Sicherungscode ein.";
    QTest::newRow("throttled") << State(State::Throttled{})
                               << "Zu viele Versuche. Bitte warte einige Minuten.";
  }

  void everySecondFactorStateHasItsSentence() {
    QFETCH(State, state);
    QFETCH(QString, text);
    QCOMPARE(tavrin_app::zweitfaktorText(state), text);
  }

 private:
  QTemporaryDir home_;
  // Optional so that the daemon starts in initTestCase, not with the test object. Declared after
  // home_, it would also be destroyed before the folder is removed.
  std::optional<tavrin_test::keyring::KeyringDaemon> daemon_;
};

}  // namespace

TAVRIN_TEST_GUILESS_MAIN(SessionStateTest)

}  // namespace session_state_test

#include "session_state_test.moc"
