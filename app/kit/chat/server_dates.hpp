#pragma once
// Server times arrive as texts: RFC 3339 date-times (with or without
// fractional seconds) or "yyyy-MM-dd HH:mm:ss" in UTC. This is the one place
// where such a text becomes a date, and where dates become the short German
// texts of the timeline and the lists.
//
// The wall-clock zone and "now" are arguments so that tests fix them; the
// overloads without them use the system's zone and the current time.
#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QVariant>
#include <optional>

namespace tavrin_app {

// The instant a server time text names (UTC), none when the text has none of
// the three forms. The text is taken as it is: no trimming, no case folding.
std::optional<QDateTime> parseServerDate(const QString& text);

// Whether both instants fall on the same calendar day in `zone`.
bool isSameDay(const QDateTime& a, const QDateTime& b, const QTimeZone& zone);

// The long list time: "14:05" today, "Gestern, 14:05" yesterday,
// "03.05.24, 14:05" otherwise; the input itself when it cannot be read.
QString listenZeitLang(const QString& text, const QDateTime& now, const QTimeZone& zone);
QString listenZeitLang(const QString& text);

// The day divider's text: "Heute", "Gestern" or "Dienstag, 7. Mai 2024".
QString dayLabel(const QDateTime& date, const QDateTime& now, const QTimeZone& zone);
QString dayLabel(const QDateTime& date);

// The bubble's "HH:mm" of a server time, empty when it cannot be read.
QString shortTime(const QString& text, const QTimeZone& zone);
QString shortTime(const QString& text);

// The same functions for the views. The zone and the clock are the system's
// unless a test or the owner sets them.
class ServerDates : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

  // An IANA zone id such as "Europe/Berlin"; empty for the system's zone.
  Q_PROPERTY(QString timeZone READ timeZoneId WRITE setTimeZoneId NOTIFY settingsChanged)
  // A fixed "now"; an invalid date for the real clock.
  Q_PROPERTY(QDateTime now READ fixedNow WRITE setFixedNow NOTIFY settingsChanged)

 public:
  explicit ServerDates(QObject* parent = nullptr);

  QString timeZoneId() const;
  void setTimeZoneId(const QString& id);
  QDateTime fixedNow() const { return fixedNow_; }
  void setFixedNow(const QDateTime& now);

  QDateTime currentTime() const;

  // The parsed date, or undefined.
  Q_INVOKABLE QVariant parse(const QString& text) const;
  Q_INVOKABLE QString listenZeitLang(const QString& text) const;
  Q_INVOKABLE QString dayLabel(const QDateTime& date) const;
  Q_INVOKABLE QString shortTime(const QString& text) const;

 signals:
  void settingsChanged();

 private:
  std::optional<QTimeZone> zone_;
  QDateTime fixedNow_;
};

}  // namespace tavrin_app
