// What a conversation row shows: previews of messages and attachments, the
// time text, initials, and the avatar fetched with the session's token from
// the session's own server only.
#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <ctime>

#include "conversations/conversation_preview.hpp"
#include "conversations/list_time.hpp"
#include "core/message_test_support.hpp"
#include "media/server_picture.hpp"
#include "registered_test.hpp"
#include "signed_in_session.hpp"

Q_DECLARE_METATYPE(tavrin_app::binding::FfiWsMessage)

namespace conversation_rows_test {

using tavrin_app::ServerPicture;
using tavrin_app::binding::FfiWsAttachment;
using tavrin_app::binding::FfiWsMessage;
using tavrin_test::support::MessagingWorld;
using tavrin_test::support::SignedInSession;
namespace vorschau = tavrin_app::vorschau;

namespace {

// Built the way the QML engine builds it: properties first, then complete.
struct Avatar : ServerPicture {
  // Stops short of completion so that a caller can still set session and path; load() in the
  // avatar test calls componentComplete() last.
  Avatar() {
    classBegin();
    setRound(true);
  }
  using ServerPicture::componentComplete;
};

// Encodes a real image in memory so that the avatar has something decodable to fetch. The fill
// matters because a new QImage has uninitialised pixels, and the format is named because a buffer
// has no file suffix to derive it from.
std::string pngBytes() {
  QImage picture(4, 4, QImage::Format_RGB32);
  picture.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return bytes.toStdString();
}

// Body and kind are fixed to "bild.png" and "file", so a preview built from the body would read "📷
// Bild". Rows that expect another text, such as "📎 Plan.pdf", therefore show that the attachment
// takes precedence. An omitted waveform is nullopt, which differs from a vector that is present
// but empty.
FfiWsMessage withAttachment(std::string mime, std::string original, std::string file,
                            std::optional<std::vector<std::uint8_t>> waveform = std::nullopt) {
  FfiWsAttachment attachment{};
  attachment.filename = std::move(file);
  attachment.originalName = std::move(original);
  attachment.mimeType = std::move(mime);
  attachment.waveform = std::move(waveform);
  return {1, 2, 3, "Ben", "bild.png", "file", "2024-05-01 10:00:00", attachment};
}

class ConversationRowsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(config_.isValid());
    // Points the configuration directory at a temporary one, so that settings looked up through
    // this variable don't come from the user's own.
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    // Day boundaries below are Berlin's.
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library reread TZ; changing the variable alone need not affect conversions in a
    // running process.
    tzset();
  }

