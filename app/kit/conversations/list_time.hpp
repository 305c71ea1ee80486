#pragma once
// Times and initials as the conversation list shows them.
#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <optional>

namespace tavrin_app {

// The time shown in a row: "HH:mm" today, "Gestern", the German weekday within
// the last six days, else "dd.MM.yy"; empty for an unreadable text.
QString listenZeit(const QString& text, const QDateTime& now);

// Up to two initials of a name (pieces split at plain spaces), upper case; "?"
// for a name without any.
QString initialenVon(const QString& name);

// The same for the views.
class ListFormat : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE QString listenZeit(const QString& text) const;
  Q_INVOKABLE QString listenZeitAm(const QString& text, const QDateTime& now) const;
  Q_INVOKABLE QString initialen(const QString& name) const { return initialenVon(name); }
};

}  // namespace tavrin_app
