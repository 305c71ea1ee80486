// Saves pictures of the settings window (the whole form, its top at the
// window's least size, and the question before a server is removed), the
// three account lists, the add-server sheet asking for a code, and the
// federation screen with an identity, invites and contacts, as
// the demo user sees them against the stand-in server. Offscreen, into the
// folder given as the argument; fails when a picture is blank or a view
// warned.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "screenshots/picture_check.hpp"
#include "screenshots/screenshot_runs.hpp"
#include "server/account_store.hpp"
#include "server/demo_data.hpp"
#include "server/federation_store.hpp"
#include "server/stand_in_server.hpp"
#include "shell/closed_network.hpp"
#include "view_models/signed_in_session.hpp"
#include "views/qml_warnings.hpp"

namespace settings_screenshots {
namespace {

using tavrin_test::waitFor;

// Signed in, with saved servers besides the current one.
class ShotSession : public tavrin_test::support::SignedInSession {
 public:
  using SignedInSession::SignedInSession;
  void saved(const QString& current, const QStringList& servers) {
    setServerURL(current);
    setServers(servers);
  }
};

// One picture to take. `file` is its name inside the target folder, and `height` is the window's
// height, the width being 520 for each.
struct Shot {
  const char* file;
  int height;
  const char* content;  // QML inside the window; `session` is the window's
  bool dark = false;
};

// The table holds everything that sets one picture apart; session and server data are the same for
// all of them. settings-top and settings-all load the same QML and differ only in height, 560
// against 1200. Entries that leave `dark` out get the light palette.
const Shot kShots[] = {
    {"settings-top.png", 560,
     "StackView { id: pages; anchors.fill: parent; initialItem: SettingsView {"
     " session: window.session; stack: pages } }"},
    {"settings-all.png", 1200,
     "StackView { id: pages; anchors.fill: parent; initialItem: SettingsView {"
     " session: window.session; stack: pages } }"},
    {"settings-remove-server.png", 560,
     "StackView { id: pages; anchors.fill: parent; initialItem: SettingsView {"
     " session: window.session; stack: pages;"
     " Component.onCompleted: askRemoval(form.serverRows[1]) } }"},
    {"settings-devices.png", 560,
     "StackView { id: pages; anchors.fill: parent; initialItem: AccountListPage {"
     " session: window.session; stack: pages; art: AccountListModel.Geraete } }"},
    {"settings-blocked.png", 560,
     "StackView { id: pages; anchors.fill: parent; initialItem: AccountListPage {"
     " session: window.session; stack: pages; art: AccountListModel.Blockierte } }"},
    {"settings-archive.png", 560,
     "StackView { id: pages; anchors.fill: parent; initialItem: AccountListPage {"
     " session: window.session; stack: pages; art: AccountListModel.Archiv } }"},
    {"settings-add-server.png", 560,
     "AddServerSheet { session: window.session; Component.onCompleted: {"
     " form.server = 'https://zweiter.example.org'; form.username = 'dora';"
     " form.password = 'geheim'; form.totpCode = '12' } }"},
    {"federation.png", 640, "FederationView { session: window.session }"},
    {"settings-dark.png", 560,
     "StackView { id: pages; anchors.fill: parent; initialItem: SettingsView {"
     " session: window.session; stack: pages } }",
     true},
    {"settings-add-server-dark.png", 560,
     "AddServerSheet { session: window.session; Component.onCompleted: {"
     " form.server = 'https://zweiter.example.org'; form.username = 'dora';"
     " form.password = 'geheim'; form.totpCode = '12' } }",
     true},
};

// Builds the QML source of one window around `shot.content`. The closing text ends AppPane and
// ApplicationWindow only, so the content has to balance its own braces. `dark` is written out in
// both cases, so the picture does not hang on the palette's default: a shot with height 560 and no
// `dark` yields `height: 560` and `AppPalette.dark = false`.
QByteArray windowQml(const Shot& shot) {
  return QByteArray(
             "import QtQuick\nimport QtQuick.Controls\nimport Tavrin.Kit\n"
             "ApplicationWindow { id: window; width: 520; height: ") +
         QByteArray::number(shot.height) +
         "; visible: true; color: AppPalette.window\n"
         "property SessionModel session\n"
         "Component.onCompleted: AppPalette.dark = " +
         (shot.dark ? "true" : "false") + "\nAppPane { anchors.fill: parent\n" + shot.content +
         "\n}\n}\n";
}

// Warnings of the views that do not pass through the engine (binding loops).
QStringList& viewWarnings() {
  // A function static, because the message handler is a plain function pointer and can carry no
  // state of its own. run() reads and empties the same list after each shot.
  static QStringList seen;
  return seen;
}

// Installed in place of Qt's own message output, so it has to print each message itself. Only
// messages above debug and info level that name a `qrc:/` address are kept and fail a picture;
// others, such as those of the platform plugin, are just printed.
void keepViewWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtDebugMsg && type != QtInfoMsg && message.contains(QStringLiteral("qrc:/")))
    viewWarnings().append(message);
  std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Gives the user with the id `anna` something to show in the device list and on the federation
// screen. All of it is added in one `with` call.
void seedAccount(tavrin_test::StandInServer& server, std::int64_t anna) {
  server.state().with([&](tavrin_test::StateData& data) {
    tavrin_test::add_device(data, anna, "laptop-token", "Arbeitslaptop", "linux");
    // A device without a name, next to the named one above.
    tavrin_test::add_device(data, anna, "phone-token", std::nullopt, "android");
    auto& federation = data.area<tavrin_test::FederationData>();
    federation.add_identity({.user_id = anna, .public_key = "ANNA-KEY", .display_name = "Anna"});
    // The identities come before the contacts, which refer to them by the ids returned here.
    // Neither has a `user_id`, unlike the one of `anna`.
    const auto peer = federation.add_identity({.public_key = "PEER-KEY", .display_name = "Jonas"});
    const auto nameless = federation.add_identity({.public_key = "NAMELESS-KEY"});
    federation.add_invite({.owner_user_id = anna, .token = "a1b2c3d4e5f6a7b8c9d0e1f2"});
    // A partly used invite: 2 of 5 uses are gone, while the one before keeps the default counts.
    federation.add_invite({.owner_user_id = anna,
                           .token = "f0e1d2c3b4a5968778695a4b",
                           .max_uses = 5,
                           .used_count = 2});
    federation.add_contact({.user_id = anna, .peer_identity_id = peer.id});
    // The second contact covers two cases at once: its identity has no display name, and it is
    // blocked.
    federation.add_contact(
        {.user_id = anna, .peer_identity_id = nameless.id, .blocked_at = "2026-12-01 10:00:00"});
  });
}

}  // namespace

