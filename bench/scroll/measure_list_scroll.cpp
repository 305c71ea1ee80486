// Scrolls the conversation list view through 2,000 rows offscreen and prints
// the frame times (median and 99th percentile), beside the same list view
// with a bare one-line delegate over the same rows. A frame is one scroll step
// followed by a synchronous render of the window.
#include <QtQml/qqmlextensionplugin.h>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "conversations/conversation_list_model.hpp"

// The QML modules are linked in statically; these imports register their plugins so that the
// engine can resolve Tavrin.Kit and Tavrin.Views.
Q_IMPORT_QML_PLUGIN(Tavrin_KitPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ViewsPlugin)

namespace {

using tavrin_app::ConversationListModel;
using tavrin_app::binding::FfiConversation;

constexpr int kRows = 2000;
constexpr int kStep = 24;  // pixels per frame

// Fills the model with repeatable rows whose kinds, badges and previews vary by remainders of the
// index.
void fill(ConversationListModel& model) {
  std::vector<FfiConversation> rows;
  const char* previews[] = {"Bis morgen!", "📷 Bild", "🎤 Sprachnachricht", "📎 Angebot.pdf",
                            "Wer kommt mit zum Wandern am Samstag?"};
  for (int i = 0; i < kRows; ++i) {
    FfiConversation row{};
    row.id = i + 1;
    row.threadId = i + 1;
    row.kind = i % 3 == 0 ? "group" : "direct";
    row.title = (i % 3 == 0 ? "Gruppe " : "Kontakt ") + std::to_string(i);
    row.partnerId = i % 3 == 0 ? std::nullopt : std::optional<std::int64_t>(1000 + i);
    // Every fourth row may have a badge, from 0 to 16: row 20 gets 3, row 68 gets 0.
    row.unreadCount = i % 4 == 0 ? i % 17 : 0;
    row.lastMessage = previews[i % 5];
    char at[32];
    // Days stop at 28, so every month has them. Index 13 gives 2026-02-14T13:13:00Z, 20
    // characters, which fits the buffer.
    std::snprintf(at, sizeof at, "2026-%02d-%02dT%02d:%02d:00Z", 1 + i % 12, 1 + i % 28, i % 24,
                  i % 60);
    row.lastMessageAt = at;
    row.muted = i % 9 == 0;
    row.pinned = i % 200 == 0;
    rows.push_back(std::move(row));
  }
  model.applyLoaded(std::move(rows));
}

// Times are in milliseconds. All zeros mean that the scene could not be created.
struct Figures {
  double median = 0;
  double p99 = 0;
  int frames = 0;
};

// Builds a window from the QML text, scrolls its list to the end and sums up the frame times. The
// model is only borrowed and must outlive the call; the window is destroyed on return, so the two
// measurements do not share one.
Figures scroll(QQmlEngine& engine, ConversationListModel& model, const char* source) {
  QQmlComponent component(&engine);
  component.setData(source, QUrl(QStringLiteral("qrc:/measure/list.qml")));
  if (component.isError()) {
    std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    return {};
  }
  // listModel is a required property, so it must be given at creation; setting it afterwards would
  // be too late.
  std::unique_ptr<QObject> root(component.createWithInitialProperties(
      {{QStringLiteral("listModel"), QVariant::fromValue(&model)}}));
  if (!root) {
    std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    return {};
  }
  auto* window = qobject_cast<QQuickWindow*>(root.get());
  window->show();
  // Both scenes need an item with this object name, since the loop drives it directly.
  auto* list = window->findChild<QQuickItem*>(QStringLiteral("conversationList"));
  window->grabWindow();  // first frame: delegates made, caches warm

  std::vector<double> times;
  QElapsedTimer timer;
  for (;;) {
    const qreal top = list->property("contentY").toReal();
    list->setProperty("contentY", top + kStep);
    // The clock starts once the new position is set, so a time covers the event processing and the
    // grab, which renders the window and reads the image back.
    timer.start();
    QCoreApplication::processEvents();
    window->grabWindow();
    times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    // Checked after the time is stored, so the list of times is never empty below. With bare rows
    // of 50 pixels the way is 100,000 - 720 = 99,280 pixels, or 4,137 steps of 24.
    if (list->property("atYEnd").toBool()) break;
  }
  std::sort(times.begin(), times.end());
  // Takes the value at a share of the sorted times, capped at the last: of 4,137 frames, 0.5 reads
  // index 2068 and 0.99 index 4095.
  const auto at = [&](double share) {
    return times[std::min(times.size() - 1, static_cast<std::size_t>(share * times.size()))];
  };
  return {at(0.5), at(0.99), static_cast<int>(times.size())};
}

constexpr const char* kApplicationList = R"(
import QtQuick
import Tavrin.Kit
import Tavrin.Views
Window {
    required property ConversationListModel listModel
    width: 320; height: 720; color: "white"
    ConversationListView { anchors.fill: parent; model: listModel }
})";

// Same window size and model as above, but each row is one text, so the difference is the cost of
// the application's own view.
constexpr const char* kBareList = R"(
import QtQuick
import Tavrin.Kit
Window {
    required property ConversationListModel listModel
    width: 320; height: 720; color: "white"
    ListView {
        objectName: "conversationList"
        anchors.fill: parent
        model: listModel
        delegate: Text { required property string title; height: 50; text: title }
    }
})";

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform while the application object is constructed, so this has to come first.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  const QTemporaryDir config;
  // Points the configuration at an empty temporary directory before the engine and model exist,
  // which keeps the user's own settings out of the measurement.
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  ConversationListModel model;
  fill(model);

  const Figures rows = scroll(engine, model, kApplicationList);
  const Figures bare = scroll(engine, model, kBareList);
  std::printf("conversation list, %d rows, %d frames: median %.3f ms, p99 %.3f ms\n", kRows,
              rows.frames, rows.median, rows.p99);
  std::printf("bare list view,    %d rows, %d frames: median %.3f ms, p99 %.3f ms\n", kRows,
              bare.frames, bare.median, bare.p99);
  // A bare list that could not be created has median 0, which must not become the divisor.
  if (bare.median > 0) std::printf("median ratio list / bare: %.3f\n", rows.median / bare.median);
  return 0;
}
