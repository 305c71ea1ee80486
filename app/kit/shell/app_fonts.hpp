#pragma once
// Colour emoji before black-and-white ones. Qt 6.4 draws a character in the
// first font of the list that has it, and a common default (DejaVu Sans) has
// the faces of the emoticon block as outlines: they show in black although a
// colour emoji font is installed. When the default has them, text is set in
// an installed family without them, then the colour emoji font; Qt's own
// fallback (the default) serves every other character. Symbols that buttons
// draw as icons keep the default family, so they do not turn into colour
// pictures.
#include <QtQml/qqmlregistration.h>
#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>

class QGuiApplication;

namespace tavrin_app {

struct AppFonts {
  // The application font's families, in the order a character is looked for.
  QStringList text;
  // The family of the symbols buttons draw.
  QString symbols;
};

inline constexpr char32_t kEmojiProbe = 0x1F600;  // grinning face
inline constexpr auto kColourEmojiFamily = "Noto Color Emoji";

// The fonts for the desktop's default font; reads which families are
// installed.
AppFonts chooseAppFonts(const QFont& defaultFont);
// Sets the application font; call once, before any view is made.
void useAppFonts(QGuiApplication& application);

// The symbol family for the views.
class AppFontFamilies : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QString symbols READ symbols CONSTANT)

 public:
  using QObject::QObject;
  static QString symbols();
};

}  // namespace tavrin_app