// Returns 0 when every picture was written without warnings, 1 when one failed or the folder could
// not be made, and 2 for wrong arguments.
int run(int argc, char* argv[]) {
  QTemporaryDir home;
  // Set before the application and the session exist, so that settings are looked up in the
  // temporary folder and not in the user's own. `home` is declared first and therefore removed
  // last.
  qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
  QGuiApplication application(argc, argv);
  qInstallMessageHandler(keepViewWarnings);
  // main() has already dropped the part's name: `screenshots settings out` arrives here as the
  // program and `out`, an argc of 2.
  if (argc != 2) {
    std::fputs("usage: screenshots settings <folder>\n", stderr);
    return 2;
  }
  // The style has to be chosen before the first QML that imports Qt Quick Controls is loaded.
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  QDir folder(QString::fromLocal8Bit(argv[1]));
  // `mkpath(".")` makes the folder itself, parents included, and also succeeds when it exists
  // already.
  if (!folder.mkpath(QStringLiteral("."))) return 1;

  // Declared before the session, so the server is still there when the session is destroyed. The
  // demo data goes in first because the session signs in with a token of it.
  tavrin_test::StandInServer server;
  tavrin_test::seed_demo_data(server.state());
  ShotSession session(server.base_url(), tavrin_test::kDemoTokenAnna);
  // Needs the signed-in user's id, so it follows the session, and it precedes the first window,
  // whose lists load from the server.
  seedAccount(server, session.user()->id);
  const QString current = QString::fromStdString(server.base_url());
  // The current address is also the first of the three saved ones. The others add a port with a
  // path and a bare name without a scheme.
  session.saved(current, {current, QStringLiteral("https://chat.example.org:8443/messenger"),
                          QStringLiteral("zweiter-server")});
  // The second-factor state and the error text are set once and stay for the whole loop, so every
  // shot sees them, not just the add-server ones.
  session.setZweiterFaktor(tavrin_app::binding::FfiTwoFactorState::Required{});
  session.setErrorMessage(QStringLiteral("Bitte gib den Code aus deiner Authenticator-App ein."));

  int failed = 0;
  for (const Shot& shot : kShots) {
    // Engine, component and window are new for each shot. The declaration order matters: the
    // window is destroyed first, then the component, and the engine last.
    QQmlEngine engine;
    tavrin_app::closeEngineNetwork(engine);
    engine.addImportPath(QStringLiteral("qrc:/"));
    QmlWarnings warnings;
    // Watching starts before the QML is loaded, so warnings from loading are caught too.
    warnings.watch(&engine);
    QQmlComponent component(&engine);
    // Placed in the views' folder so that their types resolve as siblings.
    component.setData(windowQml(shot), QUrl(QStringLiteral("qrc:/Tavrin/Views/Shot.qml")));
    // The property is set during creation, so bindings to `window.session` find it from the start.
    // The cast makes the variant hold the pointer type that the window's property declares. When
    // creation fails the result is null, and the branch below prints the component's errors.
    std::unique_ptr<QObject> made(component.createWithInitialProperties(
        {{QStringLiteral("session"),
          QVariant::fromValue(static_cast<tavrin_app::SessionModel*>(&session))}}));
    auto* window = qobject_cast<QQuickWindow*>(made.get());
    bool written = false;
    if (window) {
      waitFor(1200);  // lists load from the server
      const QString path = folder.filePath(QString::fromLatin1(shot.file));
      // Reads the saved file back, so the check covers what reached the disk. At a pixel ratio of
      // 1, a 520 by 560 window gives 260 × 280 = 72800 samples, of which more than 100 must differ
      // from the corner.
      written = window->grabWindow().save(path, "PNG") && tavrin_test::hasContent(QImage(path));
    } else {
      std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    }
    // Joins what the engine reported with what the message handler kept. The list is emptied next
    // so that these warnings are not counted again for the following shot.
    const QString warned = warnings.take() + viewWarnings().join(u'\n');
    viewWarnings().clear();
    if (!warned.isEmpty()) {
      std::fprintf(stderr, "QML warnings:\n%s\n", qPrintable(warned));
      // A warning fails the shot even though its picture stays in the folder to be looked at.
      written = false;
    }
    std::printf("%s %s\n", written ? "written" : "FAILED ", qPrintable(folder.filePath(shot.file)));
    if (!written) ++failed;
  }
  return failed == 0 ? 0 : 1;
}
}  // namespace settings_screenshots
