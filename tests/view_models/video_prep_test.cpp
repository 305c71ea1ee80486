// The video preparation on files a user may pick: only the containers a video
// comes in, nothing else opened on the way; a picture already small encoded
// once; a stream whose picture changes size, and one whose timestamps start
// late, made into a whole MP4; colours kept in the poster and when played.
#include <gst/gst.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QMediaPlayer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtTest>
#include <cstdio>

#include "media/private_folder.hpp"
#include "registered_test.hpp"
#include "video/video_prep.hpp"
#include "video_clips.hpp"

namespace video_prep_test {

using tavrin_app::PrivateFolder;
using video_clips::describe;
using video_clips::generate;
using video_clips::makeSolidClip;
using video_clips::nearColour;

namespace {

// Counts the kernel's reports of `mask` on a file or folder since it was made.
class FileEvents {
 public:
  FileEvents(const QString& path, uint32_t mask) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) watch_ = inotify_add_watch(fd_, QFile::encodeName(path).constData(), mask);
  }
  ~FileEvents() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileEvents(const FileEvents&) = delete;
  FileEvents& operator=(const FileEvents&) = delete;

  bool watching() const { return fd_ >= 0 && watch_ >= 0; }
  int count() {
    alignas(inotify_event) char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fd_, buffer, sizeof buffer)) > 0) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        ++seen_;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return seen_;
  }

 private:
  int fd_ = -1;
  int watch_ = -1;
  int seen_ = 0;
};

// An MPEG transport stream of H.264 and AAC: `frames` at 30 per second of
// `width` × `height`, its timestamps starting at `offsetSeconds`.
bool makeStream(const QString& path, int width, int height, int frames, int offsetSeconds) {
  const qint64 offset = qint64(offsetSeconds) * GST_SECOND;
  return generate(QStringLiteral("mpegtsmux name=m ! filesink location=%1 "
                                 "videotestsrc num-buffers=%2 timestamp-offset=%3 ! "
                                 "video/x-raw,width=%4,height=%5,framerate=30/1 ! videoconvert ! "
                                 "x264enc speed-preset=ultrafast key-int-max=15 ! h264parse ! m. "
                                 "audiotestsrc num-buffers=%6 samplesperbuffer=1600 "
                                 "timestamp-offset=%3 ! audio/x-raw,rate=48000 ! audioconvert ! "
                                 "avenc_aac ! aacparse ! m.")
                      .arg(path)
                      .arg(frames)
                      .arg(offset)
                      .arg(width)
                      .arg(height)
                      .arg(frames));
}

// The middle of the first picture as GStreamer (the player's decoder) makes
// it into RGB from what the file says of its colours; invalid on failure.
QColor decodedColour(const QString& path) {
  auto pipeline = tavrin_app::parsePipeline(
      QStringLiteral("filesrc location=%1 ! decodebin ! videoconvert ! videoscale ! "
                     "video/x-raw,format=RGB,width=16,height=16 ! appsink name=out sync=false")
          .arg(path));
  if (!pipeline) return {};
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline->get()), "out");
  if (!sink) return {};
  gst_element_set_state(pipeline->get(), GST_STATE_PLAYING);
  GstSample* sample = nullptr;
  g_signal_emit_by_name(sink, "pull-sample", &sample);
  QColor colour;
  if (GstBuffer* buffer = sample ? gst_sample_get_buffer(sample) : nullptr) {
    GstMapInfo map;
    constexpr gsize kMiddle = 8 * 48 + 8 * 3;  // rows of 16 pixels, 3 bytes each
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      if (map.size >= kMiddle + 3)
        colour = QColor(map.data[kMiddle], map.data[kMiddle + 1], map.data[kMiddle + 2]);
      gst_buffer_unmap(buffer, &map);
    }
  }
  if (sample) gst_sample_unref(sample);
  gst_object_unref(sink);
  gst_element_set_state(pipeline->get(), GST_STATE_NULL);
  return colour;
}

