// Where the file dialogs open, never the folder the program was started
// from: attach dialogs in the pictures folder when the user has one, else
// home, and then where the last one chose from; save dialogs in the download
// folder when there is one, else home.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "media/dialog_folder.hpp"
#include "registered_test.hpp"

namespace dialog_folder_test {

class DialogFolderTest : public QObject {
  Q_OBJECT

 private slots:
  void itsOwnFolderElseHome_data() {
    QTest::addColumn<bool>("saving");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("exists");
    QTest::newRow("attach, pictures folder") << false << "Pictures" << true;
    QTest::newRow("attach, none") << false << "Pictures" << false;
    QTest::newRow("save, download folder") << true << "Downloads" << true;
    QTest::newRow("save, none") << true << "Downloads" << false;
  }
  void itsOwnFolderElseHome() {
    QFETCH(bool, saving);
    QFETCH(QString, folder);
    QFETCH(bool, exists);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    if (exists) QVERIFY(QDir(home.path()).mkdir(folder));
    const QUrl start = saving ? tavrin_app::saveStartFolder() : tavrin_app::attachmentStartFolder();
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);
    QCOMPARE(start, QUrl::fromLocalFile(exists ? home.filePath(folder) : home.path()));
    QVERIFY(start != QUrl::fromLocalFile(QDir::currentPath()));
  }

  // The next attach dialog opens where the last one chose a file, in any
  // pane; a folder that has gone meanwhile is not offered.
  void attachDialogsRememberTheLastFolder() {
    QTemporaryDir chosen;
    tavrin_app::DialogFolder folders;
    const QUrl start = folders.forAttachments();
    QVERIFY(start != QUrl::fromLocalFile(chosen.path()));
    folders.chosen(QUrl::fromLocalFile(chosen.filePath(QStringLiteral("Foto.png"))));
    QCOMPARE(folders.forAttachments(), QUrl::fromLocalFile(chosen.path()));
    chosen.remove();
    QCOMPARE(folders.forAttachments(), start);
  }
};

TAVRIN_TEST_GUILESS_MAIN(DialogFolderTest)

}  // namespace dialog_folder_test

#include "dialog_folder_test.moc"
