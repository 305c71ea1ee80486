/*
 * Joins a server namespace and a user id into one string, reduces such a string to a shorter key,
 * and converts hex and decimal text. adressSchluessel relies on the separator that
 * nutzerNamensraum inserts: a namespace containing it is split there and its server part goes
 * through adressKennung, one without it is read as a plain address. The two text readers return
 * nothing for malformed input, not a partial value.
 */
#include "secure/e2e_namen.hpp"

#include <QUrl>

namespace tavrin_app::e2e {

QString nutzerNamensraum(const QString& basisNamensraum, std::int64_t userId) {
  return basisNamensraum + QLatin1String(kNutzerTrenner) + QString::number(userId);
}

QString adressKennung(const QString& text) {
  const qsizetype schema = text.indexOf(QLatin1String("://"));
  const QString rest = schema < 0 ? text : text.mid(schema + 3);
  QString kennung;
  kennung.reserve(rest.size());
  // A character outside ASCII, surrogate pairs included, counts as one.
  for (qsizetype i = 0; i < rest.size(); ++i) {
    const QChar c = rest.at(i);
    const char16_t u = c.unicode();
    const bool erlaubt = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                         (u >= '0' && u <= '9') || u == '.' || u == '-';
    kennung.append(erlaubt ? c : QChar('_'));
    if (c.isHighSurrogate() && i + 1 < rest.size() && rest.at(i + 1).isLowSurrogate()) ++i;
  }
  return kennung;
}

QString adressSchluessel(const QString& namensraum) {
  const qsizetype trenner = namensraum.indexOf(QLatin1String(kNutzerTrenner));
  if (trenner >= 0) {
    // The 2 skips the separator's own length: "ab#u42" becomes "ab-u42".
    return adressKennung(namensraum.left(trenner)) + QLatin1String("-u") +
           namensraum.mid(trenner + 2);
  }
  const QUrl url(namensraum);
  if (url.isValid() && !url.host().isEmpty()) return url.host();
  QString rest = namensraum;
  rest.remove(QLatin1String("https://"));
  rest.remove(QLatin1String("http://"));
  return rest;
}

QString hexString(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex()); }

std::optional<QByteArray> ausHexString(const QString& text) {
  if (text.size() % 2 != 0) return std::nullopt;
  QByteArray bytes;
  bytes.reserve(text.size() / 2);
  for (qsizetype i = 0; i < text.size(); i += 2) {
    bool ok = false;
    const QStringView paar = QStringView(text).mid(i, 2);
    // toUInt would accept a sign or a space; only two hex digits count.
    for (const QChar c : paar) {
      if (!QStringLiteral("0123456789abcdefABCDEF").contains(c)) return std::nullopt;
    }
    const uint wert = paar.toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    bytes.append(static_cast<char>(wert));
  }
  return bytes;
}

std::optional<std::int64_t> dezimalZahl(const QString& text) {
  // The sign is set aside for the digit check only, the conversion below reads the full text. "-5"
  // gives -5; "-" is refused as empty and "+-5" by its second sign.
  const QString ohneVorzeichen = text.startsWith('+') || text.startsWith('-') ? text.mid(1) : text;
  if (ohneVorzeichen.isEmpty()) return std::nullopt;
  for (const QChar c : ohneVorzeichen) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  bool ok = false;
  const qlonglong wert = text.toLongLong(&ok, 10);
  // Digits alone can still overflow: 9223372036854775808 passes the loop and fails here.
  if (!ok) return std::nullopt;
  return wert;
}

}  // namespace tavrin_app::e2e
