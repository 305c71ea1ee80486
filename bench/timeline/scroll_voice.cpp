// scroll_voice [FRAMES]
// A chat of 100 voice messages (64 bars each) against the same chat of 100
// text messages, both as the chat's MessageBubble rows, side by side in one
// run, offscreen with the software renderer. In the voice chat one message
// plays: its waveform and time move at 15 Hz (every fourth frame of 60) while
// the list scrolls. Prints the median and 99th percentile frame time of both
// and their ratio, by the wall clock and by the thread's processor time.
// Environment: SCROLL_VOICE_SHOTS=<folder> saves the last frame of each.
#include <QtQml/qqmlextensionplugin.h>
#include <time.h>
#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QVariantList>
#include <QVariantMap>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "frame_timing.hpp"

// Loads the same QML chat into two windows, one over rows with a voice attachment and one over
// rows with a short text, and measures them in turns. Only the rows and the `playing` flag differ,
// so the ratio shows what waveforms in the rows and the moving strip above them cost. The local
// frame() advances the playing message and leaves scrolling, rendering and timing to the shared
// frame(), which works on the list that build() found in the chat. Row models and engines are
// declared before the chats in main, so they outlive the items that use them.
Q_IMPORT_QML_PLUGIN(Tavrin_KitPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ViewsPlugin)

namespace {

constexpr int kRows = 100;
// The fixed array in kChat has 64 levels as well; a change here has to be made there too.
constexpr int kBars = 64;

// Levels run from 40 to 240, so each fits in a byte and no bar is empty. The seed shifts the
// curve, so rows differ: with seed 0, bar 0 is 40 and bar 1 is 112.
QVariantList waveform(int seed) {
  QVariantList bytes;
  for (int i = 0; i < kBars; ++i) {
    bytes.append(static_cast<int>(40 + 200 * std::abs(std::sin(i * 0.37 + seed))));
  }
  return bytes;
}

// Both kinds of row carry the same keys and the kind "text"; a voice row differs by its empty body
// and its audio attachment. The own rows use sender 7, which has to match currentUserId in kChat.
QVariantMap messageFor(int i, bool voice) {
  const bool own = i % 3 == 0;
  QVariantMap m{{QStringLiteral("id"), qint64(i + 1)},
                {QStringLiteral("conversationId"), qint64(1)},
                {QStringLiteral("userId"), own ? qint64(7) : qint64(3)},
                {QStringLiteral("userName"), QStringLiteral("Anna Berg")},
                {QStringLiteral("kind"), QStringLiteral("text")},
                {QStringLiteral("body"),
                 voice ? QString() : QStringLiteral("Bis gleich, ich bin unterwegs.")},
                {QStringLiteral("createdAt"),
                 QStringLiteral("2024-05-07T09:%1:00Z").arg(i % 60, 2, 10, QChar(u'0'))},
                {QStringLiteral("editedAt"), QVariant()},
                {QStringLiteral("replyToId"), QVariant()},
                {QStringLiteral("isDeleted"), false},
                {QStringLiteral("reactions"), QVariantList()},
                {QStringLiteral("threadId"), QVariant()},
                {QStringLiteral("threadCount"), qint64(0)},
                {QStringLiteral("isPinned"), false},
                {QStringLiteral("cloudCard"), QVariant()},
                {QStringLiteral("isOwn"), own},
                {QStringLiteral("isPending"), false},
                {QStringLiteral("isFailed"), false},
                {QStringLiteral("tick"), own ? QStringLiteral("read") : QStringLiteral("none")}};
  QVariantList attachments;
  if (voice) {
    attachments.append(QVariantMap{{QStringLiteral("id"), qint64(i + 1)},
                                   {QStringLiteral("filename"), QStringLiteral("voice_1.m4a")},
                                   {QStringLiteral("originalName"), QString()},
                                   {QStringLiteral("mimeType"), QStringLiteral("audio/mp4")},
                                   {QStringLiteral("size"), qint64(20000)},
                                   {QStringLiteral("duration"), qint64(5 + i % 50)},
                                   {QStringLiteral("waveform"), waveform(i)},
                                   {QStringLiteral("fileUrl"), QStringLiteral("/files/v.m4a")}});
  }
  // Set for text rows too, as an empty list, so that both models offer the same roles.
  m[QStringLiteral("attachments")] = attachments;
  return m;
}

std::vector<QVariantMap> chatRows(bool voice) {
  std::vector<QVariantMap> rows;
  for (int i = 0; i < kRows; ++i) rows.push_back(messageFor(i, voice));
  return rows;
}

// The chat list, and above it the strip and time of the message that plays
// (kept on screen, so that its updates cost in every frame they happen).
constexpr auto kChat = R"(
import QtQuick
import Tavrin.Kit
import Tavrin.Views
Item {
  id: root
  property alias model: list.model
  property real progress: 0
  property bool playing: false
  ListView {
    id: list
    anchors.fill: parent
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
  }
  Row {
    visible: root.playing
    spacing: 10
    WaveformStrip {
      width: 180
      height: 26
      levels: VoiceTexts.levels(new Uint8Array([40,90,200,120,60,30,180,250,90,70,40,20,90,160,200,80,
        40,90,200,120,60,30,180,250,90,70,40,20,90,160,200,80,40,90,200,120,60,30,180,250,90,70,
        40,20,90,160,200,80,40,90,200,120,60,30,180,250,90,70,40,20,90,160,200,80]).buffer)
      progress: root.progress
    }
    Text { text: VoiceTexts.duration(root.progress * 30) }
  }
})";

