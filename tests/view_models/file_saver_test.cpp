// "Speichern unter…" against what may already stand in the chosen folder:
// links, a full row of numbered names, another save under the same name
// still copying. Checked by the folder's entries and bytes afterwards.
#include <dlfcn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <cerrno>

#include "media/file_copy.hpp"
#include "media/file_saver.hpp"
#include "registered_test.hpp"

// What some FUSE and network mounts offer: neither the rename that refuses
// a taken name nor hard links. Only the cases that switch it on see it; for
// the rest of the program these are the C library's own calls.
namespace file_saver_test {
std::atomic<bool> ohneUmbenennen{false};
}  // namespace file_saver_test

extern "C" int renameat2(int vonOrdner, const char* von, int nachOrdner, const char* nach,
                         unsigned int flags) noexcept {
  if (file_saver_test::ohneUmbenennen) {
    errno = EINVAL;
    return -1;
  }
  using Echt = int (*)(int, const char*, int, const char*, unsigned int);
  static const auto echt = reinterpret_cast<Echt>(::dlsym(RTLD_NEXT, "renameat2"));
  return echt(vonOrdner, von, nachOrdner, nach, flags);
}

extern "C" int link(const char* von, const char* nach) noexcept {
  if (file_saver_test::ohneUmbenennen) {
    errno = EPERM;
    return -1;
  }
  using Echt = int (*)(const char*, const char*);
  static const auto echt = reinterpret_cast<Echt>(::dlsym(RTLD_NEXT, "link"));
  return echt(von, nach);
}

namespace file_saver_test {

using tavrin_app::FileSaver;

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray bytesOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(fehlt)");
}

QStringList entriesOf(const QString& folder) {
  return QDir(folder).entryList(
      QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden | QDir::System, QDir::Name);
}

class FileSaverTest : public QObject {
  Q_OBJECT

 private slots:
  // Whatever stands under the offered name, a link too (dangling, or to a
  // folder elsewhere), keeps it: the copy takes the next free name inside
  // the chosen folder and nothing is written outside it.
  void aNameTakenByALinkIsKeptAndNothingLeavesTheFolder_data() {
    QTest::addColumn<bool>("linkTargetIsFolder");
    QTest::newRow("dangling link") << false;
    QTest::newRow("link to a folder elsewhere") << true;
  }
  void aNameTakenByALinkIsKeptAndNothingLeavesTheFolder() {
    QFETCH(bool, linkTargetIsFolder);
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString folder = dir.filePath(QStringLiteral("Ablage"));
    QVERIFY(QDir().mkpath(folder));
    const QString source = dir.filePath(QStringLiteral("Scan.pdf"));
    writeFile(source, "%PDF-neu");
    const QString target = elsewhere.filePath(QStringLiteral("ziel"));
    if (linkTargetIsFolder) QVERIFY(QDir().mkpath(target));
    QVERIFY(QFile::link(target, folder + QStringLiteral("/Scan.pdf")));

    FileSaver saver;
    QSignalSpy saved(&saver, &FileSaver::saved);
    QSignalSpy failures(&saver, &FileSaver::failed);
    saver.save(QUrl::fromLocalFile(source), QUrl::fromLocalFile(folder + "/Scan.pdf"));
    QTRY_COMPARE(saved.count() + failures.count(), 1);
    QCOMPARE(failures.count(), 0);
    QCOMPARE(saved.at(0).at(0).toUrl(), QUrl::fromLocalFile(folder + "/Scan (2).pdf"));
    QCOMPARE(entriesOf(folder), (QStringList{"Scan (2).pdf", "Scan.pdf"}));
    QCOMPARE(bytesOf(folder + "/Scan (2).pdf"), QByteArray("%PDF-neu"));
    QCOMPARE(QFileInfo(folder + "/Scan.pdf").symLinkTarget(), target);
    QCOMPARE(entriesOf(elsewhere.path()), linkTargetIsFolder ? QStringList{"ziel"} : QStringList{});
    if (linkTargetIsFolder) QCOMPARE(entriesOf(target), QStringList{});
  }

