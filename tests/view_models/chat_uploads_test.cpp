// The chat's uploads over the stand-in server: picked files under the size
// rule (nothing read of a refused file), videos converted to MP4 with their
// poster, and the recorded voice message; the upload texts and the video
// preparation on clips generated here.
#include <gst/gst.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>
#include <clocale>

#include "chat_test_support.hpp"
#include "media/private_folder.hpp"
#include "registered_test.hpp"
#include "video/upload_texts.hpp"
#include "video/video_prep.hpp"
#include "video_clips.hpp"
#include "xbind/app_proxies.hpp"

namespace chat_uploads_test {

using namespace tavrin_test::support;
using nlohmann::json;
using tavrin_app::PrivateFolder;

namespace {

using video_clips::generate;
using video_clips::makeClip;

// Lists plain files only. A folder that does not exist gives an empty list too, so the checks for
// leftovers also hold where no folder was ever made.
QStringList filesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot);
}

// Body of the newest upload_init, or null when none was sent. Reading a field of null with value()
// throws, so a missing request cannot look like an empty field.
json initBody(ChatWorld& chat) {
  const auto sent = chat.server().requests().for_action("messenger-external", "upload_init");
  return sent.empty() ? json() : json::parse(sent.back().body, nullptr, false);
}

// Each slot that uploads has its own ChatWorld, but all of them share files_ and the application's
// private folder. File names therefore differ between slots, and a conversion left behind by one
// slot would show up in the folder checks of another.
class ChatUploadsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(files_.isValid());
    // Set before anything here asks for the cache folder, so files kept there land in the
    // temporary directory and go with it.
    qputenv("XDG_CACHE_HOME", files_.filePath("cache").toUtf8());
    // GStreamer must be initialised before its first use; the clips, the conversions and the
    // recorder all rest on it.
    gst_init(nullptr, nullptr);
  }

  void mbTextRows_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("limit") << qint64{26'214'400} << "25,0 MB";
    QTest::newRow("secure limit") << qint64{3'400'000} << "3,2 MB";
    QTest::newRow("one and a half") << qint64{1'572'864} << "1,5 MB";
    // One MB is 1,048,576 bytes here. One byte less is 0.999999 MB and rounds up to 1,0, while the
    // 52,428 bytes of the next row stay just below 0.05 MB and round down to 0,0.
    QTest::newRow("just below one") << qint64{1'048'575} << "1,0 MB";
    QTest::newRow("small") << qint64{52'428} << "0,0 MB";
    QTest::newRow("clip") << qint64{30'000'000} << "28,6 MB";
    QTest::newRow("nothing") << qint64{0} << "0,0 MB";
  }
  void mbTextRows() {
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(tavrin_app::mbText(bytes), text);
    // The separator stays a comma whatever the locale says.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Covers the C library's formatting as well as Qt's. Where this locale is not installed, the
    // call returns null and changes nothing.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    QCOMPARE(tavrin_app::mbText(bytes), text);
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(before);
  }

  void theTooLargeTexts() {
    // The size goes through the same rounding as in the table above: 30,000,000 divided by
    // 1,048,576 is 28.61, shown as 28,6 MB.
    QCOMPARE(tavrin_app::zuGrossText("clip.mov", 30'000'000),
             QString::fromUtf8("„clip.mov“ ist 28,6 MB gross. Der Server nimmt höchstens 25,0 MB "
                               "— und kleiner liess es sich nicht bekommen."));
    QCOMPARE(tavrin_app::e2eZuGrossText("clip.mov", 30'000'000),
             QString::fromUtf8("„clip.mov“ ist 28,6 MB gross. In einem verschlüsselten Chat sind "
                               "höchstens 3,2 MB möglich — die Datei wird dort mitverschlüsselt "
                               "statt als Anhang abgelegt."));
  }

  // Type and name must both fit: a video/mp4 named clip.mov fails on its ending, and a clip.mp4
  // announced as video/quicktime fails on its type. Capitals in the ending make no difference.
  void theServersVideoNames_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("capital extension") << "video/mp4"
                                       << "clip.MP4" << true;
    QTest::newRow("quicktime name") << "video/mp4"
                                    << "clip.mov" << false;
    // A name without a point counts as its own ending, so mp4 passes here while clip does not pass
    // as webm below.
    QTest::newRow("whole name") << "video/mp4"
                                << "mp4" << true;
    QTest::newRow("webm without point") << "video/webm"
                                        << "clip" << false;
    QTest::newRow("quicktime type") << "video/quicktime"
                                    << "clip.mp4" << false;
  }
  void theServersVideoNames() {
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QCOMPARE(tavrin_app::binding::serverAcceptsVideoFile(type.toStdString(), name.toStdString()),
             accepted);
  }

  // The expected poster times are one second or half the length, whichever is smaller: 600 seconds
  // give 1.0, but 1.5 seconds give 0.75. The duration is rounded to whole seconds, so 1.5 becomes
  // 2. A quarter turn swaps width and height, a half turn does not.
  void thePosterTable_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<double>("time");
    QTest::addColumn<qint64>("duration");  // -1: absent
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("ten minutes") << 600.0 << 0 << 1.0 << qint64{600} << 1920 << 1080;
    QTest::newRow("two seconds") << 2.0 << 0 << 1.0 << qint64{2} << 1920 << 1080;
    QTest::newRow("one and a half") << 1.5 << 0 << 0.75 << qint64{2} << 1920 << 1080;
    // A length of 0.4 seconds rounds to a duration of 0, which is still present. The unknown
    // length in the next row has no duration at all, and -1 keeps the two apart.
    QTest::newRow("short") << 0.4 << 0 << 0.2 << qint64{0} << 1920 << 1080;
    QTest::newRow("unknown length") << 0.0 << 0 << 0.0 << qint64{-1} << 1920 << 1080;
    QTest::newRow("portrait") << 10.0 << 90 << 1.0 << qint64{10} << 1080 << 1920;
    QTest::newRow("upside down") << 10.0 << 180 << 1.0 << qint64{10} << 1920 << 1080;
  }
  void thePosterTable() {
    QFETCH(double, seconds);
    QFETCH(int, rotation);
    QFETCH(double, time);
    QFETCH(qint64, duration);
    QFETCH(int, width);
    QFETCH(int, height);
    QCOMPARE(tavrin_app::posterTime(seconds), time);
    // The second argument is left empty, so the result must come without a poster.
    const auto media = tavrin_app::uploadMediaFromFacts({seconds, QSize(1920, 1080), rotation}, {});
    QVERIFY(media);
    QVERIFY(!media->waveform);
    QVERIFY(!media->poster);
    QCOMPARE(media->duration.value_or(-1), duration);
    QCOMPARE(media->width.value_or(0), width);
    QCOMPARE(media->height.value_or(0), height);
  }

  void thePosterComesFromTheClip() {
    const QString clip = files_.filePath("poster.mov");
    QVERIFY(makeClip(clip, 1280, 720, 90));
    const auto facts = tavrin_app::readVideoFacts(clip);
    QVERIFY(facts);
    QCOMPARE(facts->stored, QSize(1280, 720));
    // The length read from a generated clip need not be exactly three seconds, hence the
    // tolerance.
    QVERIFY(std::abs(facts->seconds - 3.0) < 0.1);
    const auto media = tavrin_app::videoUploadMedia(clip);
    QVERIFY(media && media->poster);
    QVERIFY(media->poster->size() <= 262'144);
    // Naming the format makes decoding fail for anything but a JPEG. A failed decode gives a null
    // image, whose size then fails the next comparison.
    const QImage poster =
        QImage::fromData(media->poster->data(), static_cast<int>(media->poster->size()), "JPEG");
    // The poster is scaled down to half of 1280 by 720, while the width and height sent along stay
    // those of the clip.
    QCOMPARE(poster.size(), QSize(640, 360));
    QCOMPARE(media->duration.value_or(-1), 3);
    QCOMPARE(media->width.value_or(0), 1280);
    QCOMPARE(media->height.value_or(0), 720);
  }

  void anAudioOnlyFileHasNoMedia() {
    const QString path = files_.filePath("ton.m4a");
    QVERIFY(generate(QStringLiteral("audiotestsrc num-buffers=20 ! audioconvert ! avenc_aac ! "
                                    "mp4mux ! filesink location=%1")
                         .arg(path)));
    QVERIFY(!tavrin_app::videoUploadMedia(path));
    PrivateFolder folder(files_.filePath("private-audio"));
    // Without a video track the conversion gives nothing back, and it must not leave a partly
    // written file in the folder either.
    QVERIFY(!tavrin_app::convertToMp4(path, folder));
    QCOMPARE(filesIn(folder.instancePath()), QStringList());
  }

  void theLadderStopsAtTheFirstFit() {
    const QString clip = files_.filePath("gross.mov");
    // Snow is random noise that compresses badly, so the encoded size depends clearly on the
    // picture size and the steps come out far enough apart.
    QVERIFY(makeClip(clip, 1920, 1080, 6, "snow"));
    PrivateFolder folder(files_.filePath("private-ladder"));
    // The size of each step, to force the ladder to the step wanted.
    std::vector<qint64> sizes;
    for (const QSize& box : tavrin_app::shrinkLadder()) {
      const auto file = tavrin_app::encodeMp4(clip, box, folder);
      QVERIFY(file);
      sizes.push_back(*tavrin_app::fileSize(*file));
      // Each trial is removed at once, because the counts below expect the folder to hold nothing
      // but the result of shrinkVideoForUpload.
      QFile::remove(*file);
    }
    // The rest of the test needs sizes that fall strictly: otherwise an earlier step could already
    // meet the limit taken from the third one.
    QVERIFY(sizes[0] > sizes[1] && sizes[1] > sizes[2]);

    // With the size of the first step as the limit, the ladder stops there, so 1920 by 1080 comes
    // out as 1280 by 720.
    const auto first = tavrin_app::shrinkVideoForUpload(clip, sizes[0], folder);
    QVERIFY(first);
    QCOMPARE(tavrin_app::readVideoFacts(*first)->stored, QSize(1280, 720));
    QCOMPARE(filesIn(folder.instancePath()).size(), 1);
    QFile::remove(*first);

    // A file exactly at the limit fits.
    const auto third = tavrin_app::shrinkVideoForUpload(clip, sizes[2], folder);
    QVERIFY(third);
    QCOMPARE(tavrin_app::readVideoFacts(*third)->stored, QSize(640, 360));
    // The first two steps were too large for this limit. Finding a single file shows that their
    // results were deleted on the way down.
    QCOMPARE(filesIn(folder.instancePath()).size(), 1);
    QFile::remove(*third);

    // One byte below the smallest size no step fits: nothing is returned, the folder ends up empty
    // and the source clip stays.
    QVERIFY(!tavrin_app::shrinkVideoForUpload(clip, sizes[2] - 1, folder));
    QCOMPARE(filesIn(folder.instancePath()), QStringList());
    QVERIFY(QFile::exists(clip));
  }

  void aFileAtTheLimitGoesAndOneByteMoreIsNeverRead() {
    ChatWorld chat;
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, chat.world.direct_anna_ben);
    const QString path = files_.filePath("genau.bin");
    {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      // Exactly 25 times 1,048,576 bytes, the largest size still accepted. Resizing sets the
      // length without writing any content.
      QVERIFY(file.resize(26'214'400));
    }
    model->uploadFile(QUrl::fromLocalFile(path));
    // The upload counts as running as soon as the call returns, so waiting for it to end cannot
    // succeed before it has begun.
    QVERIFY(model->isUploading());
    QVERIFY(QTest::qWaitFor([&] { return !model->isUploading(); }, 60'000));
    QVERIFY2(!model->hasErrorMessage(), qPrintable(model->errorMessage()));
    QCOMPARE(initBody(chat).value("filename", ""), "genau.bin");
    QCOMPARE(initBody(chat).value("total_size", 0), 26'214'400);
    QCOMPARE(model->timeline()->count(), 1);

    const QString over = files_.filePath("zu gross.pdf");
    {
      QFile file(over);
      QVERIFY(file.open(QIODevice::WriteOnly));
      QVERIFY(file.resize(26'214'401));
    }
    // The accepted upload above left requests behind; clearing them lets the zero below show that
    // the refused file sent nothing.
    chat.server().requests().clear();
    model->uploadFile(QUrl::fromLocalFile(over));
    settle(*anna);
    QVERIFY(!model->isUploading());
    QCOMPARE(model->errorMessage(), tavrin_app::zuGrossText("zu gross.pdf", 26'214'401));
    QCOMPARE(chat.server().requests().size(), std::size_t{0});
  }

  void aPipeOrAMissingFileIsRefusedUnread() {
    ChatWorld chat;
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, chat.world.direct_anna_ben);
    const QString pipe = files_.filePath("rohr");
    // Opening a pipe for reading blocks until somebody writes to it, and nobody does here. An
    // attempt to read it would hang the task, and settle would never return.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    chat.server().requests().clear();
    for (const QString& path : {pipe, files_.filePath("fehlt.txt")}) {
      model->uploadFile(QUrl::fromLocalFile(path));
      settle(*anna);
      QVERIFY(!model->isUploading());
      QCOMPARE(model->errorMessage(), "Datei konnte nicht gelesen werden.");
    }
    QCOMPARE(chat.server().requests().size(), std::size_t{0});
  }

  void aQuickTimeClipIsConvertedAndSentWithItsPoster() {
    ChatWorld chat;
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, chat.world.direct_anna_ben);
    const QString clip = files_.filePath("clip.mov");
    QVERIFY(makeClip(clip, 640, 480, 45));
    QStringList hints;
    // Collects only hints that are present, so the signal that reports the clearing adds nothing.
    // The comparison below thus expects a single hint for the whole upload.
    connect(model.get(), &ChatModel::uploadHinweisChanged, [&] {
      if (model->hasUploadHinweis()) hints << model->uploadHinweis();
    });
    model->uploadFile(QUrl::fromLocalFile(clip));
    QVERIFY(QTest::qWaitFor([&] { return !model->isUploading(); }, 60'000));
    QVERIFY2(!model->hasErrorMessage(), qPrintable(model->errorMessage()));
    QCOMPARE(hints, QStringList{QString::fromUtf8("Video wird umgewandelt …")});
    QVERIFY(!model->hasUploadHinweis());
    const json sent = initBody(chat);
    QCOMPARE(sent.value("filename", ""), "clip.mp4");
    QCOMPARE(sent.value("mime_type", ""), "video/mp4");
    QVERIFY(sent.contains("poster"));
    // The 45 frames last about 1.5 seconds, which is rounded to the whole number 2, as in the
    // poster table.
    QCOMPARE(sent.value("duration", json()).dump(), "2");
    QCOMPARE(sent.value("width", json()).dump(), "640");
    QCOMPARE(sent.value("height", json()).dump(), "480");
    QVERIFY(!sent.contains("waveform") || sent["waveform"].is_null());
    // The picked file stays; the converted one is gone.
    QVERIFY(QFile::exists(clip));
    // Checked once the upload has ended: the converted file must live until its last byte is sent
    // and be deleted afterwards.
    QCOMPARE(filesIn(PrivateFolder::ofApplication()->instancePath()), QStringList());
  }

  void aClosedChatStillDeletesItsConversion() {
    ChatWorld chat;
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, chat.world.direct_anna_ben);
    const QString clip = files_.filePath("weg.mov");
    QVERIFY(makeClip(clip, 320, 240, 30));
    model->uploadFile(QUrl::fromLocalFile(clip));
    // The model goes before this test has handled any event, so the result of the conversion finds
    // no chat to return to. The session still runs the task: settle waits for it, the upload is
    // finalized once and the converted file is deleted.
    model.reset();
    settle(*anna);
    QCOMPARE(chat.requests("upload_finalize"), std::size_t{1});
    QCOMPARE(filesIn(PrivateFolder::ofApplication()->instancePath()), QStringList());
  }

  void theVoiceMessage() {
    ChatWorld chat;
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, chat.world.direct_anna_ben);
    const QString recording = files_.filePath("aufnahme.m4a");
    // The length is given explicitly because these are raw bytes, not text. As base64 they read
    // AYD/, which is what the request has to carry.
    const QByteArray waveform("\x01\x80\xff", 3);
    // Writes the file afresh for each part of the test, since discarding and sending both delete
    // it.
    const auto record = [&] {
      QFile file(recording);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("AAC-Daten");
    };

    // Without a locked recording nothing changes.
    model->voiceStopFromLock();
    QVERIFY(!model->pendingVoice());

    record();
    model->setVoiceLocked(true);
    model->voiceRecorded(QUrl::fromLocalFile(recording), waveform, 3.4);
    // The arrival of a recording releases the lock by itself; no separate call is needed.
    QVERIFY(!model->voiceLocked());
    QVERIFY(model->pendingVoice());
    model->discardPendingVoice();
    QVERIFY(!model->pendingVoice());
    QVERIFY(!QFile::exists(recording));

    record();
    model->voiceRecorded(QUrl::fromLocalFile(recording), waveform, 3.4);
    model->sendPendingVoice();
    QVERIFY(!model->pendingVoice());  // gone at once
    QVERIFY(model->isUploading());
    settle(*anna);
    QVERIFY(!model->isUploading());
    QVERIFY2(!model->hasErrorMessage(), qPrintable(model->errorMessage()));
    const json sent = initBody(chat);
    QCOMPARE(sent.value("mime_type", ""), "audio/mp4");
    QVERIFY(QRegularExpression("^voice_\\d+\\.m4a$")
                .match(QString::fromStdString(sent.value("filename", "")))
                .hasMatch());
    QCOMPARE(sent.value("waveform", ""), QByteArray(waveform).toBase64().toStdString());
    // A voice message carries its waveform and nothing else. Even the 3.4 seconds known to the
    // model are not sent as a duration; a field may be absent or null.
    for (const char* field : {"poster", "duration", "width", "height"})
      QVERIFY2(!sent.contains(field) || sent[field].is_null(), field);
    QVERIFY(!QFile::exists(recording));
    QCOMPARE(model->timeline()->count(), 1);

    // A failed upload shows the error's own description and drops the file.
    record();
    model->voiceRecorded(QUrl::fromLocalFile(recording), waveform, 1.0);
    chat.refuse("upload_init");
    model->sendPendingVoice();
    settle(*anna);
    // The core error's own description, not the friendly text; the server's
    // unknown "Serverfehler" is never passed on.
    QCOMPARE(model->errorMessage(),
             R"-(TavrinCore.FfiApiError.Server(detail: "Server-Fehler (500)"))-");
    QVERIFY(!model->isUploading());
    // The recording goes even when the upload fails, so unlike a scheduled draft there is nothing
    // left to send again.
    QVERIFY(!QFile::exists(recording));
    QCOMPARE(model->timeline()->count(), 1);

    // A recording that cannot be read.
    model->voiceRecorded(QUrl::fromLocalFile(files_.filePath("fehlt.m4a")), waveform, 1.0);
    model->sendPendingVoice();
    settle(*anna);
    QCOMPARE(model->errorMessage(), "Aufnahme konnte nicht gelesen werden.");
  }

  // A pending recording the user never sent is deleted when another one
  // replaces it and when the chat goes.
  void anUnsentRecordingLeavesNothing() {
    ChatWorld chat;
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, chat.world.direct_anna_ben);
    const QString first = files_.filePath("erste.m4a");
    const QString second = files_.filePath("zweite.m4a");
    for (const QString& path : {first, second}) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("AAC-Daten");
    }
    model->voiceRecorded(QUrl::fromLocalFile(first), QByteArray(3, '\x10'), 1.0);
    // The second recording takes the place of the first, whose file is deleted at that moment and
    // not only when the chat closes.
    model->voiceRecorded(QUrl::fromLocalFile(second), QByteArray(3, '\x10'), 2.0);
    QVERIFY(!QFile::exists(first));
    QVERIFY(QFile::exists(second));
    // The model owns the file of its pending recording, so destroying the model deletes it.
    model.reset();
    QVERIFY(!QFile::exists(second));
  }

  // A locked recording whose end of stream never comes back in time: no
  // pending message, the text, and no file left behind.
  void aRecordingThatDidNotEndWholeIsNeverPending() {
    ChatWorld chat;
    auto anna = chat.signIn(kAnnaToken);
    auto model = chat.open(*anna, chat.world.direct_anna_ben);
    const QString folder = PrivateFolder::ofApplication()->instancePath();
    // The folder belongs to the whole process, so the test compares with what was there before
    // instead of expecting it to be empty.
    const QStringList before = filesIn(folder);
    auto* recorder = model->voiceRecorder();
    // The sleep is given in microseconds, so every buffer is held for 4.5 seconds. The end of the
    // stream has to queue behind it and comes too late.
    recorder->setSource(QStringLiteral("audiotestsrc is-live=true ! identity sleep-time=4500000"));
    QVERIFY(!recorder->start());
    model->setVoiceLocked(true);
    model->voiceStopFromLock();
    // The recorder stops counting as recording at once, while the error message follows only after
    // the wait for the end of the stream.
    QVERIFY(!recorder->isRecording());
    QTRY_COMPARE_WITH_TIMEOUT(model->errorMessage(),
                              QStringLiteral("Aufnahme konnte nicht gestartet werden."), 15'000);
    QVERIFY(!model->pendingVoice());
    // The file may be removed a little after the message appears, so this comparison is retried as
    // well.
    QTRY_COMPARE(filesIn(folder), before);
  }

 private:
  // Removes its whole content when the test object is destroyed, including the cache folder placed
  // inside it.
  QTemporaryDir files_;
};

}  // namespace

TAVRIN_TEST_MAIN(ChatUploadsTest)

}  // namespace chat_uploads_test

#include "chat_uploads_test.moc"
