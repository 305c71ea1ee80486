// Where the attach dialogs open: the pictures folder when the user has one,
// else the home folder; never the folder the program was started from.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "media/dialog_folder.hpp"
#include "registered_test.hpp"

namespace dialog_folder_test {

class DialogFolderTest : public QObject {
  Q_OBJECT

 private slots:
  void picturesElseHome_data() {
    QTest::addColumn<bool>("hasPictures");
    QTest::newRow("pictures folder") << true;
    QTest::newRow("none") << false;
  }
  void picturesElseHome() {
    QFETCH(bool, hasPictures);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    if (hasPictures) QVERIFY(QDir(home.path()).mkdir("Pictures"));
    const QUrl folder = tavrin_app::attachmentStartFolder();
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);
    QCOMPARE(folder, QUrl::fromLocalFile(hasPictures ? home.filePath("Pictures") : home.path()));
    QVERIFY(folder != QUrl::fromLocalFile(QDir::currentPath()));
  }
};

TAVRIN_TEST_GUILESS_MAIN(DialogFolderTest)

}  // namespace dialog_folder_test

#include "dialog_folder_test.moc"
