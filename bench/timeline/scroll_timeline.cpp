// scroll_timeline [FRAMES]
// Scrolling a timeline of 10,000 message bubbles against a plain list of the
// same 10,000 texts, side by side in one run, offscreen with the software
// renderer: each frame moves the list and renders the window (delegates made
// and dropped included). Prints the median and 99th percentile frame time of
// both and their ratio, by the wall clock and by the thread's processor time.
// Environment: SCROLL_TIMELINE_SHOTS=<folder> saves the last frame of each list
// there; SCROLL_TIMELINE_DUMP=1 prints every frame's processor times.
#include <QtQml/qqmlextensionplugin.h>
#include <time.h>
#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "frame_timing.hpp"

// Builds one model of generated message records and shows it in two offscreen windows: one list
// draws MessageBubble delegates, the other a bare Text per row. Both lists read the same model, so
// they differ only in the delegate and in what it costs to create, reuse and draw it. The frames
// are rendered in turns through frame_timing.hpp, which collects wall and processor times in each
// Timeline; the medians, 99th percentiles and ratios come from those vectors. The platform and the
// renderer have to be set before the first window exists, and model and engines have to outlive
// the lists. The plugin imports keep the statically linked QML modules in the program.
Q_IMPORT_QML_PLUGIN(Tavrin_KitPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ViewsPlugin)

namespace {

constexpr int kRows = 10000;
// Has to equal currentUserId in kBubbleList; the other rows use senders 3 to 6, so the two groups
// never mix.
constexpr qint64 kOwnUser = 7;

// Short and long texts take turns, so row heights vary and long rows wrap. Row 8 gets text 8 % 6 =
// 2, "Ja".
QString bodyFor(int i) {
  static const std::array<const char*, 6> texts{
      "Alles klar, bis später!",
      "Kannst du mir die Unterlagen von gestern noch einmal schicken? Ich finde sie nicht mehr.",
      "Ja",
      "Wir treffen uns um 18 Uhr am Parkplatz hinter der Halle, bringt bitte alle etwas zu "
      "trinken mit, Essen ist organisiert.",
      "Danke dir 🙂",
      "Ich habe die Präsentation überarbeitet und die Zahlen aus dem letzten Quartal ergänzt. "
      "Schaut sie euch bitte bis Freitag an, dann können wir sie am Montag besprechen."};
  return QString::fromUtf8(texts[static_cast<std::size_t>(i) % texts.size()]);
}

// The differing divisors spread the features over the rows in many mixtures; row 0 meets all of
// them at once. Each key is set in every row, even when its value is empty, because RecordRows
// takes its roles from the keys of the first row alone.
QVariantMap messageFor(int i) {
  const bool own = i % 3 == 0;
  QVariantMap m;
  m[QStringLiteral("id")] = qint64(i + 1);
  m[QStringLiteral("conversationId")] = qint64(1);
  m[QStringLiteral("userId")] = own ? kOwnUser : qint64(3 + i % 4);
  m[QStringLiteral("userName")] = QStringLiteral("Anna Berg");
  m[QStringLiteral("kind")] = QStringLiteral("text");
  m[QStringLiteral("body")] = bodyFor(i);
  // The minute is padded to two digits and starts again after 60 rows: row 7 gives 09:07, row 67
  // as well.
  m[QStringLiteral("createdAt")] =
      QStringLiteral("2024-05-07T09:%1:00Z").arg(i % 60, 2, 10, QChar(u'0'));
  m[QStringLiteral("editedAt")] =
      i % 11 == 0 ? QVariant(QStringLiteral("2024-05-07 10:00:00")) : QVariant();
  m[QStringLiteral("replyToId")] = QVariant();
  m[QStringLiteral("isDeleted")] = i % 97 == 0;
  QVariantList reactions;
  if (i % 5 == 0) {
    reactions.append(QVariantMap{{QStringLiteral("emoji"), QStringLiteral("👍")},
                                 {QStringLiteral("userIds"), QVariantList{qint64(3), kOwnUser}}});
  }
  m[QStringLiteral("reactions")] = reactions;
  QVariantList attachments;
  if (i % 7 == 0) {
    attachments.append(QVariantMap{{QStringLiteral("id"), qint64(i)},
                                   {QStringLiteral("filename"), QStringLiteral("a.pdf")},
                                   {QStringLiteral("originalName"), QStringLiteral("Angebot.pdf")},
                                   {QStringLiteral("mimeType"), QStringLiteral("application/pdf")},
                                   {QStringLiteral("size"), qint64(184320)}});
  }
  m[QStringLiteral("attachments")] = attachments;
  m[QStringLiteral("threadId")] = QVariant();
  m[QStringLiteral("threadCount")] = qint64(i % 13 == 0 ? 3 : 0);
  m[QStringLiteral("isPinned")] = i % 17 == 0;
  m[QStringLiteral("cloudCard")] = QVariant();
  m[QStringLiteral("isOwn")] = own;
  m[QStringLiteral("isPending")] = false;
  m[QStringLiteral("isFailed")] = false;
  m[QStringLiteral("tick")] = own ? QStringLiteral("read") : QStringLiteral("none");
  return m;
}

class TimelineModel : public tavrin_bench::RecordRows {
 public:
  TimelineModel() : RecordRows(makeRows()) {}