  // With every numbered name taken the notice says so and nothing is
  // replaced; no half-written copy stays behind.
  void withNoFreeNameLeftNothingIsReplaced() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Ablage"));
    QVERIFY(QDir().mkpath(folder));
    const QString source = dir.filePath(QStringLiteral("Bericht.pdf"));
    writeFile(source, "%PDF-neu");
    writeFile(folder + "/Bericht.pdf", "meins");
    for (int number = 2; number <= 9999; ++number) {
      writeFile(tavrin_app::numberedPlace(folder + "/Bericht.pdf", number), "");
    }
    FileSaver saver;
    QSignalSpy saved(&saver, &FileSaver::saved);
    QSignalSpy failures(&saver, &FileSaver::failed);
    saver.save(QUrl::fromLocalFile(source), QUrl::fromLocalFile(folder + "/Bericht.pdf"));
    QTRY_COMPARE(saved.count() + failures.count(), 1);
    QCOMPARE(saved.count(), 0);
    QCOMPARE(failures.at(0).at(0).toString(),
             FileSaver::kFailureText +
                 QStringLiteral(" Im Ordner „%1“ ist kein Name wie „Bericht.pdf“ mehr frei.")
                     .arg(folder));
    QCOMPARE(bytesOf(folder + "/Bericht.pdf"), QByteArray("meins"));
    QCOMPARE(entriesOf(folder).size(), 9999);
  }

  // The copy gets the mode any new file of the user gets: 0666 less the
  // umask, whoever else could read what it holds (a decrypted secure file).
  void theCopysModeFollowsTheUmask_data() {
    QTest::addColumn<int>("maske");
    QTest::addColumn<int>("modus");
    QTest::newRow("077") << 0077 << 0600;
    QTest::newRow("022") << 0022 << 0644;
    QTest::newRow("002") << 0002 << 0664;
  }
  void theCopysModeFollowsTheUmask() {
    QFETCH(int, maske);
    QFETCH(int, modus);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("Geheim.pdf"));
    writeFile(source, "%PDF-geheim");
    const mode_t vorher = ::umask(static_cast<mode_t>(maske));
    const auto outcome = tavrin_app::copyFileTo(source, dir.filePath(QStringLiteral("Kopie.pdf")));
    ::umask(vorher);
    QVERIFY2(outcome.ok, qPrintable(outcome.reason));
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(outcome.place).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 0777), modus);
  }

  // A disk that neither renames without replacing nor links: the copy is
  // written into a new file under the first free name, created exclusively,
  // so nothing standing there is replaced and no passing file stays.
  void withoutRenameOrLinkTheCopyStillReplacesNothing() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Ablage"));
    QVERIFY(QDir().mkpath(folder));
    const QString source = dir.filePath(QStringLiteral("Scan.pdf"));
    writeFile(source, "%PDF-neu");
    writeFile(folder + "/Scan.pdf", "meins");
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("nirgends")), folder + "/Scan (2).pdf"));
    ohneUmbenennen = true;
    const mode_t vorher = ::umask(0077);
    const auto outcome = tavrin_app::copyFileTo(source, folder + "/Scan.pdf");
    ::umask(vorher);
    ohneUmbenennen = false;
    QVERIFY2(outcome.ok, qPrintable(outcome.reason));
    QCOMPARE(outcome.place, folder + "/Scan (3).pdf");
    QCOMPARE(entriesOf(folder), (QStringList{"Scan (2).pdf", "Scan (3).pdf", "Scan.pdf"}));
    QCOMPARE(bytesOf(folder + "/Scan.pdf"), QByteArray("meins"));
    QCOMPARE(bytesOf(folder + "/Scan (3).pdf"), QByteArray("%PDF-neu"));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("nirgends"))));
    QCOMPARE(QFileInfo(folder + "/Scan (3).pdf").permissions() & 0x7777,
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                 QFileDevice::WriteUser);
  }

  // Two saves under one name while the first still copies: both files are
  // there with their own bytes, and each notice names its own.
  void twoSavesUnderOneNameKeepBoth() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Ablage"));
    QVERIFY(QDir().mkpath(folder));
    const QString large = dir.filePath(QStringLiteral("gross/Scan.pdf"));
    const QString small = dir.filePath(QStringLiteral("klein/Scan.pdf"));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("gross"))));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("klein"))));
    const QByteArray largeBytes(64 << 20, 'g');
    writeFile(large, largeBytes);
    writeFile(small, "klein-11-B.");

    FileSaver saver;
    QSignalSpy saved(&saver, &FileSaver::saved);
    QSignalSpy failures(&saver, &FileSaver::failed);
    saver.save(QUrl::fromLocalFile(large), QUrl::fromLocalFile(folder));
    saver.save(QUrl::fromLocalFile(small), QUrl::fromLocalFile(folder));
    QTRY_COMPARE_WITH_TIMEOUT(saved.count() + failures.count(), 2, 30000);
    QCOMPARE(failures.count(), 0);
    QCOMPARE(entriesOf(folder), (QStringList{"Scan (2).pdf", "Scan.pdf"}));
    const QString first = saved.at(0).at(0).toUrl().toLocalFile();
    const QString second = saved.at(1).at(0).toUrl().toLocalFile();
    QVERIFY(first != second);
    const QByteArray a = bytesOf(folder + "/Scan.pdf");
    const QByteArray b = bytesOf(folder + "/Scan (2).pdf");
    QVERIFY((a == largeBytes && b == "klein-11-B.") || (b == largeBytes && a == "klein-11-B."));
    for (const auto& notice : saved) {
      const QString place = notice.at(0).toUrl().toLocalFile();
      QCOMPARE(notice.at(1).toString(), FileSaver::savedText(place));
    }
  }
};

}  // namespace

TAVRIN_TEST_GUILESS_MAIN(FileSaverTest)

}  // namespace file_saver_test
#include "file_saver_test.moc"
