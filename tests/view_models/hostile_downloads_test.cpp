// Downloads from a server that misbehaves on purpose: an endless body, a
// trickle that never falls silent, six of them at once, and a slow download
// that outlives its chat pane until it completes, or until sign-out or
// quitting ends it. What a download holds stays near its cap, every download
// ends by its deadline, and nothing writes into a file that is gone.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <memory>
#include <vector>

#include "core/message_test_support.hpp"
#include "manual_clock.hpp"
#include "media/attachment_opener.hpp"
#include "media/authenticated_fetcher.hpp"
#include "media/private_folder.hpp"
#include "private_home.hpp"
#include "registered_test.hpp"
#include "signed_in_session.hpp"
#include "support/hostile_http_server.hpp"
#include "support/process_heap_probe.hpp"

namespace hostile_downloads_test {

using namespace std::chrono_literals;
using tavrin_app::AttachmentDownloads;
using tavrin_app::AttachmentOpener;
using tavrin_app::AuthenticatedFetcher;
using tavrin_app::FetchJob;
using tavrin_app::FetchRequest;
using tavrin_app::FetchResult;
using tavrin_test::HostileAnswer;
using tavrin_test::HostileHttpServer;
using tavrin_test::support::kAnnaToken;
using tavrin_test::support::ManualClock;
using tavrin_test::support::MessagingWorld;
using tavrin_test::support::SignedInSession;

namespace {

constexpr qint64 kMiB = 1 << 20;

constexpr const char* kSlowBody = "%PDF-langsam";

// "/endless": 64 KiB chunks as fast as the peer reads; "/trickle": one byte
// every 20 ms, for ever; "/langsam": kSlowBody a byte every 20 ms; anything
// else: a short body.
HostileAnswer answerFor(const std::string& path) {
  HostileAnswer answer;
  if (path == "/endless") {
    answer.chunk = [](std::size_t) { return std::optional(std::string(64 * 1024, 'x')); };
  } else if (path.starts_with("/trickle")) {
    answer.chunk = [](std::size_t) { return std::optional(std::string("x")); };
    answer.pause = 20ms;
  } else if (path.starts_with("/langsam")) {
    const std::string body = kSlowBody;
    answer.headers = "Content-Length: " + std::to_string(body.size()) + "\r\n";
    answer.chunk = [body](std::size_t index) {
      return index < body.size() ? std::optional(body.substr(index, 1)) : std::nullopt;
    };
    answer.pause = 20ms;
  } else {
    answer.headers = "Content-Length: 6\r\n";
    answer.chunk = [](std::size_t index) {
      return index == 0 ? std::optional<std::string>("fertig") : std::nullopt;
    };
  }
  return answer;
}

class HostileDownloadsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    tavrin_test::usePrivateHome(home_);
  }

  // The reply reads ahead a bounded amount: the body kept in memory stays
  // near its cap, and one written to a file holds hardly anything.
  void anEndlessBodyHoldsLittleMoreThanItsCap_data() {
    QTest::addColumn<bool>("toFile");
    QTest::addColumn<qint64>("cap");
    QTest::addColumn<qint64>("bound");
    // The body itself grows by doubling: up to three times its cap for a
    // moment; the probe also counts what other threads hold meanwhile. An
    // unbounded read-ahead held tens to hundreds of megabytes.
    QTest::newRow("kept in memory") << false << 2 * kMiB << 16 * kMiB;
    QTest::newRow("written to a file") << true << 64 * kMiB << 12 * kMiB;
  }
  void anEndlessBodyHoldsLittleMoreThanItsCap() {
    if (!tavrin_test::ProcessHeapProbe::available()) QSKIP("needs AddressSanitizer");
    QFETCH(bool, toFile);
    QFETCH(qint64, cap);
    QFETCH(qint64, bound);
    HostileHttpServer server(answerFor);
    AuthenticatedFetcher fetcher;
    QTemporaryDir dir;
    std::shared_ptr<QFile> file;
    if (toFile) {
      file = std::make_shared<QFile>(dir.filePath(QStringLiteral("ziel")));
      QVERIFY(file->open(QIODevice::WriteOnly));
    }
    // The network's one-time set-up is not what is measured.
    std::optional<FetchResult> result;
    FetchJob* warmUp =
        fetcher.get({.url = url(server, "/klein"), .access = anonymous(server), .maxBytes = kMiB});
    connect(warmUp, &FetchJob::finished, this, [&](const FetchResult& r) { result = r; });
    QTRY_VERIFY(result.has_value());
    result.reset();
    std::size_t peak = 0;
    {
      const tavrin_test::ProcessHeapProbe probe;
      FetchJob* job = fetcher.get({.url = url(server, "/endless"),
                                   .access = anonymous(server),
                                   .maxBytes = cap,
                                   .sink = file});
      connect(job, &FetchJob::finished, this, [&](const FetchResult& r) { result = r; });
      QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 60'000);
      peak = probe.peakBytes();
    }
    QVERIFY(!result->ok);
    QVERIFY2(qint64(peak) < bound, qPrintable(QString::number(peak)));
  }

