// The application font: emoji are drawn from the colour emoji font, letters,
// digits and spaces from a text font, whatever the desktop's default has.
#include <QFontDatabase>
#include <QGuiApplication>
#include <QRawFont>
#include <QTextLayout>
#include <QtTest>

#include "registered_test.hpp"
#include "shell/app_fonts.hpp"

namespace app_fonts_test {

// The family each character of `text` is drawn from, in the application font.
QStringList familiesOf(const QString& text) {
  QTextLayout layout(text, QGuiApplication::font());
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  QStringList families;
  for (const QGlyphRun& run : layout.glyphRuns()) families.append(run.rawFont().familyName());
  return families;
}

class AppFontsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (!QFontDatabase::families().contains(tavrin_app::kColourEmojiFamily))
      QSKIP("no colour emoji font installed");
    tavrin_app::useAppFonts(*qGuiApp);
  }

  void emojiComeInColourAndTextInTheTextFont_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("colour");
    QTest::newRow("grinning face") << QString::fromUtf8("\U0001F600") << true;
    QTest::newRow("face with tears of joy") << QString::fromUtf8("\U0001F602") << true;
    QTest::newRow("crying face") << QString::fromUtf8("\U0001F622") << true;
    QTest::newRow("thumbs up") << QString::fromUtf8("\U0001F44D") << true;
    QTest::newRow("letters") << QStringLiteral("Hallo") << false;
    QTest::newRow("digits and spaces") << QStringLiteral("12 30") << false;
  }
  void emojiComeInColourAndTextInTheTextFont() {
    QFETCH(QString, text);
    QFETCH(bool, colour);
    const QStringList families = familiesOf(text);
    QVERIFY(!families.isEmpty());
    for (const QString& family : families)
      QVERIFY2((family == QLatin1String(tavrin_app::kColourEmojiFamily)) == colour,
               qPrintable(families.join(QStringLiteral(", "))));
  }

  // Icons drawn as symbols keep a family of their own.
  void symbolsKeepTheDesktopsFamily() {
    QVERIFY(!tavrin_app::AppFontFamilies::symbols().isEmpty());
    QVERIFY(tavrin_app::AppFontFamilies::symbols() !=
            QLatin1String(tavrin_app::kColourEmojiFamily));
  }
};

TAVRIN_TEST_MAIN(AppFontsTest)

}  // namespace app_fonts_test

#include "app_fonts_test.moc"
