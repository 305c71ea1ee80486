// The settings form over the stand-in server and a real keyring: the status
// text, the profile picture (scaled off the main thread, uploaded as JPEG),
// the saved servers with switching and removal, and sign-out.
// glib's headers first: they use `signals` as a name, which Qt defines away.
#include "keychain/keyring_daemon.hpp"
#include "registered_test.hpp"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "server/account_store.hpp"
#include "server/signin_store.hpp"
#include "server/stand_in_server.hpp"
#include "server_refusal.hpp"
#include "session/session_model.hpp"
#include "session_test_support.hpp"
#include "settings/account_list_model.hpp"
#include "settings/settings_form.hpp"
#include "signed_in_session.hpp"

namespace settings_form_test {

using tavrin_app::SessionModel;
using tavrin_app::SettingsForm;

namespace {

// Runs the settings form against a real session: a test signs in by token through SignedInSession
// or by password through SessionModel::login, performs a form action, lets the QTRY macros turn
// the event loop until the asynchronous work is done, and then checks the form, the session's user
// and what the server stored. world_ is a fresh server per test, while the keyring and the private
// folders last for the whole run. Tests that need two accounts add a second ProfileServer, whose
// Anna has the same name and password but state of her own.
constexpr const char* kModule = "messenger-external";
using tavrin_test::support::refused;

// A server with Anna, who can also sign in with her password.
struct ProfileServer {
  // The user has to exist first, because the password account is attached to the id that add_user
  // returns. The token serves SignedInSession, the password serves login().
  ProfileServer() {
    anna = server.state()
               .add_user({.username = "anna",
                          .display_name = "Anna",
                          .token = "tok-anna",
                          .status_text = "Im Urlaub"})
               .id;
    tavrin_test::set_signin_account(server.state(), anna, {.password = "anna-pw"});
  }
  QString url() const { return QString::fromStdString(server.base_url()); }
  // Copies the stored record out of the state callback, so the caller can examine it afterwards;
  // nullopt means that no picture is stored for Anna.
  std::optional<tavrin_test::StoredAvatar> avatar() {
    return server.state().with([&](tavrin_test::StateData& data) {
      const auto& stored = data.area<tavrin_test::AvatarData>().by_user;
      const auto it = stored.find(anna);
      return it == stored.end() ? std::nullopt : std::optional(it->second);
    });
  }
  // Mutable gives the const url() non-const access to the server; signInOnBoth calls url() through
  // a const reference.
  mutable tavrin_test::StandInServer server;
  std::int64_t anna = 0;
};

// Takes the dimensions from the image header without decoding the pixels. Bytes that cannot be
// read as an image give an invalid size, which equals none of the expected ones. QBuffer works on
// `data` itself, so the array must outlive the reader.
QSize jpegSize(const std::string& bytes) {
  QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "jpeg");
  return reader.size();
}

class SettingsFormTest : public QObject {
  Q_OBJECT

  // Anna signs in on this test's server, then on `second`, the current one.
  void signInOnBoth(SessionModel& session, const ProfileServer& second) {
    session.login(world_->url(), "anna", "anna-pw");
    QTRY_VERIFY(session.isLoggedIn());
    session.login(second.url(), "anna", "anna-pw");
    // isLoggedIn() may still be true from the first sign-in and so proves nothing alone; waiting
    // for the new address first shows that the session has moved on.
    QTRY_COMPARE(session.serverURL(), second.url());
    QTRY_VERIFY(session.isLoggedIn());
  }

 private slots:
  // The environment variables were already set when folders_ was constructed, so the daemon
  // created here sees the private folders. A failed check here keeps the tests from running.
  void initTestCase() {
    QVERIFY(folders_.valid());
    keyring_ = std::make_unique<tavrin_test::keyring::KeyringDaemon>();
  }

  // QtTest calls this before every test function and again for every data row, so no row sees the
  // uploads or requests of an earlier one.
  void init() {
    session_test::clearSettings();
    world_ = std::make_unique<ProfileServer>();
  }
  // Runs after the test function has returned, also after a failure, so the sessions and forms
  // local to the test are gone before their server.
  void cleanup() { world_.reset(); }

