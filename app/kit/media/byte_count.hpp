#pragma once
// File sizes as the whole application writes them, in German whatever the
// system's locale: decimal units, a decimal comma, "Byte" and "kB".
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <cstdint>

namespace tavrin_app {

// "0 Byte", "950 Byte", "48 kB", "3,1 MB", "1,25 GB"; a negative count reads
// as 0.
QString byteCount(std::int64_t bytes);

// The same for the views.
class ByteCount : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE static QString text(qint64 bytes) { return byteCount(bytes); }
};

}  // namespace tavrin_app