// The first picture's format as the application's player hands it to its
// video output.
std::optional<QVideoFrameFormat> playedFormat(const QString& path) {
  // Gone in this order: the player (a sink going before it takes the player
  // along), the sink (which still reports while the player stops), the format.
  std::optional<QVideoFrameFormat> format;
  QVideoSink sink;
  QMediaPlayer player;
  player.setVideoSink(&sink);
  player.setSource(QUrl::fromLocalFile(path));
  QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink,
                   [&format](const QVideoFrame& frame) {
                     if (!format && frame.isValid()) format = frame.surfaceFormat();
                   });
  player.play();
  if (!QTest::qWaitFor([&] { return format || player.error() != QMediaPlayer::NoError; }, 20'000))
    return std::nullopt;
  player.stop();
  return format;
}

class VideoPrepTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(files_.isValid());
    gst_init(nullptr, nullptr);
  }

  // A "video" that is a playlist names another local file and an address:
  // neither is opened, and no step makes anything of it.
  void aPlaylistOpensNothingElse_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("HLS") << "liste.m3u8"
                         << "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n%1\n#EXTINF:10,\n"
                            "%2\n#EXT-X-ENDLIST\n";
    QTest::newRow("concat") << "liste.ffconcat"
                            << "ffconcat version 1.0\nfile '%1'\nfile '%2'\n";
  }
  void aPlaylistOpensNothingElse() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    const QString secret = files_.filePath("geheim.ts");
    QVERIFY(makeStream(secret, 64, 48, 10, 0));
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    const QString address =
        QStringLiteral("http://127.0.0.1:%1/leak.ts").arg(listener.serverPort());
    const QString playlist = files_.filePath(name);
    {
      QFile file(playlist);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(text.arg(secret, address).toUtf8());
    }
    FileEvents opened(secret, IN_OPEN);
    QVERIFY(opened.watching());
    PrivateFolder folder(files_.filePath("privat-" + name));

    QVERIFY(!tavrin_app::readVideoFacts(playlist));
    QVERIFY(!tavrin_app::videoUploadMedia(playlist));
    QVERIFY(!tavrin_app::convertToMp4(playlist, folder));
    QVERIFY(!tavrin_app::shrinkVideoForUpload(playlist, std::nullopt, folder));
    QVERIFY(tavrin_app::posterFrame(playlist, 0, 0).isNull());

    QCOMPARE(opened.count(), 0);
    QVERIFY(!listener.waitForNewConnection(100));
    QCOMPARE(QDir(folder.instancePath()).entryList(QDir::Files), QStringList());
  }

  // Pure red and cyan stay themselves in the poster and in the converted
  // file, whatever matrix and range the source used. The converted file
  // keeps the source's matrix and says so, in the video range: converting
  // between matrices only cost time (the player draws by the tags).
  void coloursSurviveThePosterAndTheConversion_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<quint32>("rgb");
    for (const auto& [name, colour] : {std::pair{"red", 0xff0000U}, std::pair{"cyan", 0x00ffffU}}) {
      const auto row = [&](const char* source, const char* kind, QSize size) {
        QTest::addRow("%s %s", source, name) << QString::fromLatin1(kind) << size << colour;
      };
      row("H.264 BT.601 1280x720", "bt601", {1280, 720});
      row("H.264 BT.709 1280x720", "bt709", {1280, 720});
      row("H.264 BT.709 640x480", "bt709", {640, 480});
    }
  }
  void coloursSurviveThePosterAndTheConversion() {
    QFETCH(QString, kind);
    QFETCH(QSize, size);
    QFETCH(quint32, rgb);
    const QString clip = files_.filePath(QStringLiteral("farbe-%1-%2-%3.mov")
                                             .arg(kind)
                                             .arg(size.height())
                                             .arg(rgb, 6, 16, QLatin1Char('0')));
    QVERIFY(makeSolidClip(clip, kind, size, rgb));

    const QImage poster = tavrin_app::posterFrame(clip, 0.5, 0);
    QVERIFY(!poster.isNull());
    const QColor middle = poster.pixelColor(poster.width() / 2, poster.height() / 2);
    QVERIFY2(nearColour(middle, rgb), qPrintable("poster: " + describe(middle)));

    PrivateFolder folder(files_.filePath("privat-farbe"));
    const auto converted = tavrin_app::convertToMp4(clip, folder);
    QVERIFY(converted);
    const QColor played = decodedColour(*converted);
    QVERIFY2(nearColour(played, rgb), qPrintable("played: " + describe(played)));
    const auto format = playedFormat(*converted);
    QVERIFY(format);
    QCOMPARE(format->colorSpace(), kind == QLatin1String("bt709")
                                       ? QVideoFrameFormat::ColorSpace_BT709
                                       : QVideoFrameFormat::ColorSpace_BT601);
    QCOMPARE(format->colorRange(), QVideoFrameFormat::ColorRange_Video);
  }

  // FFmpeg prints nothing of its own on the terminal while a video is
  // converted: its encoder's statistics (dozens of lines a video) stay out,
  // its warnings would go to the application's log.
  void aConversionPrintsNothingOnTheTerminal() {
    const QString clip = files_.filePath(QStringLiteral("still.mov"));
    QVERIFY(makeSolidClip(clip, QStringLiteral("bt601"), {320, 240}, 0x336699U));
    PrivateFolder folder(files_.filePath("privat-still"));
    QTemporaryFile terminal;
    QVERIFY(terminal.open());
    std::fflush(stderr);
    const int saved = ::dup(2);
    QVERIFY(saved >= 0);
    ::dup2(terminal.handle(), 2);
    const auto converted = tavrin_app::convertToMp4(clip, folder);
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    QVERIFY(converted);
    terminal.seek(0);
    const QByteArray printed = terminal.readAll();
    QVERIFY2(!printed.contains("x264 [info]") && !printed.contains("frame I:"),
             printed.left(400).constData());
  }

  // A picture already inside every box of the ladder comes out of each the
  // same: it is encoded once, not three times.
  void aSmallPictureIsEncodedOnce() {
    const QString clip = files_.filePath("klein.ts");
    QVERIFY(makeStream(clip, 320, 240, 15, 0));
    PrivateFolder folder(files_.filePath("privat-leiter"));
    FileEvents made(folder.instancePath(), IN_CREATE);
    QVERIFY(made.watching());
    QVERIFY(!tavrin_app::shrinkVideoForUpload(clip, 1, folder));
    QCOMPARE(made.count(), 1);
  }

  // The picture turns smaller midway (two streams joined): the scaler
  // follows, and the whole clip is made at the first size.
  void aPictureChangingSizeMidwayIsConverted() {
    const QString first = files_.filePath("gross.ts");
    const QString second = files_.filePath("dann-klein.ts");
    QVERIFY(makeStream(first, 640, 480, 30, 0));
    QVERIFY(makeStream(second, 320, 240, 30, 1));
    const QString joined = files_.filePath("beides.ts");
    {
      QFile out(joined);
      QVERIFY(out.open(QIODevice::WriteOnly));
      for (const QString& part : {first, second}) {
        QFile in(part);
        QVERIFY(in.open(QIODevice::ReadOnly));
        out.write(in.readAll());
      }
    }
    PrivateFolder folder(files_.filePath("privat-wechsel"));
    const auto converted = tavrin_app::convertToMp4(joined, folder);
    QVERIFY(converted);
    const auto facts = tavrin_app::readVideoFacts(*converted);
    QVERIFY(facts);
    QCOMPARE(facts->stored, QSize(640, 480));
    QVERIFY2(facts->seconds > 1.8 && facts->seconds < 2.3,
             qPrintable(QString::number(facts->seconds)));
    QVERIFY(!tavrin_app::posterFrame(*converted, 1.5, 0).isNull());
  }

  // Timestamps that start at 5 s: the MP4 starts at 0 with picture and sound
  // together, and is as long as the clip, not 5 s longer.
  void aLateStartIsCountedFromTheStart() {
    const QString clip = files_.filePath("spaet.ts");
    QVERIFY(makeStream(clip, 160, 120, 60, 5));
    const auto source = tavrin_app::readVideoFacts(clip);
    QVERIFY(source);
    PrivateFolder folder(files_.filePath("privat-spaet"));
    const auto converted = tavrin_app::convertToMp4(clip, folder);
    QVERIFY(converted);
    const auto facts = tavrin_app::readVideoFacts(*converted);
    QVERIFY(facts);
    QVERIFY2(std::abs(facts->seconds - source->seconds) < 0.3,
             qPrintable(QStringLiteral("%1 / %2").arg(facts->seconds).arg(source->seconds)));
    // The poster of a clip starting late is taken from the clip, at its 1 s.
    QVERIFY(!tavrin_app::posterFrame(clip, tavrin_app::posterTime(source->seconds), 0).isNull());
  }

 private:
  QTemporaryDir files_;
};

}  // namespace

TAVRIN_TEST_MAIN(VideoPrepTest)

}  // namespace video_prep_test

#include "video_prep_test.moc"
