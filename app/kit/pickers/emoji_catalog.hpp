#pragma once
// The emoji picker's fixed set: five named groups, in order. Every emoji is
// handed on exactly as stored here, variation selectors included.
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <vector>

namespace tavrin_app {

struct EmojiGroup {
  QString name;
  QStringList emoji;
};

const std::vector<EmojiGroup>& emojiGroups();

class EmojiCatalog : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  // [{name, emoji: [text, …]}, …]
  Q_PROPERTY(QVariantList groups READ groups CONSTANT)

 public:
  using QObject::QObject;
  static QVariantList groups();
};

}  // namespace tavrin_app
