/*
 * Reads the MIME type off a file name, swaps extensions, cleans a name before it is used on disk,
 * and decides whether a file could start a program. The functions share no state and need no order
 * of calls. looksExecutable builds on mimeTypeForName, then also asks the MIME database about the
 * whole name and the first bytes; one match is enough.
 */
#include "media/file_names.hpp"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>
#include <array>

namespace tavrin_app {
namespace {

const QString kGenericType = QStringLiteral("application/octet-stream");
constexpr int kMaxNameBytes = 200;

// Types whose opening starts a program (or asks the desktop to).
constexpr std::array kRunnableTypes = {
    "application/x-executable",
    "application/x-sharedlib",
    "application/x-pie-executable",
    "application/x-shellscript",
    "application/x-desktop",
    "application/x-ms-dos-executable",
    "application/x-msdownload",
    "application/x-msi",
    "application/x-java-archive",
    "application/x-java-jnlp-file",
    "application/x-perl",
    "text/x-python",
    "text/x-python3",
    "application/x-ruby",
    "application/x-php",
    "application/x-csh",
    "application/x-appimage",
    "application/vnd.flatpak.ref",
    "application/x-deb",
    "application/x-rpm",
    "application/x-executable-script",
    "text/x-script",
};

bool isRunnable(const QMimeType& type) {
  if (!type.isValid()) return false;
  for (const char* name : kRunnableTypes) {
    // inherits also accepts parent types and aliases, so a specialised script type is caught
    // through its listed ancestor.
    if (type.inherits(QLatin1String(name))) return true;
  }
  return false;
}

}  // namespace

QString mimeTypeForName(const QString& fileName) {
  const QString last = fileName.section(QLatin1Char('/'), -1);
  const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
  if (dot < 0 || dot + 1 >= last.size()) return kGenericType;
  // A made-up stem keeps the whole-name rules ("core", "Makefile") out.
  const QString probe = QStringLiteral("x.") + last.mid(dot + 1);
  const QMimeType type = QMimeDatabase().mimeTypeForFile(probe, QMimeDatabase::MatchExtension);
  if (!type.isValid() || type.isDefault()) return kGenericType;
  return type.name();
}

// Only the last suffix is swapped: "a.tar.gz" with "x.mp4" gives "a.tar.mp4".
QString withExtensionOf(const QString& name, const QString& file) {
  const QString base = name.contains(QLatin1Char('.')) ? name.left(name.lastIndexOf('.')) : name;
  return base + QLatin1Char('.') + QFileInfo(file).suffix();
}

QString safeFileName(const QString& name, const QString& fallback) {
  QString last = name;
  last.replace(QLatin1Char('\\'), QLatin1Char('/'));
  last = last.section(QLatin1Char('/'), -1);
  QString kept;
  kept.reserve(last.size());
  for (const QChar c : last) {
    const auto category = c.category();
    // Format characters include the direction marks that can make a name display in another order
    // than it is stored, hiding its real extension.
    if (category == QChar::Other_Control || category == QChar::Other_Format ||
        category == QChar::Separator_Line || category == QChar::Separator_Paragraph) {
      continue;
    }
    kept += c;
  }
  kept = kept.trimmed();
  // A leading dot hides a file (and "." / ".." are no names at all).
  while (kept.startsWith(QLatin1Char('.'))) kept.remove(0, 1);
  // The limit counts UTF-8 bytes, so "ä" weighs two. A name of 206 letters plus ".txt" loses ten
  // letters before the dot and ends at 196 + 4. Once the stem is one character, the end is cut
  // instead.
  while (kept.toUtf8().size() > kMaxNameBytes) {
    // Keep the extension: cut the stem.
    const qsizetype dot = kept.lastIndexOf(QLatin1Char('.'));
    const qsizetype cut = dot > 1 ? dot - 1 : kept.size() - 1;
    kept.remove(cut, 1);
  }
  return kept.isEmpty() ? fallback : kept;
}

bool looksExecutable(const QString& fileName, const QByteArray& head) {
  // The literal is split because "\x7fELF" would read the E as a further hex digit.
  if (head.startsWith("\x7f"
                      "ELF") ||
      head.startsWith("#!") || head.startsWith("MZ"))
    return true;
  const QMimeDatabase types;
  if (isRunnable(types.mimeTypeForName(mimeTypeForName(fileName)))) return true;
  // The name may lie; so may the content, but together they leave less room.
  const QString last = fileName.section(QLatin1Char('/'), -1);
  // The untouched name brings back the whole-name and multi-dot patterns that the "x." probe
  // hides.
  if (isRunnable(types.mimeTypeForFile(last, QMimeDatabase::MatchExtension))) return true;
  return isRunnable(types.mimeTypeForData(head));
}

}  // namespace tavrin_app
