// What the video player draws in a real window (the test runs under a
// virtual X server: the offscreen platform draws no video). Red and cyan
// clips, untagged, BT.601 and BT.709, at 480 and 720 lines, as sent and
// converted by the application, against the colour they were made of.
#include <gst/gst.h>

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtTest>

#include "media/private_folder.hpp"
#include "qml_plugins.hpp"
#include "registered_test.hpp"
#include "shell/closed_network.hpp"
#include "video/true_colour_frames.hpp"
#include "video/video_prep.hpp"
#include "video_clips.hpp"

namespace video_player_test {

using tavrin_app::PrivateFolder;
using video_clips::describe;
using video_clips::makeSolidClip;
using video_clips::nearColour;

namespace {

class VideoPlayerTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    gst_init(nullptr, nullptr);
    QVERIFY(files_.isValid());
  }

  // What the video player draws in its window keeps the colours of the
  // source: red and cyan, untagged, BT.601 and BT.709, at 480 and 720 lines,
  // played as sent and after the application's own conversion.
  void thePlayerDrawsTheTrueColours_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<quint32>("rgb");
    QTest::addColumn<bool>("converted");
    for (const auto& [name, colour] : {std::pair{"red", 0xff0000U}, std::pair{"cyan", 0x00ffffU}}) {
      for (const char* kind : {"untagged", "bt601", "bt709"}) {
        for (const QSize size : {QSize(640, 480), QSize(1280, 720)}) {
          QTest::addRow("%s %dp %s", kind, size.height(), name)
              << QString::fromLatin1(kind) << size << colour << false;
        }
      }
      QTest::addRow("bt709 720p %s converted", name)
          << QStringLiteral("bt709") << QSize(1280, 720) << colour << true;
      QTest::addRow("untagged 480p %s converted", name)
          << QStringLiteral("untagged") << QSize(640, 480) << colour << true;
    }
  }
  void thePlayerDrawsTheTrueColours() {
    QFETCH(QString, kind);
    QFETCH(QSize, size);
    QFETCH(quint32, rgb);
    QFETCH(bool, converted);
    QString clip = files_.filePath(QStringLiteral("gespielt-%1-%2-%3.mov")
                                       .arg(kind)
                                       .arg(size.height())
                                       .arg(rgb, 6, 16, QLatin1Char('0')));
    QVERIFY(makeSolidClip(clip, kind, size, rgb, 30));
    PrivateFolder folder(files_.filePath("privat-gespielt"));
    if (converted) {
      const auto mp4 = tavrin_app::convertToMp4(clip, folder);
      QVERIFY(mp4);
      clip = *mp4;
    }
    QQuickView view;
    tavrin_app::closeEngineNetwork(*view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setInitialProperties({{"source", QUrl::fromLocalFile(clip)}});
    view.setSource(QUrl(QStringLiteral("qrc:/Tavrin/Views/VideoPlayerSheet.qml")));
    QCOMPARE(view.status(), QQuickView::Ready);
    view.resize(640, 420);
    view.show();
    auto* output = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("videoOutput"));
    QVERIFY(output);
    const QPoint middle =
        output->mapToScene(QPointF(output->width() / 2, output->height() / 2)).toPoint();
    QColor drawn;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          drawn = view.grabWindow().pixelColor(middle);
          return drawn.red() + drawn.green() + drawn.blue() > 60;
        }(),
        20'000);
    QVERIFY2(nearColour(drawn, rgb), qPrintable("drawn: " + describe(drawn)));
  }

  // An output whose own sink the colour module cannot stand in front of
  // (as without the module): the player draws into that sink, which stays
  // the output's; another output, and the end, delete nothing of it.
  void theOutputsOwnSinkIsNeverDeleted() {
    QObject erste;
    QObject zweite;
    auto* eigene = new QObject(&erste);
    erste.setProperty("videoSink", QVariant::fromValue(eigene));
    zweite.setProperty("videoSink", QVariant::fromValue(new QObject(&zweite)));
    QPointer<QObject> gezeigt(eigene);
    {
      tavrin_app::TrueColourFrames frames;
      frames.setOutput(&erste);
      QCOMPARE(frames.input(), eigene);
      frames.setOutput(&zweite);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QVERIFY(gezeigt);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(gezeigt);
    QCOMPARE(gezeigt->parent(), &erste);
  }

 private:
  QTemporaryDir files_;
};

}  // namespace

TAVRIN_TEST_MAIN(VideoPlayerTest)

}  // namespace video_player_test

#include "video_player_test.moc"
