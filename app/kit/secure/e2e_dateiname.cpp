#include "secure/e2e_dateiname.hpp"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace tavrin_app::e2e {
namespace {

constexpr qsizetype kNamensGrenze = 200;
const QString kErsatzName = QStringLiteral("datei");

// The user-perceived characters of a text.
QStringList zeichen(const QString& text) {
  QStringList teile;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype von = 0;
  while (finder.toNextBoundary() != -1) {
    const qsizetype bis = finder.position();
    teile.append(text.mid(von, bis - von));
    von = bis;
  }
  return teile;
}

// At most `laenge` units of `text`, never half of a surrogate pair.
QStringView anfang(const QString& text, qsizetype laenge) {
  if (text.size() <= laenge) return text;
  if (text.at(laenge - 1).isHighSurrogate()) --laenge;
  return QStringView(text).left(laenge);
}

bool horizontalOderPunkt(const QString& z) {
  if (z == QLatin1String(".") || z == QLatin1String("\t")) return true;
  return z.size() == 1 && z[0].category() == QChar::Separator_Space;
}

}  // namespace

QString sichererName(const QString& name) {
  QStringList teile = zeichen(anfang(name, kNamenseingabe).toString());
  // Inside a cluster too: a slash carrying a combining mark is still a slash
  // to the file system.
  for (auto& z : teile) {
    for (auto& c : z) {
      if (c == u'/' || c == u':' || c == QChar(0)) c = u'_';
    }
  }
  while (!teile.isEmpty() && horizontalOderPunkt(teile.front())) teile.removeFirst();
  while (!teile.isEmpty() && horizontalOderPunkt(teile.back())) teile.removeLast();
  QString ergebnis;
  qsizetype laenge = 0;
  for (const auto& z : teile) {
    const qsizetype mehr = z.toUtf8().size();
    if (laenge + mehr > kNamensGrenze) break;
    ergebnis += z;
    laenge += mehr;
  }
  // Also a first character longer than the limit on its own.
  return ergebnis.isEmpty() ? kErsatzName : ergebnis;
}

QString gezeigterName(const QString& name) {
  const QStringView teil = anfang(name, kGezeigteLaenge);
  QString gezeigt;
  for (const char32_t c : teil.toUcs4()) {
    const bool steuer =
        QChar::category(c) == QChar::Other_Control || QChar::category(c) == QChar::Other_Format;
    gezeigt += steuer ? QString(QChar(0xFFFD)) : QString::fromUcs4(&c, 1);
  }
  if (teil.size() < name.size()) gezeigt += QChar(0x2026);
  return gezeigt;
}

}  // namespace tavrin_app::e2e
