/*
 * Asks the file system for a file's size and kind, and puts byte counts into the German sentences
 * for a file that stays too large. Both questions go through one stat helper, so a failed call
 * reads as "no size" or "not a regular file". Each sentence takes its limit from the binding layer
 * when it is built.
 */
#include "video/upload_texts.hpp"

#include <sys/stat.h>
#include <QFile>
#include <cstdio>

#include "xbind/app_proxies.hpp"

namespace tavrin_app {
namespace {

std::optional<struct stat> statOf(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
  return info;
}

}  // namespace

std::optional<qint64> fileSize(const QString& path) {
  const auto info = statOf(path);
  if (!info) return std::nullopt;
  return static_cast<qint64>(info->st_size);
}

// stat follows symbolic links, so a link to a regular file counts as one.
bool isRegularFile(const QString& path) {
  const auto info = statOf(path);
  return info && S_ISREG(info->st_mode);
}

QString mbText(qint64 bytes) {
  // printf in the C locale, whatever the application's locale says.
  char text[64];
  // 26214400 bytes give "25.0 MB"; the only dot is the decimal one, so the replacement touches
  // nothing else.
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1048576.0);
  return QString::fromLatin1(text).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString zuGrossText(const QString& name, qint64 size) {
  return QStringLiteral("„") + name + QStringLiteral("“ ist ") + mbText(size) +
         QStringLiteral(" gross. Der Server nimmt höchstens ") + mbText(binding::uploadMaxBytes()) +
         QStringLiteral(" — und kleiner liess es sich nicht bekommen.");
}

QString e2eZuGrossText(const QString& name, qint64 size) {
  return QStringLiteral("„") + name + QStringLiteral("“ ist ") + mbText(size) +
         QStringLiteral(" gross. In einem verschlüsselten Chat sind höchstens ") +
         mbText(binding::e2eMaxBytes()) +
         QStringLiteral(
             " möglich — die Datei wird dort mitverschlüsselt statt als Anhang abgelegt.");
}

}  // namespace tavrin_app
