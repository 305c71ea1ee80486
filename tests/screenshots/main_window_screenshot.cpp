// Saves a picture of the main window as a demo user sees it after signing in
// to the demo server: the conversation list with the demo data and, when a
// row is given, its chat open beside it; "dark" after the row shows the dark
// appearance. Offscreen, into the file given as the first argument; fails when
// nothing was drawn.
#include <QAbstractItemModel>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "screenshots/picture_check.hpp"
#include "screenshots/screenshot_runs.hpp"
#include "server/demo_data.hpp"
#include "server/stand_in_server.hpp"
#include "shell/closed_network.hpp"
#include "view_models/signed_in_session.hpp"

namespace main_window_screenshot {
namespace {

using tavrin_test::waitFor;

}  // namespace

int run(int argc, char* argv[]) {
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
  QGuiApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: screenshots main_window <file.png> [open the n-th row [dark]]\n");
    return 2;
  }
  QQuickStyle::setStyle(QStringLiteral("Basic"));

  tavrin_test::StandInServer server;
  tavrin_test::seed_demo_data(server.state());
  tavrin_test::support::SignedInSession session(server.base_url(), tavrin_test::kDemoTokenAnna);
  session.startLive(server.live_url(), tavrin_test::kDemoTokenAnna);
  if (argc > 3 && QString::fromLatin1(argv[3]) == QStringLiteral("dark"))
    session.setProperty("appearance", QStringLiteral("dark"));

  QQuickView view;
  tavrin_app::closeEngineNetwork(*view.engine());
  view.setResizeMode(QQuickView::SizeRootObjectToView);
  view.setInitialProperties(
      {{QStringLiteral("session"),
        QVariant::fromValue(static_cast<tavrin_app::SessionModel*>(&session))}});
  view.setSource(QUrl(QStringLiteral("qrc:/Tavrin/Views/RootView.qml")));
  if (view.status() != QQuickView::Ready) return 1;
  view.resize(1100, 700);
  view.show();
  waitFor(1500);  // the list loads from the server

  if (argc > 2) {
    auto* main = view.rootObject()->findChild<QObject*>(QStringLiteral("mainView"));
    auto* list = view.rootObject()->findChild<QObject*>(QStringLiteral("conversationList"));
    if (main == nullptr || list == nullptr) return 1;
    const int row = QString::fromLatin1(argv[2]).toInt();
    QVariant id;
    auto* model = qvariant_cast<QAbstractItemModel*>(list->property("model"));
    if (model == nullptr || row >= model->rowCount()) return 1;
    const auto roles = model->roleNames();
    id = model->data(model->index(row, 0), roles.key("conversationId"));
    main->setProperty("selectedId", id);
    waitFor(1500);  // the chat loads its newest page
  }

  const QImage image = view.grabWindow();
  if (!tavrin_test::hasContent(image, 1000) || !image.save(QString::fromLocal8Bit(argv[1])))
    return 1;
  std::printf("%s\n", argv[1]);
  return 0;
}
}  // namespace main_window_screenshot
