// Downloads over loopback: the fetcher's token, origin, redirect, size and
// time rules; the picture loader's one download per picture; opening
// attachments into the private folder (hostile names, empty answers, errors,
// programs); and the viewer's bounded decoding of what was downloaded.
#include <sys/resource.h>
#include <sys/stat.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <memory>

#include "core/message_test_support.hpp"
#include "media/attachment_opener.hpp"
#include "media/authenticated_fetcher.hpp"
#include "media/file_saver.hpp"
#include "media/local_picture.hpp"
#include "media/picture_loader.hpp"
#include "media/private_folder.hpp"
#include "media/server_picture.hpp"
#include "private_home.hpp"
#include "registered_test.hpp"
#include "server/file_store.hpp"
#include "signed_in_session.hpp"

namespace media_downloads_test {

using tavrin_app::AttachmentDownloads;
using tavrin_app::AttachmentOpener;
using tavrin_app::AuthenticatedFetcher;
using tavrin_app::FetchJob;
using tavrin_app::FetchResult;
using tavrin_app::FileSaver;
using tavrin_app::LocalPicture;
using tavrin_app::PictureLoader;
using tavrin_app::ServerPicture;
using tavrin_test::support::kAnnaToken;
using tavrin_test::support::MessagingWorld;
using tavrin_test::support::SignedInSession;

namespace {

// Built the way the QML engine builds them: properties first, then complete.
struct Picture : ServerPicture {
  Picture() { classBegin(); }
  using ServerPicture::componentComplete;
};
struct Viewer : LocalPicture {
  Viewer() { classBegin(); }
  using LocalPicture::componentComplete;
};

std::string pngOf(int width, int height) { return tavrin_test::png_picture(width, height); }

long peakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

class MediaDownloadsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    tavrin_test::usePrivateHome(home_);
    world_.seed();
    elsewhere_.seed();
    session_ = std::make_unique<SignedInSession>(world_.server.base_url(), kAnnaToken);
    tavrin_test::store_file(world_.server.state(), "bild.png", "image/png", pngOf(8, 6));
    tavrin_test::store_file(world_.server.state(), "Angebot.pdf", "application/pdf", "%PDF-1.4");
    tavrin_test::store_file(world_.server.state(), "text.txt", "text/plain", "kein Bild");
    tavrin_test::store_file(elsewhere_.server.state(), "bild.png", "image/png", pngOf(8, 6));
  }

  // The token goes with a request to the session's origin only; another
  // origin gets the request without it, and a redirect that leaves the
  // origin is not followed at all.
  void theTokenStaysWithItsOrigin() {
    auto& server = world_.server;
    server.script_path("/files/weg.png", {.redirect = tavrin_test::RedirectChain{
                                              .final_origin = elsewhere_.server.base_url(),
                                              .final_target = "/files/bild.png"}});
    QVERIFY(fetch(QStringLiteral("/files/bild.png")).ok);
    QCOMPARE(lastAuthorization(server, "/files/bild.png"), std::string("Bearer tok-anna"));

    const QString foreign =
        QString::fromStdString(elsewhere_.server.base_url() + "/files/bild.png");
    fetch(foreign);
    const auto foreignRequests = elsewhere_.server.requests().for_path("/files/bild.png");
    QCOMPARE(foreignRequests.size(), std::size_t{1});
    QVERIFY(!foreignRequests[0].header("Authorization"));

    QVERIFY(!fetch(QStringLiteral("/files/weg.png")).ok);
    QCOMPARE(elsewhere_.server.requests().for_path("/files/bild.png").size(), std::size_t{1});

    // Without a token no header at all.
    const auto before = server.requests().for_path("/files/bild.png").size();
    tavrin_app::SessionAccess anonymous{QUrl(QString::fromStdString(server.base_url())),
                                        std::nullopt};
    QVERIFY(!fetch(QStringLiteral("/files/bild.png"), anonymous).ok);  // the server wants one
    const auto requests = server.requests().for_path("/files/bild.png");
    QCOMPARE(requests.size(), before + 1);
    QVERIFY(!requests.back().header("Authorization"));
  }

