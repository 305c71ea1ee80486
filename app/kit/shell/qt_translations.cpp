#include "shell/qt_translations.hpp"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstring>
#include <memory>

namespace tavrin_app {
namespace {

// Qt 6.4's German catalogue lacks the labels of Qt Quick's own file dialog.
class FileDialogLabels : public QTranslator {
 public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                    int /*n*/) const override {
    if (!context || !source || std::strcmp(context, "FileDialog") != 0) return {};
    if (std::strcmp(source, "File name") == 0) return QStringLiteral("Dateiname");
    if (std::strcmp(source, "Filter") == 0) return QStringLiteral("Dateityp");
    return {};
  }
};

}  // namespace

void installQtTranslations(QCoreApplication& application) {
  // The application owns them from here, so they live as long as texts are read.
  QCoreApplication::installTranslator(new FileDialogLabels(&application));
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QStringLiteral("qt_de"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return;
  }
  translator->setParent(&application);
  QCoreApplication::installTranslator(translator.release());
}

}  // namespace tavrin_app