  void serverDisplayNames_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("shown");
    QTest::newRow("host alone") << "https://chat.example.org"
                                << "chat.example.org";
    QTest::newRow("port and path") << "https://chat.example.org:8443/messenger/"
                                   << "chat.example.org";
    QTest::newRow("loopback") << "http://127.0.0.1:8080"
                              << "127.0.0.1";
    QTest::newRow("no scheme") << "chat.example.org"
                               << "chat.example.org";
    QTest::newRow("unparsable, schemes anywhere") << "https://bad host/http://x"
                                                  << "bad host/x";
    QTest::newRow("empty host") << "https://"
                                << "";
  }
  void serverDisplayNames() {
    QFETCH(QString, entry);
    QFETCH(QString, shown);
    QCOMPARE(SettingsForm::serverDisplayName(entry), shown);
  }

  // Among several saved servers a name that two of them would share shows
  // what tells them apart.
  void serverNamesTellTheServersApart_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("all");
    QTest::addColumn<QString>("shown");
    const QStringList loopback{"http://127.0.0.1:8080", "http://127.0.0.1:9090"};
    QTest::newRow("ports") << loopback[1] << loopback << "127.0.0.1:9090";
    // Host and port are the same here, so only the path can separate the two; the trailing slash
    // is not part of the shown name.
    QTest::newRow("paths") << "https://chat.example.org/b/"
                           << QStringList{"https://chat.example.org/a",
                                          "https://chat.example.org/b/"}
                           << "chat.example.org/b";
    // No other entry has this host, so the port and path stay hidden although the entry has both.
    QTest::newRow("host of its own")
        << "https://chat.example.org:8443/messenger"
        << QStringList{"https://chat.example.org:8443/messenger", "http://127.0.0.1:8080"}
        << "chat.example.org";
    // The entry names no port, so there is nothing to add; the bare host still differs from the
    // neighbour, which would show its 8443.
    QTest::newRow("default port beside another")
        << "https://chat.example.org"
        << QStringList{"https://chat.example.org", "https://chat.example.org:8443"}
        << "chat.example.org";
  }
  void serverNamesTellTheServersApart() {
    QFETCH(QString, entry);
    QFETCH(QStringList, all);
    QFETCH(QString, shown);
    QCOMPARE(SettingsForm::serverDisplayName(entry, all), shown);
  }

  void theInfoRows() {
    QCOMPARE(SettingsForm::platform(), QStringLiteral("Linux"));
    QCOMPARE(SettingsForm::appVersion(), QStringLiteral("0.1"));  // the test sets none
    QCoreApplication::setApplicationVersion("2.3.4");
    QCOMPARE(SettingsForm::appVersion(), QStringLiteral("2.3.4"));
    // The application version is global to the process, so it is reset for the tests that follow.
    QCoreApplication::setApplicationVersion({});
    QVERIFY(!SettingsForm::coreVersion().isEmpty());
    SessionModel session;
    SettingsForm form;
    form.setSession(&session);
    QCOMPARE(form.biometricFooter(),
             QStringLiteral("Keine Biometrie/kein Geräte-Code eingerichtet."));
  }

  void theStatusIsFilledOnceAndSavedAsTyped() {
    tavrin_test::support::SignedInSession session(world_->server.base_url(), "tok-anna");
    SettingsForm form;
    form.setSession(&session);
    form.shown();
    QCOMPARE(form.statusText(), QStringLiteral("Im Urlaub"));
    // The field holds just what the account already has, so there is nothing to save until the
    // text differs.
    QVERIFY(!form.canSaveStatus());
    form.setStatusText("Im Büro");
    QVERIFY(form.canSaveStatus());
    form.shown();  // back from an account list: the typed text stays
    QCOMPARE(form.statusText(), QStringLiteral("Im Büro"));

    // A failed save keeps the text and gives the button back.
    world_->server.script_action(kModule, "profile_update", refused(500));
    form.saveStatus();
    // The answer can only be handled once the event loop runs again, so the saving state can be
    // checked here without a race.
    QVERIFY(form.savingProfile());
    QVERIFY(!form.canSaveStatus());
    QTRY_VERIFY(!form.savingProfile());
    QCOMPARE(form.statusText(), QStringLiteral("Im Büro"));
    QVERIFY(form.canSaveStatus());
    // After the refusal the session's user must still carry the old status; that difference from
    // the typed text is what keeps saving possible.
    QCOMPARE(*session.user()->statusText, std::string("Im Urlaub"));

    // The scripted refusal was used up by the first attempt, so the same call with the same text
    // now goes through.
    form.saveStatus();
    QTRY_VERIFY(!form.savingProfile());
    QCOMPARE(*session.user()->statusText, std::string("Im Büro"));
    QVERIFY(!form.canSaveStatus());

    // Emptying the field saves the empty text.
    form.setStatusText("");
    QVERIFY(form.canSaveStatus());
    form.saveStatus();
    QTRY_VERIFY(!form.savingProfile());
    QCOMPARE(*session.user()->statusText, std::string());

    // A new form reads the status anew.
    SettingsForm second;
    // Whether the field has been filled is remembered per form, so a second form on the same
    // session shows the saved empty status instead of the first form's history.
    second.setSession(&session);
    second.shown();
    QCOMPARE(second.statusText(), QString());
    QVERIFY(!second.canSaveStatus());
  }

  void aPickedPictureIsScaledAndUploaded_data() {
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("uploaded");
    // The longer edge is brought down to 1024 and the ratio kept: 4000 x 3000 times 1024/4000
    // gives 1024 x 768. The 600 x 400 picture is below the limit and is not enlarged.
    QTest::newRow("landscape") << QSize(4000, 3000) << QSize(1024, 768);
    QTest::newRow("portrait") << QSize(3000, 4000) << QSize(768, 1024);
    QTest::newRow("small, re-encoded") << QSize(600, 400) << QSize(600, 400);
  }
  void aPickedPictureIsScaledAndUploaded() {
    QFETCH(QSize, source);
    QFETCH(QSize, uploaded);
    tavrin_test::support::SignedInSession session(world_->server.base_url(), "tok-anna");
    SettingsForm form;
    form.setSession(&session);
    QImage picture(source, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString path = dir_.filePath("bild.png");
    QVERIFY(picture.save(path, "png"));

    form.pickPicture(QUrl::fromLocalFile(path));
    QVERIFY(form.uploadingAvatar());
    // The flag covers both the conversion and the upload, and a picture of twelve million pixels
    // can take longer than the default five seconds of QTRY_VERIFY.
    QTRY_VERIFY_WITH_TIMEOUT(!form.uploadingAvatar(), 20000);
    const auto stored = world_->avatar();
    QVERIFY(stored);
    // The picked file was bild.png, so name and type must come from the conversion and not from
    // the source file.
    QCOMPARE(stored->file_name, std::string("avatar.jpg"));
    QCOMPARE(stored->content_type, std::string("image/jpeg"));
    QCOMPARE(jpegSize(stored->bytes), uploaded);
    // The user as the server now has it: the new picture's path.
    QVERIFY(session.user()->avatar && session.user()->avatar->starts_with("/avatars/"));
  }

  void whatIsNoPictureUploadsNothing() {
    tavrin_test::support::SignedInSession session(world_->server.base_url(), "tok-anna");
    SettingsForm form;
    form.setSession(&session);
    const QString path = dir_.filePath("kein-bild.png");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Das ist kein Bild.");
    file.close();
    // The name ends in .png but the content is plain text, so it is the decoding that has to fail;
    // the flag must still drop again.
    form.pickPicture(QUrl::fromLocalFile(path));
    QTRY_VERIFY(!form.uploadingAvatar());

    // Signed out: the picture is converted, then nothing goes out.
    SessionModel signedOut;
    form.setSession(&signedOut);
    QImage picture(QSize(40, 30), QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(dir_.filePath("klein.png"), "png"));
    // This picture is valid, which leaves the missing sign-in as the only reason for sending
    // nothing.
    form.pickPicture(QUrl::fromLocalFile(dir_.filePath("klein.png")));
    QTRY_VERIFY(!form.uploadingAvatar());
    // The request log spans the whole test, so this one check covers the text file as well as the
    // signed-out attempt.
    QVERIFY(world_->server.requests().for_action(kModule, "profile_avatar").empty());
  }

  // Two servers signed in through the session; the active one is marked and
  // cannot be removed or tapped, another is switched to and closes the form.
  void savedServersSwitchAndRemove() {
    // Declared before the session and the form, so it is destroyed after them and the server
    // outlives its clients.
    ProfileServer second;
    SessionModel session;
    signInOnBoth(session, second);
    // A failing QTRY macro returns only from signInOnBoth, not from this function, so the failure
    // has to be picked up here.
    if (QTest::currentTestFailed()) return;

    SettingsForm form;
    form.setSession(&session);
    QSignalSpy closes(&form, &SettingsForm::closeRequested);
    const auto rows = form.serverRows();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].toMap()["url"].toString(), world_->url());
    // Both on one host: the port tells them apart.
    const auto port = [](const QString& url) { return QString::number(QUrl(url).port()); };
    QCOMPARE(rows[0].toMap()["name"].toString(), "127.0.0.1:" + port(world_->url()));
    QCOMPARE(rows[1].toMap()["name"].toString(), "127.0.0.1:" + port(second.url()));
    QVERIFY(!rows[0].toMap()["active"].toBool());
    QVERIFY(rows[1].toMap()["active"].toBool());

    // Both calls name the active server and must have no effect: no close request, and still two
    // saved servers.
    form.chooseServer(second.url());
    form.removeServer(second.url());
    QCOMPARE(closes.count(), 0);
    QCOMPARE(session.servers().size(), 2);
    form.chooseServer(world_->url());
    QCOMPARE(closes.count(), 1);
    QTRY_VERIFY(!session.switching());
    // No login() call precedes this, so the session has to come back signed in from what it kept
    // of the first sign-in.
    QTRY_VERIFY(session.isLoggedIn());
    QCOMPARE(session.serverURL(), world_->url());

    // The call that did nothing above works now, because the switch has made this server the
    // inactive one.
    form.removeServer(second.url());
    QCOMPARE(session.servers(), QStringList{world_->url()});
    QCOMPARE(form.serverRows().size(), 1);
  }

  // The status field belongs to who is signed in: after a switch it shows
  // the other account's status, not what was typed for the first.
  void theStatusFollowsASwitchOfServer() {
    ProfileServer second;
    // Both Annas start with the same status; it is changed on this server before the sign-in, so
    // the two accounts can be told apart later.
    second.server.state().with([&](tavrin_test::StateData& data) {
      data.find_user_by_id(second.anna)->status_text = "Im Büro";
    });
    SessionModel session;
    signInOnBoth(session, second);
    if (QTest::currentTestFailed()) return;

    SettingsForm form;
    form.setSession(&session);
    form.shown();
    QCOMPARE(form.statusText(), QStringLiteral("Im Büro"));
    form.setStatusText("Getippt");
    // The switch goes through the session and shown() is not called again, so the form has to
    // notice the change of account by itself and drop the typed text.
    session.switchServer(world_->url());
    QTRY_VERIFY(!session.switching());
    QVERIFY(session.isLoggedIn());
    QCOMPARE(form.statusText(), QStringLiteral("Im Urlaub"));
    QVERIFY(!form.canSaveStatus());
  }

  // Each sign-in is a device of the account: "Verbundene Geräte" lists this
  // one, marked as this device, under the name and platform it signed in with.
  void theDeviceSignedInWithIsThisDevice() {
    SessionModel session;
    session.login(world_->url(), "anna", "anna-pw");
    QTRY_VERIFY(session.isLoggedIn());
    tavrin_app::AccountListModel devices;
    devices.setSession(&session);
    devices.setArt(tavrin_app::AccountListModel::Art::Geraete);
    devices.load();
    QTRY_VERIFY(!devices.loading());
    QStringList current;
    for (int row = 0; row < devices.count(); ++row) {
      const auto index = devices.index(row);
      if (!devices.data(index, tavrin_app::AccountListModel::IsCurrentRole).toBool()) continue;
      current << devices.data(index, tavrin_app::AccountListModel::TitleRole).toString();
      QVERIFY(devices.data(index, tavrin_app::AccountListModel::InfoRole)
                  .toString()
                  .startsWith(QStringLiteral("linux")));
    }
    // Comparing the whole list also checks the number of marked rows: none, or two, would fail
    // just as a wrong title would.
    QCOMPARE(current, QStringList{QStringLiteral("TAVRIN Messenger Linux")});
  }

  void signingOutClosesTheFormFirst() {
    SessionModel session;
    session.login(world_->url(), "anna", "anna-pw");
    QTRY_VERIFY(session.isLoggedIn());
    SettingsForm form;
    form.setSession(&session);
    bool signedInWhenClosed = false;
    // Form and test live on one thread, so the lambda runs inside the emit and records the
    // session's state at that very moment. The flag starts false, so a signal that never comes
    // fails the test too.
    connect(&form, &SettingsForm::closeRequested, this,
            [&] { signedInWhenClosed = session.isLoggedIn(); });
    form.signOut();
    QVERIFY(signedInWhenClosed);
    QVERIFY(!session.isLoggedIn());
  }

 private:
  // Declared first, so the environment is set before the other members exist and the folders are
  // removed only after the keyring daemon is gone.
  session_test::PrivateFolders folders_;
  std::unique_ptr<tavrin_test::keyring::KeyringDaemon> keyring_;
  std::unique_ptr<ProfileServer> world_;
  QTemporaryDir dir_;
};

}  // namespace

TAVRIN_TEST_MAIN(SettingsFormTest)

}  // namespace settings_form_test

#include "settings_form_test.moc"
