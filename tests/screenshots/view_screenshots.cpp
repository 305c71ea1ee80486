// Saves pictures of the sign-in, approval, lock and trouble screens as the
// main window shows them, offscreen, into the folder given as the argument.
// Fails when a picture was not written or shows a single colour only.
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "picture_check.hpp"
#include "screenshots/screenshot_runs.hpp"
#include "shell/closed_network.hpp"
#include "test_session.hpp"

namespace view_screenshots {
namespace {

using tavrin_app::testing::TestSession;

// One picture to take. `state` prepares the session before any view exists; `onScreen` runs once
// the screen has been shown and may be empty.
struct Shot {
  const char* file;
  int height;
  std::function<void(TestSession&)> state;
  // Changes made on the shown screen, as a user would make them.
  std::function<void(QQuickItem&)> onScreen;
};

// The common start of the shots that lie beyond the server step: a server is set and reported as
// found, with nobody signed in.
void signedOutAt(TestSession& session, const QString& company) {
  session.setServer(QStringLiteral("https://chat.example.com"));
  session.setServerFound(company, QVariant(), QStringLiteral("#2f6f5e"));
}

// Sets a property on a descendant of `root` found by its object name. A missing item is only
// reported on stderr and does not fail the shot. A property the item does not declare gives no
// message at all, since Qt then adds a dynamic one, so a misspelled name shows only in the
// picture.
void setOn(QQuickItem& root, const char* objectName, const char* property, const QVariant& value) {
  if (auto* item = root.findChild<QObject*>(QString::fromLatin1(objectName))) {
    item->setProperty(property, value);
  } else {
    std::fprintf(stderr, "%s not found\n", objectName);
  }
}

// `{}` as the last member leaves `onScreen` empty. signin-server changes nothing and shows the
// session as takeShot() sets it up.
const Shot kShots[] = {
    {"signin-server.png", 640, [](TestSession&) {}, {}},
    {"signin-credentials.png", 640,
     [](TestSession& session) {
       signedOutAt(session, QStringLiteral("Beispiel GmbH"));
       session.setSecondFactor(QStringLiteral("invalid"));
       session.setPhonePossible(true);
       session.setErrorMessage(QStringLiteral("Der Code stimmt nicht."));
     },
     [](QQuickItem& root) {
       setOn(root, "loginView", "username", QStringLiteral("erika"));
       setOn(root, "loginView", "password", QStringLiteral("geheim"));
     }},
    // After the server refused the saved sign-in (a demo started over): the
    // server step, saying why it is shown.
    {"signin-session-ended.png",
     640,
     [](TestSession& session) {
       session.setServer(QStringLiteral("https://chat.example.com"));
       session.setErrorMessage(QStringLiteral("Die Sitzung ist abgelaufen. Bitte neu anmelden."));
     },
     {}},
    {"signin-code-prompt.png", 640,
     [](TestSession& session) {
       signedOutAt(session, QStringLiteral("Beispiel GmbH"));
       session.setSecondFactor(QStringLiteral("required"));
       session.setErrorMessage(QStringLiteral("Zwei-Faktor-Code erforderlich."));
     },
     [](QQuickItem& root) {
       setOn(root, "loginView", "username", QStringLiteral("dora"));
       setOn(root, "loginView", "password", QStringLiteral("dora-demo"));
     }},
    {"signin-dark.png",
     640,
     [](TestSession& session) {
       // Replaces the "system" appearance that takeShot() sets just before it calls this.
       session.setAppearanceRaw(QStringLiteral("dark"));
       signedOutAt(session, QString());
     },
     {}},
    {"approval.png", 820,
     [](TestSession& session) {
       signedOutAt(session, QStringLiteral("Beispiel GmbH"));
       session.setApproval(QStringLiteral("47"), QStringLiteral("K7QM 2XPA"),
                           QStringLiteral("tavrin-vouch:K7QM2XPA"));
     },
     [](QQuickItem& root) { setOn(root, "freigabeAnsicht", "andereWege", true); }},
    {"approval-expired.png",
     640,
     [](TestSession& session) {
       signedOutAt(session, QStringLiteral("Beispiel GmbH"));
       session.setApproval(QStringLiteral("47"), QStringLiteral("K7QM 2XPA"),
                           QStringLiteral("tavrin-vouch:K7QM2XPA"));
       session.setApprovalExpired(true);
     },
     {}},
    {"lock.png",
     640,
     [](TestSession& session) {
       // The lock is put on a session that is signed in, unlike the sign-in shots above.
       session.signIn();
       session.setLockedState(true);
     },
     {}},
    {"trouble.png",
     640,
     [](TestSession& session) {
       session.setServer(QStringLiteral("https://chat.example.com"));
       session.setSavedSession(true);
       session.setTrouble(true, QStringLiteral("leitung"));
     },
     {}},
    {"trouble-keyring.png",
     640,
     [](TestSession& session) {
       session.setServer(QStringLiteral("https://chat.example.com"));
       session.setSavedSession(true);
       session.setTrouble(true, QStringLiteral("schluesselbund"));
     },
     {}},
};

// Lets layouts settle and a frame go out before the picture is taken.
void settle(QQuickView& view) {
  // The first wait ends with the next frame, or after 2000 ms so that a view which never draws
  // cannot hang the run. The second adds up to 100 ms for late layout changes; a further frame
  // ends it early, as the connection is still in place. With a frame after 30 ms this returns by
  // about 130 ms, without one after about 2100 ms.
  QEventLoop loop;
  QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
  QTimer::singleShot(2000, &loop, &QEventLoop::quit);
  loop.exec();
  QTimer::singleShot(100, &loop, &QEventLoop::quit);
  loop.exec();
}

// Loads the picture back from disk. A file that cannot be read gives a null image, which counts as
// having no content.
bool hasContent(const QString& path) { return tavrin_test::hasContent(QImage(path)); }

// Takes one picture with a session and a view of its own. The session is declared first, so it
// outlives the view that holds a pointer to it.
bool takeShot(const Shot& shot, const QDir& folder) {
  TestSession session;
  // The settings carry over from one session to the next.
  session.setAppearanceRaw(QStringLiteral("system"));
  // Runs before the view is created, so the first screen loaded already matches the state.
  shot.state(session);
  QQuickView view;
  tavrin_app::closeEngineNetwork(*view.engine());
  // Makes the root item follow the window, so the resize below sets the size of the screen in the
  // picture.
  view.setResizeMode(QQuickView::SizeRootObjectToView);
  // Has to come before setSource(), which creates the root object and uses these values while
  // doing so.
  view.setInitialProperties(
      {{QStringLiteral("session"), QVariant::fromValue(&session)},
       {QStringLiteral("vorgabeServer"), QStringLiteral("chat.example.com")}});
  view.setSource(QUrl(QStringLiteral("qrc:/Tavrin/Views/RootView.qml")));
  // A `qrc:` source is loaded at once, so the status is final here. QML errors end the shot before
  // anything is shown.
  if (view.status() != QQuickView::Ready || view.rootObject() == nullptr) return false;
  view.resize(960, shot.height);
  view.show();
  settle(view);
  if (shot.onScreen) {
    // Changes made on the shown screen need a frame of their own, hence the second settle();
    // without it the grab could show the screen before them.
    shot.onScreen(*view.rootObject());
    settle(view);
  }
  const QString path = folder.filePath(QString::fromLatin1(shot.file));
  if (!view.grabWindow().save(path, "PNG")) return false;
  return hasContent(path);
}

}  // namespace

int run(int argc, char* argv[]) {
  // The sessions' settings stay in a folder of this run.
  QTemporaryDir settingsHome;
  // Has to precede the application and the first session, which would otherwise find the user's
  // own settings.
  qputenv("XDG_CONFIG_HOME", settingsHome.path().toUtf8());
  QGuiApplication application(argc, argv);
  // The part's name is already gone from the arguments, so a correct call leaves the program and
  // the folder.
  if (argc != 2) {
    std::fputs("usage: screenshots views <folder>\n", stderr);
    return 2;
  }
  // Takes effect only when set before Qt Quick Controls is first loaded.
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  QDir folder(QString::fromLocal8Bit(argv[1]));
  // Creates the folder with its parents; one that exists already is fine.
  if (!folder.mkpath(QStringLiteral("."))) return 1;
  int failed = 0;
  for (const Shot& shot : kShots) {
    const bool written = takeShot(shot, folder);
    std::printf("%s %s\n", written ? "written" : "FAILED ", qPrintable(folder.filePath(shot.file)));
    // A failed shot does not stop the others. The exit code is 1 if at least one failed.
    if (!written) ++failed;
  }
  return failed == 0 ? 0 : 1;
}
}  // namespace view_screenshots
