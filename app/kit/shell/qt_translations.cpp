#include "shell/qt_translations.hpp"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace tavrin_app {

void installQtTranslations(QCoreApplication& application) {
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QStringLiteral("qt_de"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return;
  }
  // The application owns it from here, so it lives as long as texts are read.
  translator->setParent(&application);
  QCoreApplication::installTranslator(translator.release());
}

}  // namespace tavrin_app