 private:
  // Static, because it runs before the base class is constructed. It must return at least one row,
  // since the base constructor reads the first one.
  static std::vector<QVariantMap> makeRows() {
    std::vector<QVariantMap> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) rows.push_back(messageFor(i));
    return rows;
  }
};

// The root has no model of its own; build() hands it over on creation. The delegate passes its
// whole row on as `message`, and 24 px less width with x at 12 leaves equal margins on both sides.
constexpr auto kBubbleList = R"(
import QtQuick
import Tavrin.Views
ListView {
  spacing: 2
  reuseItems: true
  delegate: MessageBubble {
    required property var model
    width: ListView.view.width - 24
    x: 12
    message: model
    currentUserId: 7
    verfuegbareBreite: width
  }
})";

// Spacing, margins and reuse match kBubbleList, so that the ratio shows the delegate and not the
// list's settings. `body` is filled from the role of that name.
constexpr auto kTextList = R"(
import QtQuick
ListView {
  spacing: 2
  reuseItems: true
  delegate: Text {
    required property string body
    width: ListView.view.width - 24
    x: 12
    wrapMode: Text.Wrap
    text: body
    font.pixelSize: 13
  }
})";

using tavrin_bench::frame;
using tavrin_bench::Timeline;

bool build(QQmlEngine& engine, TimelineModel& model, Timeline& timeline, const char* source) {
  timeline.window.resize(800, 900);
  timeline.window.setColor(Qt::white);
  QQmlComponent component(&engine);
  component.setData(source, QUrl(QStringLiteral("qrc:/bench/timeline.qml")));
  if (!component.isReady()) {
    std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    return false;
  }
  // The model is given at creation, so the list has its rows from the start. It stays owned by
  // main, which declares it before the windows and so destroys it after them.
  QObject* object = component.createWithInitialProperties(
      {{QStringLiteral("model"), QVariant::fromValue(static_cast<QObject*>(&model))}});
  timeline.list = qobject_cast<QQuickItem*>(object);
  if (timeline.list == nullptr) {
    std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    return false;
  }
  // The QObject parent makes the window delete the list; the item parent set next is what puts it
  // into the scene to be drawn.
  timeline.list->setParent(&timeline.window);
  timeline.list->setParentItem(timeline.window.contentItem());
  // Has to be the window's height, because frame() turns back to the top at contentHeight minus
  // the window's height.
  timeline.list->setSize(QSizeF(timeline.window.width(), timeline.window.height()));
  timeline.window.show();
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  // The platform plugin is chosen while QGuiApplication is constructed, so a later change would
  // have no effect.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  QGuiApplication application(argc, argv);
  const int frames = argc > 1 ? std::atoi(argv[1]) : 3000;

  // One engine per list: the script heap and its collections of one list do
  // not land on the other's frames.
  TimelineModel model;
  QQmlEngine bubbleEngine;
  QQmlEngine textEngine;
  bubbleEngine.addImportPath(QStringLiteral("qrc:/"));
  Timeline bubbles;
  Timeline texts;
  if (!build(bubbleEngine, model, bubbles, kBubbleList) ||
      !build(textEngine, model, texts, kTextList))
    return 1;

  // 90 px is a tenth of the window's height, so ten frames replace everything in view and
  // delegates keep entering and leaving.
  tavrin_bench::measureSideBySide(bubbles, texts, frames,
                                  [](Timeline& timeline) { frame(timeline, 90); });

  // Taken after the measurement, so that these extra renderings are in neither list's times.
  if (const char* shots = std::getenv("SCROLL_TIMELINE_SHOTS")) {
    bubbles.window.grabWindow().save(QString::fromUtf8(shots) + QStringLiteral("/bubbles.png"));
    texts.window.grabWindow().save(QString::fromUtf8(shots) + QStringLiteral("/texts.png"));
  }
  // Prints the frames really measured: they come in blocks of 20, so a request for 50 gives 60.
  std::printf("frames per list: %zu, 90 px per frame, %d rows, 800 x 900, software renderer\n",
              bubbles.frames.size(), kRows);
  const auto report = [](const char* clock, const std::vector<double>& bubble,
                         const std::vector<double>& text) {
    tavrin_bench::printRatios(clock, "MessageBubble rows", bubble, "plain text rows", text,
                              "bubble/plain");
  };
  // Goes to stderr, apart from the figures on stdout. One index serves both lists because they
  // render equally many frames.
  if (std::getenv("SCROLL_TIMELINE_DUMP") != nullptr) {
    for (std::size_t i = 0; i < bubbles.cpuFrames.size(); ++i)
      std::fprintf(stderr, "%zu %.3f %.3f\n", i, bubbles.cpuFrames[i], texts.cpuFrames[i]);
  }
  report("wall", bubbles.frames, texts.frames);
  report("cpu", bubbles.cpuFrames, texts.cpuFrames);
  return 0;
}
