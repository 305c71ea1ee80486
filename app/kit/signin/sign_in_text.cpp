/*
 * Turns server addresses into labels and logo URLs, and trims typed text. The labels build on each
 * other: the form's starts from the list's name, which starts from the bare host, so a change to
 * the host label reaches all three.
 */
#include "signin/sign_in_text.hpp"

#include <algorithm>

namespace tavrin_app {

namespace {

// Separator_Space takes in the no-break space U+00A0 too, while a tab is a control character and
// needs its own test.
bool isSpace(QChar character) {
  return character == u'\t' || character.category() == QChar::Separator_Space;
}

}  // namespace

QString serverHostLabel(const QString& serverUrl) {
  const QUrl url(serverUrl, QUrl::StrictMode);
  if (url.isValid() && !url.host().isEmpty()) return url.host();
  QString label = serverUrl;
  return label.remove(QStringLiteral("https://")).remove(QStringLiteral("http://"));
}

QString serverNameAmong(const QString& serverUrl, const QStringList& all) {
  const QString name = serverHostLabel(serverUrl);
  const bool shared = std::any_of(all.begin(), all.end(), [&](const QString& other) {
    return other != serverUrl && serverHostLabel(other) == name;
  });
  if (!shared) return name;
  const QUrl url(serverUrl, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return name;
  QString distinct = url.host();
  // On host h, port 8443 and path /x/ give h:8443/x.
  if (url.port() != -1) distinct += u':' + QString::number(url.port());
  QString path = url.path();
  while (path.endsWith(u'/')) path.chop(1);
  return distinct + path;
}

QString serverFormLabel(const QString& serverUrl, const QStringList& saved) {
  QStringList all = saved;
  if (!all.contains(serverUrl)) all << serverUrl;
  const QString name = serverNameAmong(serverUrl, all);
  const QUrl url(serverUrl, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() || url.port() == -1) return name;
  const QString scheme = url.scheme().toLower();
  // For other schemes -1 equals no port that gets this far, so their port is shown.
  const int usual = scheme == QLatin1String("https")  ? 443
                    : scheme == QLatin1String("http") ? 80
                                                      : -1;
  const QString port = u':' + QString::number(url.port());
  // A name made distinct already carries the port; a bare h with port 8443 goes on and becomes
  // h:8443.
  if (url.port() == usual || name.startsWith(url.host() + port)) return name;
  return url.host() + port + name.mid(url.host().size());
}

QUrl serverLogoUrl(const QString& serverUrl, const QString& path) {
  const QString text = path.startsWith(QStringLiteral("http")) ? path : serverUrl + path;
  QUrl url(text, QUrl::StrictMode);
  if (text.isEmpty() || !url.isValid()) return {};
  return url;
}

QString trimSpaces(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && isSpace(text[begin])) ++begin;
  while (end > begin && isSpace(text[end - 1])) --end;
  return text.sliced(begin, end - begin);
}

}  // namespace tavrin_app
