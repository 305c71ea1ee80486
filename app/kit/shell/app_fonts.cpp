#include "shell/app_fonts.hpp"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QRawFont>
#include <array>

namespace tavrin_app {

namespace {

// Common desktop text families without emoji outlines, best first.
constexpr std::array kTextFamilies{"Noto Sans", "Cantarell", "Liberation Sans", "Source Sans 3",
                                   "Open Sans", "Ubuntu",    "Inter",           "Fira Sans"};

bool drawsEmojiOutlines(const QString& family) {
  QFont font(family);
  return QRawFont::fromFont(font).supportsCharacter(kEmojiProbe);
}

}  // namespace

AppFonts chooseAppFonts(const QFont& defaultFont) {
  const QString usual = QRawFont::fromFont(defaultFont).familyName();
  const QStringList installed = QFontDatabase::families();
  const QString colour = QString::fromLatin1(kColourEmojiFamily);
  if (!installed.contains(colour)) return {{usual}, usual};
  if (!drawsEmojiOutlines(usual)) return {{usual, colour}, usual};
  for (const char* candidate : kTextFamilies) {
    const QString family = QString::fromLatin1(candidate);
    if (installed.contains(family) && !drawsEmojiOutlines(family)) return {{family, colour}, usual};
  }
  return {{usual, colour}, usual};
}

void useAppFonts(QGuiApplication& application) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setFamilies(chooseAppFonts(font).text);
  application.setFont(font);
}

// The desktop's own font, which the application font above leaves alone.
// Looked up once: every symbol button reads it, and the lookup lists the
// installed families.
QString AppFontFamilies::symbols() {
  static const QString family =
      chooseAppFonts(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).symbols;
  return family;
}

}  // namespace tavrin_app
