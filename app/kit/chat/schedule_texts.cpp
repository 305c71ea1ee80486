#include "chat/schedule_texts.hpp"

#include <QDateTime>

namespace tavrin_app::schedule_texts {

QString formatSchedule(std::int64_t seconds) {
  // QLocale's German formats ("16.12.26" short, weekday and month names
  // long) match neither the medium date nor the short time the list shows.
  return QDateTime::fromSecsSinceEpoch(seconds).toLocalTime().toString(
      QStringLiteral("dd.MM.yyyy, HH:mm"));
}

QString displayBody(const binding::FfiScheduledMessage& entry) {
  if (!entry.body.empty()) return QString::fromStdString(entry.body);
  if (entry.attachments.empty()) return QStringLiteral("(leer)");
  return QStringLiteral("📎 ") + QString::number(entry.attachments.size()) +
         QStringLiteral(" Anhang/Anhänge");
}

bool canSchedule(const QString& draft, std::size_t stagedCount) {
  return !draft.trimmed().isEmpty() || stagedCount > 0;
}

std::int64_t wholeSeconds(std::int64_t millisecondsSinceEpoch) {
  return millisecondsSinceEpoch / 1000;  // C++ division truncates toward zero
}

}  // namespace tavrin_app::schedule_texts
