// The video preparation on files a user may pick: only the containers a video
// comes in, nothing else opened on the way; a picture already small encoded
// once; a stream whose picture changes size, and one whose timestamps start
// late, made into a whole MP4.
#include <gst/gst.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include "media/private_folder.hpp"
#include "registered_test.hpp"
#include "video/video_prep.hpp"
#include "video_clips.hpp"

namespace video_prep_test {

using tavrin_app::PrivateFolder;
using video_clips::generate;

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