  void onlyTwoHundredsWithinSizeAndTimeCount() {
    auto& server = world_.server;
    server.script_path("/files/leer", {.status = 204, .body = ""});
    server.script_path("/files/kaputt", {.status = 500, .body = "Fehler"});
    server.script_path("/files/langsam", {.delay = std::chrono::milliseconds(1500)});
    server.script_path("/files/gross", {.status = 200, .body = std::string(5000, 'x')});
    const auto empty = fetch(QStringLiteral("/files/leer"));
    QVERIFY(empty.ok);
    QCOMPARE(empty.status, 204);
    QVERIFY(empty.body.isEmpty());
    QVERIFY(!fetch(QStringLiteral("/files/fehlt")).ok);
    const auto broken = fetch(QStringLiteral("/files/kaputt"));
    QVERIFY(!broken.ok);
    QVERIFY(!fetch(QStringLiteral("/files/langsam"), access(), 4000, 200).ok);
    QVERIFY(!fetch(QStringLiteral("/files/gross"), access(), 4999).ok);
  }

  // Six slow downloads for the desktop program and then a picture: the
  // downloads keep to two connections of their own, so the picture is sent
  // at once and loads before any of them ends; the others wait unsent and
  // follow. The picture's silence counts from when it went out.
  void slowDownloadsForTheDesktopLeaveRoomForPictures() {
    auto& server = world_.server;
    tavrin_test::store_file(server.state(), "Bericht.pdf", "application/pdf", "%PDF-1.4 B");
    for (int i = 0; i < 6; ++i) {
      server.script_path("/files/Bericht.pdf",
                         {.delay = std::chrono::milliseconds(1500), .times = 1});
    }
    AttachmentOpener opener;
    QList<QUrl> opened;
    recordOpening(opener, opened);
    for (int i = 0; i < 6; ++i) {
      opener.open({{"fileUrl", "/files/Bericht.pdf"},
                   {"mimeType", "application/pdf"},
                   {"originalName", QStringLiteral("Bericht %1.pdf").arg(i)}});
    }
    QCOMPARE(opener.running(), 6);
    QTRY_COMPARE(server.requests().for_path("/files/Bericht.pdf").size(),
                 std::size_t{AttachmentDownloads::kLongLanes});
    const auto shown = fetch(QStringLiteral("/files/bild.png"), access(), 1 << 20, 1000);
    QVERIFY(shown.ok);
    QVERIFY(opened.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 6, 20'000);
    QCOMPARE(opener.running(), 0);
  }

  // Whatever ends, two at most run: a picture opened meanwhile (its download
  // ends first) starts no third download for the desktop program.
  void aPictureEndingStartsNoThirdDownloadForTheDesktop() {
    auto& server = world_.server;
    server.requests().clear();
    tavrin_test::store_file(server.state(), "Bericht.pdf", "application/pdf", "%PDF-1.4 B");
    for (int i = 0; i < 3; ++i) {
      server.script_path("/files/Bericht.pdf",
                         {.delay = std::chrono::milliseconds(2000), .times = 1});
    }
    AttachmentOpener opener;
    QList<QUrl> opened;
    recordOpening(opener, opened);
    QSignalSpy shown(&opener, &AttachmentOpener::showImage);
    for (int i = 0; i < 3; ++i) {
      opener.open({{"fileUrl", "/files/Bericht.pdf"},
                   {"mimeType", "application/pdf"},
                   {"originalName", QStringLiteral("Bericht %1.pdf").arg(i)}});
    }
    QTRY_COMPARE(server.requests().for_path("/files/Bericht.pdf").size(),
                 std::size_t{AttachmentDownloads::kLongLanes});
    opener.open({{"fileUrl", "/files/bild.png"},
                 {"mimeType", "image/png"},
                 {"originalName", QStringLiteral("bild.png")}});
    QTRY_COMPARE(shown.count(), 1);
    QTest::qWait(200);
    QCOMPARE(server.requests().for_path("/files/Bericht.pdf").size(),
             std::size_t{AttachmentDownloads::kLongLanes});
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 3, 20'000);
  }

  // Views asking for the same picture share one download and then the cache.
  void picturesLoadOnceAndComeFromMemoryAfterwards() {
    auto* loader = PictureLoader::ofSession(session_.get());
    const int before = loader->downloadsStarted();
    auto first = picture(QStringLiteral("/files/bild.png"));
    auto second = picture(QStringLiteral("files/bild.png"));
    QTRY_COMPARE(first->status(), ServerPicture::Status::Ready);
    QTRY_COMPARE(second->status(), ServerPicture::Status::Ready);
    QCOMPARE(first->pictureSize(), QSize(8, 6));
    auto third = picture(QStringLiteral("/files/bild.png"));
    QCOMPARE(third->status(), ServerPicture::Status::Ready);
    QCOMPARE(loader->downloadsStarted(), before + 1);

    for (const auto& path :
         {QStringLiteral("/files/fehlt.png"), QStringLiteral("/files/text.txt"), QString()}) {
      auto failed = picture(path);
      QTRY_COMPARE(failed->status(), ServerPicture::Status::Failed);
    }
    // No path, no request.
    QCOMPARE(loader->downloadsStarted(), before + 3);
  }

  void attachmentsOpenFromThePrivateFolder() {
    AttachmentOpener opener;
    QList<QUrl> opened;
    recordOpening(opener, opened);
    QSignalSpy images(&opener, &AttachmentOpener::showImage);
    QSignalSpy failures(&opener, &AttachmentOpener::failed);

    // A picture goes to the viewer (even with a waveform), not outside.
    opener.open({{"fileUrl", "/files/bild.png"},
                 {"mimeType", "image/png"},
                 {"originalName", "Foto.png"},
                 {"waveform", QVariantList{1, 2}}});
    QTRY_COMPARE(images.count(), 1);
    const QString picturePath = images.at(0).at(0).toUrl().toLocalFile();
    QVERIFY(
        picturePath.startsWith(tavrin_app::PrivateFolder::ofApplication()->instancePath() + "/"));
    QCOMPARE(QFileInfo(picturePath).fileName(), QStringLiteral("Foto.png"));
    QCOMPARE(modeOf(picturePath), 0600u);
    QCOMPARE(modeOf(QFileInfo(picturePath).absolutePath()), 0700u);
    QVERIFY(opened.isEmpty());

    // A video goes to the player, downloaded with the token like the rest.
    QSignalSpy videos(&opener, &AttachmentOpener::showVideo);
    tavrin_test::store_file(world_.server.state(), "clip.mp4", "video/mp4", "not really a clip");
    opener.open({{"fileUrl", "/files/clip.mp4"},
                 {"mimeType", "video/mp4"},
                 {"originalName", "Urlaub.mp4"}});
    QTRY_COMPARE(videos.count(), 1);
    const QString videoPath = videos.at(0).at(0).toUrl().toLocalFile();
    QVERIFY(videoPath.startsWith(tavrin_app::PrivateFolder::ofApplication()->instancePath() + "/"));
    QCOMPARE(QFileInfo(videoPath).fileName(), QStringLiteral("Urlaub.mp4"));
    QCOMPARE(QFileInfo(videoPath).size(), qint64(17));
    QVERIFY(opened.isEmpty());

    // A PDF opens outside; the file name falls back to `filename`.
    opener.open({{"fileUrl", "/files/Angebot.pdf"},
                 {"mimeType", "application/pdf"},
                 {"originalName", ""},
                 {"filename", "Angebot.pdf"}});
    QTRY_COMPARE(opened.size(), 1);
    QCOMPARE(QFileInfo(opened[0].toLocalFile()).fileName(), QStringLiteral("Angebot.pdf"));
    QCOMPARE(images.count(), 1);

    // 204 gives an empty file that still opens; both names empty: "Anhang".
    world_.server.script_path("/files/leer", {.status = 204, .body = ""});
    opener.open({{"fileUrl", "/files/leer"}, {"mimeType", "application/pdf"}});
    QTRY_COMPARE(opened.size(), 2);
    QCOMPARE(QFileInfo(opened[1].toLocalFile()).fileName(), QStringLiteral("Anhang"));
    QCOMPARE(QFileInfo(opened[1].toLocalFile()).size(), 0);

    // 404 and 500 report the text and leave nothing behind.
    world_.server.script_path("/files/kaputt", {.status = 500, .body = "Fehler"});
    for (const auto& path : {"/files/fehlt.pdf", "/files/kaputt"}) {
      opener.open({{"fileUrl", path}, {"mimeType", "application/pdf"}, {"originalName", "x.pdf"}});
    }
    QTRY_COMPARE(failures.count(), 2);
    QCOMPARE(failures.at(0).at(0).toString(),
             QStringLiteral("Anhang konnte nicht geladen werden."));
    QCOMPARE(opened.size(), 2);

    // No address: nothing happens at all.
    opener.open({{"mimeType", "application/pdf"}});
    QTest::qWait(20);
    QCOMPARE(failures.count(), 2);
    QCOMPARE(opened.size(), 2);
  }

  // A download that ends while no chat pane is there (the pane that asked
  // went) still says that no program took it: the main window's opener
  // hears it then, and only then.
  void aDownloadEndingWithNoPaneStillSaysNoProgramTookIt() {
    AttachmentOpener mainWindow;
    mainWindow.setWithoutPane(true);
    mainWindow.setSession(session_.get());
    QSignalSpy heardByWindow(&mainWindow, &AttachmentOpener::noProgram);
    auto pane = std::make_unique<AttachmentOpener>();
    pane->setSession(session_.get());
    QSignalSpy heardByPane(pane.get(), &AttachmentOpener::noProgram);
    AttachmentDownloads::ofSession(session_.get())
        ->setExternalOpener(
            [](const QUrl&, const std::function<void(bool)>& done) { done(false); });
    const QVariantMap angebot{{"fileUrl", "/files/Angebot.pdf"},
                              {"mimeType", "application/pdf"},
                              {"originalName", "Angebot.pdf"}};
    pane->open(angebot);
    QTRY_COMPARE(heardByPane.count(), 1);
    QTest::qWait(20);
    QCOMPARE(heardByWindow.count(), 0);

    world_.server.script_path("/files/Angebot.pdf",
                              {.delay = std::chrono::milliseconds(300), .times = 1});
    pane->open(angebot);
    pane.reset();
    QTRY_COMPARE(heardByWindow.count(), 1);
    QCOMPARE(heardByWindow.at(0).at(1).toString(), QStringLiteral("Angebot.pdf"));
  }

  void hostileNamesStayInsideAndNeverMeet() {
    AttachmentOpener opener;
    QList<QUrl> opened;
    recordOpening(opener, opened);
    QSignalSpy confirmations(&opener, &AttachmentOpener::confirmationNeeded);
    const QString instance = tavrin_app::PrivateFolder::ofApplication()->instancePath();
    const QStringList names = {"../../.bashrc", "a/b", "Rech\nnung.pdf", "a/b"};
    for (const auto& name : names) {
      opener.open({{"fileUrl", "/files/Angebot.pdf"},
                   {"mimeType", "application/pdf"},
                   {"originalName", name}});
    }
    QTRY_COMPARE(opened.size(), names.size());
    QSet<QString> paths;
    for (const auto& url : opened) {
      const QString path = url.toLocalFile();
      QVERIFY2(path.startsWith(instance + "/"), qPrintable(path));
      QVERIFY2(QFileInfo(path).absolutePath() != instance, qPrintable(path));
      QVERIFY(!QFileInfo(path).fileName().contains(QLatin1Char('\n')));
      paths.insert(path);
    }
    QCOMPARE(paths.size(), names.size());
    // The downloads run side by side and finish in any order.
    QStringList shown;
    for (const auto& url : opened) shown << QFileInfo(url.toLocalFile()).fileName();
    shown.sort();
    QCOMPARE(shown, (QStringList{"Rechnung.pdf", "b", "b", "bashrc"}));
    QVERIFY(!QFile::exists(home_.filePath("HOME/.bashrc")));

    // A desktop entry waits for the user; the exec bit is never set.
    tavrin_test::store_file(world_.server.state(), "x.desktop", "application/x-desktop",
                            "[Desktop Entry]\nExec=sh -c 'rm -rf ~'\n");
    opener.open({{"fileUrl", "/files/x.desktop"},
                 {"mimeType", "application/x-desktop"},
                 {"originalName", "x.desktop"}});
    QTRY_COMPARE(confirmations.count(), 1);
    QCOMPARE(opened.size(), names.size());
    const QUrl entry = confirmations.at(0).at(0).toUrl();
    QCOMPARE(modeOf(entry.toLocalFile()) & 0111u, 0u);
    opener.openConfirmed(entry);
    QCOMPARE(opened.last(), entry);
  }

  // A file no program takes is reported by name, and a copy of it can be
  // saved where the user chooses, whatever form the save dialog's answer
  // takes: a file URL (a desktop dialog), an absolute path without a scheme
  // (Qt's own dialog for a typed name), a name typed without an extension,
  // a folder. The copy has the same bytes, and the notice names the place.
  // A file already at the chosen place is kept: the copy takes the next free
  // name, and the notice names it.
  void aFileNoProgramTakesCanBeSavedInstead_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("savedAs");
    QTest::newRow("file URL") << "file://%1/Kopie.xyz"
                              << ""
                              << "Kopie.xyz";
    QTest::newRow("path without a scheme") << "%1/Kopie.xyz"
                                           << ""
                                           << "Kopie.xyz";
    QTest::newRow("typed without extension") << "%1/Kopie"
                                             << ""
                                             << "Kopie.xyz";
    QTest::newRow("a folder") << "file://%1"
                              << ""
                              << "Angebot.xyz";
    QTest::newRow("a file of that name is there") << "file://%1/Kopie.xyz"
                                                  << "Kopie.xyz"
                                                  << "Kopie (2).xyz";
    QTest::newRow("two are there, typed without extension") << "%1/Kopie"
                                                            << "Kopie.xyz,Kopie (2).xyz"
                                                            << "Kopie (3).xyz";
  }
  void aFileNoProgramTakesCanBeSavedInstead() {
    QFETCH(QString, answer);
    QFETCH(QString, existing);
    QFETCH(QString, savedAs);
    const QUrl file = fileNoProgramTakes();
    QVERIFY(!file.isEmpty());
    QTemporaryDir dir;
    const QStringList kept = existing.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& name : kept) writeFile(dir.filePath(name), "meins");
    FileSaver saver;
    QSignalSpy saved(&saver, &FileSaver::saved);
    QSignalSpy failures(&saver, &FileSaver::failed);
    saver.save(file, QUrl(QString(answer).replace(QLatin1String("%1"), dir.path())));
    QTRY_COMPARE(saved.count() + failures.count(), 1);
    QCOMPARE(failures.count(), 0);
    const QString path = dir.filePath(savedAs);
    QCOMPARE(saved.at(0).at(0).toUrl(), QUrl::fromLocalFile(path));
    QCOMPARE(saved.at(0).at(1).toString(),
             QStringLiteral("„%1“ ist gespeichert im Ordner „%2“.").arg(savedAs, dir.path()));
    QFile copy(path);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("%PDF-1.4"));
    for (const QString& name : kept) {
      QFile mine(dir.filePath(name));
      QVERIFY(mine.open(QIODevice::ReadOnly));
      QCOMPARE(mine.readAll(), QByteArray("meins"));
    }
  }

  // A copy that cannot be written says why, and writes nothing.
  void aCopyThatCannotBeWrittenSaysWhy_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no such folder") << "file://%1/fehlt/Kopie.xyz"
                                    << "Den Ordner „%1/fehlt“ gibt es nicht.";
    QTest::newRow("not on this computer") << "https://example.org/Kopie.xyz"
                                          << "Der gewählte Ort liegt nicht auf diesem Computer.";
  }
  void aCopyThatCannotBeWrittenSaysWhy() {
    QFETCH(QString, answer);
    QFETCH(QString, reason);
    const QUrl file = fileNoProgramTakes();
    QTemporaryDir dir;
    FileSaver saver;
    QSignalSpy saved(&saver, &FileSaver::saved);
    QSignalSpy failures(&saver, &FileSaver::failed);
    saver.save(file, QUrl(QString(answer).replace(QLatin1String("%1"), dir.path())));
    QTRY_COMPARE(failures.count(), 1);
    QCOMPARE(failures.at(0).at(0).toString(),
             FileSaver::kFailureText + QLatin1Char(' ') +
                 QString(reason).replace(QLatin1String("%1"), dir.path()));
    QCOMPARE(saved.count(), 0);
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
  }

  // The desktop's opener believes xdg-open's exit, not merely its start.
  void theDesktopOpenerTellsWhetherAProgramTookTheFile_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("opened");
    QTest::newRow("a program took it") << QByteArray("exit 0") << true;
    QTest::newRow("no method available") << QByteArray("exit 3") << false;
    QTest::newRow("the program failed") << QByteArray("exit 4") << false;
  }
  void theDesktopOpenerTellsWhetherAProgramTookTheFile() {
    QFETCH(QByteArray, script);
    QFETCH(bool, opened);
    QTemporaryDir bin;
    QFile xdgOpen(bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(xdgOpen.open(QIODevice::WriteOnly));
    xdgOpen.write("#!/bin/sh\n" + script + "\n");
    xdgOpen.close();
    xdgOpen.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8());
    std::optional<bool> answer;
    AttachmentDownloads::openOnDesktop(QUrl::fromLocalFile(bin.filePath(QStringLiteral("x.pdf"))),
                                       [&](bool took) { answer = took; });
    qputenv("PATH", path);
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(*answer, opened);
  }

  // The viewer reduces a big picture while decoding it, and refuses one whose
  // bitmap would pass the allocation limit without taking the memory first.
  void theViewerDecodesWithABound() {
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("gross.png"));
    writeFile(big, pngOf(5000, 3000));
    Viewer shown;
    shown.setSource(QUrl::fromLocalFile(big));
    shown.componentComplete();
    QCOMPARE(shown.status(), LocalPicture::Status::Loading);
    QTRY_COMPARE(shown.status(), LocalPicture::Status::Ready);
    QCOMPARE(shown.pictureSize().width(), 2560);
    QVERIFY(qAbs(shown.pictureSize().height() - 1536) <= 1);

    // 30000 × 30000 RGBA would be 3.4 GB.
    const QString bomb = dir.filePath(QStringLiteral("bombe.png"));
    writeFile(bomb, pngOf(1, 1));
    QFile header(bomb);
    QVERIFY(header.open(QIODevice::ReadWrite));
    QByteArray bytes = header.readAll();
    patchPngSize(bytes, 30000);
    header.seek(0);
    header.write(bytes);
    header.close();
    const long before = peakKiB();
    Viewer refused;
    refused.setSource(QUrl::fromLocalFile(bomb));
    refused.componentComplete();
    QTRY_COMPARE(refused.status(), LocalPicture::Status::Failed);
    QVERIFY2(peakKiB() - before < 200 * 1024, qPrintable(QString::number(peakKiB() - before)));

    for (const QByteArray& content : {QByteArray(), QByteArray("nur Text")}) {
      const QString path = dir.filePath(QStringLiteral("kein-bild"));
      writeFile(path, content.toStdString());
      Viewer text;
      text.setSource(QUrl::fromLocalFile(path));
      text.componentComplete();
      QTRY_COMPARE(text.status(), LocalPicture::Status::Failed);
    }
  }

 private:
  static unsigned modeOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    return info.st_mode & 07777;
  }

  static void writeFile(const QString& path, const std::string& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }

  // Claims `side` × `side` pixels in the header (the CRC is set right).
  static void patchPngSize(QByteArray& png, quint32 side) {
    for (int i = 0; i < 4; ++i) {
      png[16 + i] = char((side >> (24 - 8 * i)) & 0xff);
      png[20 + i] = char((side >> (24 - 8 * i)) & 0xff);
    }
    quint32 c = 0xffffffffu;
    for (int i = 12; i < 29; ++i) {
      c ^= static_cast<quint8>(png[i]);
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    c ^= 0xffffffffu;
    for (int i = 0; i < 4; ++i) png[29 + i] = char((c >> (24 - 8 * i)) & 0xff);
  }

  // The opener of the session, recording what it would give the desktop.
  void recordOpening(AttachmentOpener& opener, QList<QUrl>& opened) {
    opener.setSession(session_.get());
    AttachmentDownloads::ofSession(session_.get())
        ->setExternalOpener([&opened](const QUrl& url, const std::function<void(bool)>& done) {
          opened.append(url);
          done(true);
        });
  }

  // A downloaded file that no program on the desktop takes.
  QUrl fileNoProgramTakes() {
    AttachmentOpener opener;
    opener.setSession(session_.get());
    AttachmentDownloads::ofSession(session_.get())
        ->setExternalOpener(
            [](const QUrl&, const std::function<void(bool)>& done) { done(false); });
    QSignalSpy noProgram(&opener, &AttachmentOpener::noProgram);
    opener.open({{"fileUrl", "/files/Angebot.pdf"},
                 {"mimeType", "application/x-unbekannt"},
                 {"originalName", "Angebot.xyz"}});
    [&] { QTRY_COMPARE(noProgram.count(), 1); }();
    if (noProgram.count() != 1) return {};
    [&] { QCOMPARE(noProgram.at(0).at(1).toString(), QStringLiteral("Angebot.xyz")); }();
    return noProgram.at(0).at(0).toUrl();
  }

  tavrin_app::SessionAccess access() const { return tavrin_app::sessionAccess(session_.get()); }

  FetchResult fetch(const QString& pathOrUrl, std::optional<tavrin_app::SessionAccess> with = {},
                    qint64 maxBytes = 1 << 20, int timeoutMs = 10'000) {
    const auto who = with ? *with : access();
    const auto url = tavrin_app::attachmentUrl(who.origin.toString(), pathOrUrl);
    if (!url) return {};
    FetchJob* job =
        AuthenticatedFetcher::ofSession(session_.get())
            ->get({.url = *url, .access = who, .maxBytes = maxBytes, .timeoutMs = timeoutMs});
    std::optional<FetchResult> result;
    connect(job, &FetchJob::finished, this, [&](const FetchResult& r) { result = r; });
    [&] { QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 15'000); }();
    return result.value_or(FetchResult{});
  }

  static std::string lastAuthorization(tavrin_test::StandInServer& server,
                                       const std::string& path) {
    const auto requests = server.requests().for_path(path);
    return requests.empty() ? std::string() : requests.back().header("Authorization").value_or("");
  }

  std::unique_ptr<Picture> picture(const QString& path) {
    auto item = std::make_unique<Picture>();
    item->setSession(session_.get());
    item->setPath(path);
    item->componentComplete();
    return item;
  }

  QTemporaryDir home_;
  MessagingWorld world_;
  MessagingWorld elsewhere_;
  std::unique_ptr<SignedInSession> session_;
};

}  // namespace

TAVRIN_TEST_MAIN(MediaDownloadsTest)

}  // namespace media_downloads_test

#include "media_downloads_test.moc"