  // Six trickles fill the connections a server gets; each ends at its
  // deadline, and the seventh download, queued behind them, then arrives.
  void tricklesEndAtTheirDeadlineAndFreeTheirConnections() {
    HostileHttpServer server(answerFor);
    AuthenticatedFetcher fetcher;
    auto clock = std::make_shared<ManualClock>(std::chrono::system_clock::now());
    fetcher.setClock(clock);
    std::vector<std::optional<FetchResult>> trickles(6);
    for (std::size_t i = 0; i < trickles.size(); ++i) {
      FetchJob* job = fetcher.get({.url = url(server, "/trickle/" + std::to_string(i)),
                                   .access = anonymous(server),
                                   .maxBytes = kMiB,
                                   .deadlineMs = 3'000});
      connect(job, &FetchJob::finished, this, [&, i](const FetchResult& r) { trickles[i] = r; });
    }
    QTRY_COMPARE(server.requests(), 6);
    std::optional<FetchResult> seventh;
    FetchJob* last = fetcher.get({.url = url(server, "/klein"),
                                  .access = anonymous(server),
                                  .maxBytes = kMiB,
                                  .deadlineMs = 60'000});
    connect(last, &FetchJob::finished, this, [&](const FetchResult& r) { seventh = r; });
    // The trickles keep sending: no silence time-out will ever end them.
    QTest::qWait(100);
    QVERIFY(!seventh);
    QCOMPARE(server.requests(), 6);

    clock->advance(3'000ms);
    for (const auto& trickle : trickles) {
      QVERIFY(trickle.has_value());
      QVERIFY(!trickle->ok);
    }
    QTRY_VERIFY(seventh.has_value());
    QVERIFY(seventh->ok);
    QCOMPARE(seventh->body, QByteArray("fertig"));
  }

  // However a download fails on a slow line (its deadline, its silence,
  // its cap, the server going away mid-body), it ends once and prints
  // nothing of the network layer's own on the terminal.
  void failingFetchesPrintNothingOfTheirOwn() {
    static QStringList gedruckt;
    gedruckt.clear();
    const auto vorher = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { gedruckt << text; });
    {
      auto server = std::make_unique<HostileHttpServer>(answerFor);
      AuthenticatedFetcher fetcher;
      auto clock = std::make_shared<ManualClock>(std::chrono::system_clock::now());
      fetcher.setClock(clock);
      std::vector<std::optional<FetchResult>> ergebnisse(4);
      const auto hole = [&](std::size_t i, FetchRequest request) {
        FetchJob* job = fetcher.get(request);
        connect(job, &FetchJob::finished, this,
                [&ergebnisse, i](const FetchResult& r) { ergebnisse[i] = r; });
      };
      hole(0, {.url = url(*server, "/trickle/frist"),
               .access = anonymous(*server),
               .maxBytes = kMiB,
               .deadlineMs = 2'000});
      hole(1, {.url = url(*server, "/trickle/deckel"),
               .access = anonymous(*server),
               .maxBytes = 3,
               .deadlineMs = 60'000});
      hole(2, {.url = url(*server, "/langsam/still"),
               .access = anonymous(*server),
               .maxBytes = kMiB,
               .timeoutMs = 5,
               .deadlineMs = 60'000});
      hole(3, {.url = url(*server, "/langsam/weg"),
               .access = anonymous(*server),
               .maxBytes = kMiB,
               .deadlineMs = 60'000});
      QTRY_VERIFY(ergebnisse[1].has_value());
      QTRY_VERIFY(server->body_bytes_sent() >= 10);
      clock->advance(2'000ms);
      QTRY_VERIFY(ergebnisse[0].has_value());
      server.reset();
      QTRY_VERIFY(ergebnisse[2].has_value() && ergebnisse[3].has_value());
      for (const auto& ergebnis : ergebnisse) QVERIFY(!ergebnis->ok);
      QTest::qWait(200);
    }
    qInstallMessageHandler(vorher);
    QVERIFY2(gedruckt.filter(QStringLiteral("QNetworkReply")).isEmpty(),
             qPrintable(gedruckt.join('\n')));
  }

  // A switch of chat closes the pane that asked for a file: the download
  // goes on, and the file opens on the desktop once it is complete, as the
  // user asked; the next pane hears about it.
  void aDownloadOutlivesThePaneThatAskedForIt() {
    MessagingWorld world;
    world.seed();
    SignedInSession session(world.server.base_url(), kAnnaToken);
    HostileHttpServer server(answerFor);
    QList<QUrl> opened;
    AttachmentDownloads::ofSession(&session)->setExternalOpener(
        [&opened](const QUrl& file, const std::function<void(bool)>& done) {
          opened << file;
          done(true);
        });
    auto pane = std::make_unique<AttachmentOpener>();
    pane->setSession(&session);
    pane->open({{"fileUrl", QString::fromStdString(server.base_url() + "/langsam/vertrag")},
                {"mimeType", "application/pdf"},
                {"originalName", "Vertrag.pdf"}});
    QTRY_VERIFY(server.body_bytes_sent() >= 2);
    pane.reset();
    AttachmentOpener next;
    next.setSession(&session);
    QCOMPARE(next.running(), 1);
    QSignalSpy failures(&next, &AttachmentOpener::failed);
    QTRY_COMPARE(opened.size(), 1);
    QCOMPARE(QFileInfo(opened[0].toLocalFile()).fileName(), QStringLiteral("Vertrag.pdf"));
    QFile file(opened[0].toLocalFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray(kSlowBody));
    QCOMPARE(next.running(), 0);
    QCOMPARE(failures.count(), 0);
  }

  // Signing out, or the session ending as the application quits, ends a
  // download still arriving (its pane long gone) and removes the
  // unfinished file; bytes still on their way find no file to go into.
  void signingOutOrQuittingEndsADownload_data() {
    QTest::addColumn<bool>("quit");
    QTest::newRow("sign-out") << false;
    QTest::newRow("quit") << true;
  }
  void signingOutOrQuittingEndsADownload() {
    QFETCH(bool, quit);
    MessagingWorld world;
    world.seed();
    auto session = std::make_unique<SignedInSession>(world.server.base_url(), kAnnaToken);
    HostileHttpServer server(answerFor);
    bool opened = false;
    AttachmentDownloads::ofSession(session.get())
        ->setExternalOpener([&opened](const QUrl&, const std::function<void(bool)>& done) {
          opened = true;
          done(true);
        });
    // A name of its own: completed downloads of other cases stay.
    const QString name = QStringLiteral("Entwurf-%1.pdf").arg(quit ? "quit" : "signout");
    {
      AttachmentOpener pane;
      pane.setSession(session.get());
      pane.open({{"fileUrl", QString::fromStdString(server.base_url() + "/trickle/anhang")},
                 {"mimeType", "application/pdf"},
                 {"originalName", name}});
      QCOMPARE(pane.running(), 1);
    }
    const QString instance = tavrin_app::PrivateFolder::ofApplication()->instancePath();
    QTRY_VERIFY(server.body_bytes_sent() >= 5);
    const QString partial = writtenFile(instance, name);
    QVERIFY(!partial.isEmpty());
    QVERIFY(QFile::exists(partial));

    AttachmentOpener pane;
    pane.setSession(session.get());
    QSignalSpy failures(&pane, &AttachmentOpener::failed);
    if (quit) {
      session.reset();
    } else {
      session->signOutHere();
      QCOMPARE(pane.running(), 0);
    }
    QTRY_COMPARE(server.open_connections(), 0);
    QVERIFY(!QFile::exists(partial));
    QTest::qWait(100);
    QCOMPARE(failures.count(), 0);
    QVERIFY(!opened);
  }

 private:
  static QUrl url(const HostileHttpServer& server, const std::string& path) {
    return QUrl(QString::fromStdString(server.base_url() + path));
  }
  static tavrin_app::SessionAccess anonymous(const HostileHttpServer& server) {
    return {QUrl(QString::fromStdString(server.base_url())), std::nullopt};
  }
  // The one file of that name below the instance folder.
  static QString writtenFile(const QString& instance, const QString& name) {
    for (const auto& folder : QDir(instance).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      const QString path = folder.absoluteFilePath() + QLatin1Char('/') + name;
      if (QFile::exists(path)) return path;
    }
    return {};
  }

  QTemporaryDir home_;
};

}  // namespace

TAVRIN_TEST_MAIN(HostileDownloadsTest)

}  // namespace hostile_downloads_test

#include "hostile_downloads_test.moc"