// `list` from the base is what scrolls; `root` is the item around it that holds `progress` and
// `playing`. Each chat counts its own frames, warm-up included, so its ticks stay evenly spaced
// while the two take turns.
struct Chat : tavrin_bench::Timeline {
  QQuickItem* root = nullptr;
  int frameCount = 0;
};

// Creates the chat and puts it into its window; returns false with the QML errors on stderr if
// that fails. `playing` decides whether the strip and the time are visible.
bool build(QQmlEngine& engine, tavrin_bench::RecordRows& rows, Chat& chat, bool playing) {
  chat.window.resize(800, 900);
  chat.window.setColor(Qt::white);
  QQmlComponent component(&engine);
  component.setData(kChat, QUrl(QStringLiteral("qrc:/bench/voice.qml")));
  // `model` is an alias on the root, so the rows reach the inner list although they are set on the
  // outer item.
  QObject* object = component.createWithInitialProperties(
      {{QStringLiteral("model"), QVariant::fromValue(static_cast<QObject*>(&rows))},
       {QStringLiteral("playing"), playing}});
  chat.root = qobject_cast<QQuickItem*>(object);
  if (chat.root == nullptr) {
    std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    return false;
  }
  // Gives the item to the window for deletion; only the next call makes it part of what is drawn.
  chat.root->setParent(&chat.window);
  chat.root->setParentItem(chat.window.contentItem());
  chat.root->setSize(QSizeF(chat.window.width(), chat.window.height()));
  // Relies on the ListView being the first child in kChat. An item declared before it would be
  // scrolled and measured in its place.
  chat.list = chat.root->childItems().front();
  chat.window.show();
  return true;
}

// 15 Hz at 60 frames a second: the player's tick every fourth frame.
void frame(Chat& chat, double step) {
  // Passed as `before`, which runs after the clocks start, so the cost of the update counts
  // towards the frame. It runs for both chats, but in the text chat the strip is hidden and not
  // drawn.
  tavrin_bench::frame(chat, step, [&chat] {
    // Counts first, then tests: the ticks fall on frames 4, 8, 12 and so on.
    if (++chat.frameCount % 4 != 0) return;
    // One hundredth a tick takes about 400 frames for a full pass; beyond 1 the message starts
    // again from 0. At 0.5 the time shown is that of 15, half of 30.
    const double progress = chat.root->property("progress").toDouble() + 0.01;
    chat.root->setProperty("progress", progress > 1 ? 0.0 : progress);
  });
}

}  // namespace

int main(int argc, char* argv[]) {
  // Needed before the application object, which picks its platform plugin while it is constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  QGuiApplication application(argc, argv);
  const int frames = argc > 1 ? std::atoi(argv[1]) : 2000;

  tavrin_bench::RecordRows voiceRows(chatRows(true));
  tavrin_bench::RecordRows textRows(chatRows(false));
  QQmlEngine voiceEngine;
  QQmlEngine textEngine;
  // Both engines need the path, since the text chat loads the same QML with the same Tavrin
  // imports.
  voiceEngine.addImportPath(QStringLiteral("qrc:/"));
  textEngine.addImportPath(QStringLiteral("qrc:/"));
  Chat voice;
  Chat text;
  if (!build(voiceEngine, voiceRows, voice, true) || !build(textEngine, textRows, text, false)) {
    return 1;
  }
  // With a Chat argument this picks the frame() above, which adds the tick; called with the base
  // type, the shared one would scroll without it.
  tavrin_bench::measureSideBySide(voice, text, frames, [](Chat& chat) { frame(chat, 60); });
  // The grabs come after the last measured frame and so add nothing to the times.
  if (const char* shots = std::getenv("SCROLL_VOICE_SHOTS")) {
    voice.window.grabWindow().save(QString::fromUtf8(shots) + QStringLiteral("/voice_chat.png"));
    text.window.grabWindow().save(QString::fromUtf8(shots) + QStringLiteral("/text_chat.png"));
  }
  std::printf("frames per chat: %zu, 60 px per frame, %d rows, 800 x 900, software renderer\n",
              voice.frames.size(), kRows);
  // The voice chat goes first, so a ratio above 1 means that its frames take longer.
  const auto report = [](const char* clock, const std::vector<double>& voiceFrames,
                         const std::vector<double>& textFrames) {
    tavrin_bench::printRatios(clock, "voice chat", voiceFrames, "text chat", textFrames,
                              "voice/text");
  };
  report("wall", voice.frames, text.frames);
  report("cpu", voice.cpuFrames, text.cpuFrames);
  return 0;
}
