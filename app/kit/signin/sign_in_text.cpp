#include "signin/sign_in_text.hpp"

namespace tavrin_app {

namespace {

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