  void fileNamesBecomeLabels_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("preview");  // empty: none
    QTest::newRow("photo, upper case") << "photo.JPG"
                                       << "📷 Bild";
    QTest::newRow("webp") << "a.webp"
                          << "📷 Bild";
    QTest::newRow("audio") << "memo_1.m4a"
                           << "🎤 Sprachnachricht";
    // With only a name to go on, a video keeps its file name; the live table below expects "🎬
    // Video" once a MIME type is present.
    QTest::newRow("video file is a file") << "clip.mp4"
                                          << "📎 clip.mp4";
    // The last dot decides the extension: "pdf" here, not "v2.pdf".
    QTest::newRow("two dots") << "plan.v2.pdf"
                              << "📎 plan.v2.pdf";
    QTest::newRow("hidden-file style") << ".pdf"
                                       << "";
    QTest::newRow("ends in a dot") << "bericht."
                                   << "";
    QTest::newRow("space") << "mein bild.png"
                           << "";
    QTest::newRow("umlaut") << "grün.png"
                            << "";
    QTest::newRow("unknown extension") << "backup.tar.gz"
                                       << "";
    QTest::newRow("no dot") << "README"
                            << "";
    QTest::newRow("empty") << ""
                           << "";
    // The limit counts the extension too: 116 letters plus the 4 of ".png" make 120, the longest
    // name accepted. One more letter in the next row gives no label.
    QTest::newRow("120 characters") << QString(116, 'a') + ".png"
                                    << "📷 Bild";
    QTest::newRow("121 characters") << QString(117, 'a') + ".png"
                                    << "";
  }
  void fileNamesBecomeLabels() {
    QFETCH(QString, text);
    QFETCH(QString, preview);
    const auto label = vorschau::ausDateiname(text.toStdString());
    // A missing label and an empty one both compare as "", so the table can't tell them apart.
    QCOMPARE(QString::fromStdString(label.value_or("")), preview);
  }

  void liveMessagesGetTheirPreview_data() {
    QTest::addColumn<FfiWsMessage>("message");
    QTest::addColumn<QString>("preview");
    const std::vector<std::uint8_t> wave(64, 7);
    QTest::newRow("image mime, any name") << withAttachment("image/png", "x.pdf", "x") << "📷 Bild";
    QTest::newRow("voice") << withAttachment("audio/mp4", "a.m4a", "a", wave)
                           << "🎤 Sprachnachricht";
    // The waveform is present but holds no samples, which counts as none: the same MIME type as
    // the row above now yields a file label.
    QTest::newRow("audio without waveform is a file")
        << withAttachment("audio/mp4", "a.m4a", "a", std::vector<std::uint8_t>{}) << "📎 a.m4a";
    QTest::newRow("video") << withAttachment("video/mp4", "c.mp4", "c") << "🎬 Video";
    QTest::newRow("file") << withAttachment("application/pdf", "Plan.pdf", "f1") << "📎 Plan.pdf";
    // The stored file name stands in when the original name is empty.
    QTest::newRow("file without original name")
        << withAttachment("application/pdf", "", "f1.pdf") << "📎 f1.pdf";
    QTest::newRow("file without any name") << withAttachment("application/pdf", "", "") << "📎 ";
    FfiWsMessage text{1, 2, 3, "Ben", "urlaub.png", "text", "t", std::nullopt};
    QTest::newRow("text that looks like a file name") << text << "urlaub.png";
    FfiWsMessage file = text;
    file.kind = "file";
    QTest::newRow("file kind without attachment") << file << "📷 Bild";
    // The previous row holds its own copy of the message, so changing the body here leaves that
    // row intact.
    file.body = "Hallo du";
    QTest::newRow("other kind, plain body") << file << "Hallo du";
  }
  void liveMessagesGetTheirPreview() {
    QFETCH(FfiWsMessage, message);
    QFETCH(QString, preview);
    QCOMPARE(QString::fromStdString(vorschau::fuerEreignis(message)), preview);
  }

  void rowTimes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // Now: Friday, 10 May 2024, 15:00 in Berlin (13:00 UTC).
    QTest::newRow("today") << "2024-05-10 06:05:00"
                           << "08:05";
    QTest::newRow("just after midnight") << "2024-05-09T22:01:00Z"
                                         << "00:01";
    // This is 23:59 on 9 May in Berlin. Only about 15 hours have passed, yet the calendar day
    // decides, not the elapsed time.
    QTest::newRow("yesterday late") << "2024-05-09T21:59:00Z"
                                    << "Gestern";
    QTest::newRow("three days ago") << "2024-05-07 10:00:00"
                                    << "Dienstag";
    // 4 May, 14:00 in Berlin, is six days and one hour before now and still gets a weekday name.
    QTest::newRow("six whole days") << "2024-05-04 12:00:00"
                                    << "Samstag";
    QTest::newRow("ten days ago") << "2024-04-30 10:00:00"
                                  << "30.04.24";
    QTest::newRow("unreadable") << "bald"
                                << "";
  }
  void rowTimes() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    // The clock is passed in, which keeps the expected texts independent of the day the test runs.
    const QDateTime now(QDate(2024, 5, 10), QTime(13, 0), QTimeZone::utc());
    QCOMPARE(tavrin_app::listenZeit(text, now), shown);
  }

  void initials_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initials");
    QTest::newRow("three words") << "anna maria berger"
                                 << "AM";
    QTest::newRow("extra spaces") << "  ben   keller "
                                  << "BK";
    QTest::newRow("one word") << "clara"
                              << "C";
    // Splitting at the tab would give "AB"; the words here are "a\tb" and "c".
    QTest::newRow("tab does not split") << "a\tb c"
                                        << "AC";
    QTest::newRow("empty") << ""
                           << "?";
    QTest::newRow("only spaces") << "   "
                                 << "?";
    // Several code points joined into one visible character count as a single initial, so taking
    // the first QChar would cut the emoji apart.
    QTest::newRow("emoji cluster") << "👩‍👩‍👧 Familie"
                                   << "👩‍👩‍👧F";
  }
  void initials() {
    QFETCH(QString, name);
    QFETCH(QString, initials);
    QCOMPARE(tavrin_app::initialenVon(name), initials);
  }

  // The token goes with the picture request to the session's own server; a
  // picture elsewhere is fetched without it, a redirect elsewhere not at all.
  void avatarsCarryTheTokenToTheOwnServerOnly() {
    MessagingWorld world;
    world.seed();
    MessagingWorld elsewhere;
    elsewhere.seed();
    SignedInSession session(world.server.base_url(), tavrin_test::support::kAnnaToken);
    const auto picture = [](tavrin_test::StandInServer& server) {
      server.script_path(
          "/uploads/anna.png",
          {.status = 200, .body = pngBytes(), .headers = {{"Content-Type", "image/png"}}});
    };
    picture(world.server);
    // The second server offers the same picture at the same path, so a request that strays there
    // would succeed and be recorded.
    picture(elsewhere.server);
    world.server.script_path("/uploads/weg.png", {.status = 404, .body = "nope"});
    world.server.script_path("/uploads/umweg.png", {.redirect = tavrin_test::RedirectChain{
                                                        .final_origin = elsewhere.server.base_url(),
                                                        .final_target = "/uploads/anna.png"}});

    // The avatar gets a plain pointer to the session, which is declared earlier and so outlives
    // every avatar made here.
    const auto load = [&](const QString& path) {
      auto avatar = std::make_unique<Avatar>();
      avatar->setSession(&session);
      avatar->setPath(path);
      avatar->componentComplete();
      return avatar;
    };

    const auto shown = load(QStringLiteral("uploads/anna.png"));
    QTRY_VERIFY(shown->hasPicture());
    const auto requests = world.server.requests().for_path("/uploads/anna.png");
    QCOMPARE(requests.size(), std::size_t{1});
    QCOMPARE(requests[0].header("Authorization").value_or(""), std::string("Bearer tok-anna"));

    // One path starts with a slash and one doesn't; both forms resolve against the session's
    // server.
    for (const auto& path :
         {QStringLiteral("/uploads/weg.png"), QStringLiteral("uploads/umweg.png")}) {
      const auto avatar = load(path);
      QTRY_COMPARE(avatar->status(), ServerPicture::Status::Failed);
    }
    // Must come before the foreign picture is loaded, since that load adds a request for this very
    // path.
    QVERIFY(elsewhere.server.requests().for_path("/uploads/anna.png").empty());

    const auto foreign =
        load(QString::fromStdString(elsewhere.server.base_url() + "/uploads/anna.png"));
    QTRY_VERIFY(foreign->hasPicture());
    const auto foreignRequests = elsewhere.server.requests().for_path("/uploads/anna.png");
    QCOMPARE(foreignRequests.size(), std::size_t{1});
    QVERIFY(!foreignRequests[0].header("Authorization"));

    // No path: no request, the initials stay.
    const auto before = world.server.requests().all().size();
    const auto none = load(QString());
    // An absent request can't be waited for, so the event loop runs briefly to give an unwanted
    // one time to show up in the count.
    QTest::qWait(20);
    QVERIFY(!none->hasPicture());
    QCOMPARE(world.server.requests().all().size(), before);
  }

 private:
  // Lives as long as the test object, so the directory named in XDG_CONFIG_HOME exists for every
  // slot and is removed afterwards.
  QTemporaryDir config_;
};

}  // namespace

TAVRIN_TEST_MAIN(ConversationRowsTest)

}  // namespace conversation_rows_test

#include "conversation_rows_test.moc"
