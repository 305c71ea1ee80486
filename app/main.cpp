// The application: one engine, the main window from the kit, and the settings
// window below it.
#include <QtQml/qqmlextensionplugin.h>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>
#include <chrono>

#include "session/session_model.hpp"
#include "shell/app_fonts.hpp"
#include "shell/closed_network.hpp"
#include "shell/desktop_notifier.hpp"
#include "shell/first_frame_probe.hpp"
#include "shell/qt_translations.hpp"

Q_IMPORT_QML_PLUGIN(Tavrin_KitPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ViewsPlugin)

namespace {
constexpr std::chrono::seconds kStartWithoutFrame{3};
}  // namespace

int main(int argc, char* argv[]) {
  QGuiApplication application(argc, argv);
  QGuiApplication::setOrganizationName(QStringLiteral("Tavrin"));
  QGuiApplication::setOrganizationDomain(QStringLiteral("tavrin.de"));
  QGuiApplication::setApplicationName(QStringLiteral("TAVRIN Messenger"));
  QGuiApplication::setApplicationVersion(QStringLiteral(TAVRIN_VERSION));
  // The desktop finds the entry, its icon and the launcher count by this name.
  QGuiApplication::setDesktopFileName(QStringLiteral("tavrin-messenger"));
  tavrin_app::installQtTranslations(application);
  tavrin_app::useAppFonts(application);

  // The plain style draws every control itself: quickest to start and the same
  // on every desktop.
  QCommandLineParser arguments;
  arguments.addHelpOption();
  const QCommandLineOption server(QStringLiteral("server"),
                                  QStringLiteral("Server address offered at sign-in."),
                                  QStringLiteral("URL"));
  arguments.addOption(server);
  arguments.process(application);

  QQuickStyle::setStyle(QStringLiteral("Basic"));
  // Made before the engine, so it outlives every view that reads it.
  // Its work of the start (the restore, the revocation catch-up) waits for
  // the first frame: the window comes up before the core library is loaded.
  tavrin_app::SessionModel session(nullptr, tavrin_app::SessionModel::Start::nachErstemBild);
  tavrin_app::DesktopNotifier notifier;
  // A clicked notification opens its conversation in the main window.
  QObject::connect(&notifier, &tavrin_app::DesktopNotifier::conversationRequested, &session,
                   [&session](qint64 id) { session.setOpenConversationRequest(id); });
  // Quitting waits for no server: the calls still running end before the
  // views and their models go.
  QObject::connect(&application, &QCoreApplication::aboutToQuit, &session,
                   [&session] { session.anrufeBeenden(); });
  QQmlApplicationEngine engine;
  tavrin_app::closeEngineNetwork(engine);
  QObject::connect(
      &engine, &QQmlApplicationEngine::objectCreationFailed, &application,
      [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
  engine.setInitialProperties({{QStringLiteral("vorgabeServer"), arguments.value(server)},
                               {QStringLiteral("session"), QVariant::fromValue(&session)},
                               {QStringLiteral("notifier"), QVariant::fromValue(&notifier)}});
  engine.load(QUrl(QStringLiteral("qrc:/Tavrin/Views/Main.qml")));
  if (engine.rootObjects().isEmpty()) return 1;
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
  tavrin_app::watchFirstFrame(window);
  const auto startSession = [&session] { session.erstesBildGezeigt(); };
  if (window != nullptr) {
    // Swapped on the render thread with GL: the session hears of it on its own.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &session, startSession,
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
  }
  // A window that is never exposed (started minimised, on another desktop)
  // draws no frame: the session goes live all the same.
  QTimer::singleShot(kStartWithoutFrame, &session, startSession);
  return QGuiApplication::exec();
}
