#include "media/file_saver.hpp"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

#include "media/file_copy.hpp"
#include "tasks/core_task.hpp"

namespace tavrin_app {

const QString FileSaver::kFailureText =
    QStringLiteral("Die Datei konnte nicht gespeichert werden.");

QString FileSaver::nameOf(const QUrl& file) { return QFileInfo(file.toLocalFile()).fileName(); }

QString FileSaver::savedText(const QString& path) {
  const QFileInfo place(path);
  return QStringLiteral("„%1“ ist gespeichert im Ordner „%2“.")
      .arg(place.fileName(), QDir::toNativeSeparators(place.absolutePath()));
}

void FileSaver::save(const QUrl& file, const QUrl& chosen) {
  const auto to = chosenPath(chosen);
  if (!file.isLocalFile() || !to) {
    emit failed(kFailureText +
                QStringLiteral(" Der gewählte Ort liegt nicht auf diesem Computer."));
    return;
  }
  const QString from = file.toLocalFile();
  const QString place = copyPlace(*to, QFileInfo(from).fileName());
  // The global pool: a local copy, not a server call. The free name is found
  // where the copy is put in place, so two saves under one name keep both.
  runCoreTask(
      *QThreadPool::globalInstance(), this, [from, place] { return copyFileTo(from, place); },
      [](FileSaver& self, CoreResult<CopyOutcome> outcome) {
        if (outcome.ok() && outcome.value().ok) {
          const QString& saved = outcome.value().place;
          emit self.saved(QUrl::fromLocalFile(saved), savedText(saved));
          return;
        }
        const QString reason = outcome.ok() ? outcome.value().reason : QString();
        emit self.failed(reason.isEmpty() ? kFailureText
                                          : kFailureText + QLatin1Char(' ') + reason);
      });
}

}  // namespace tavrin_app
