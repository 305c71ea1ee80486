/*
 * Holds the picker's emoji as a table in the source and hands it to QML as a list of maps. C++
 * callers use emojiGroups() directly, while EmojiCatalog::groups() converts the same table.
 */
#include "pickers/emoji_catalog.hpp"

#include <QVariantMap>
#include <initializer_list>

namespace tavrin_app {

namespace {

EmojiGroup group(const char* name, std::initializer_list<const char*> emoji) {
  EmojiGroup made{QString::fromUtf8(name), {}};
  for (const char* text : emoji) made.emoji.append(QString::fromUtf8(text));
  return made;
}

}  // namespace

// \uFE0F marks the ones that carry the emoji presentation selector.
const std::vector<EmojiGroup>& emojiGroups() {
  // Built on the first call and shared afterwards, so the returned reference stays valid until the
  // program's static objects are destroyed.
  static const std::vector<EmojiGroup> groups{
      group("Häufig", {"👍", "❤\uFE0F", "😂", "😮", "😢", "🙏", "🔥", "🎉", "👏", "✅"}),
      group("Gesichter", {"😀", "😃", "😄",    "😁",    "😅", "🤣", "🙂", "😉",    "😊",    "😍",
                          "😘", "😜", "🤔", "🤨", "😐", "😴",    "😷",    "🤒", "😎",    "🥳",
                          "😏", "😒", "😞",    "😭",    "😤", "😡",    "🤯", "😬",    "🙄", "😱"}),
      group("Gesten", {"👋", "🤝", "👌", "✌\uFE0F", "🤞", "🤟", "🙌", "👐", "💪", "🫶", "👇", "👆",
                       "👉", "👈", "✍\uFE0F", "🤙"}),
      group("Sachen",
            {"💡", "📌", "📎",       "📁", "📷", "🎤", "☎\uFE0F", "💻",       "⌨\uFE0F", "🖨\uFE0F",
             "📅", "⏰", "⚙\uFE0F", "🔒", "🔑", "📦", "🚀",       "⭐\uFE0F", "❗\uFE0F", "❓"}),
      group("Sonstiges", {"☕\uFE0F", "🍕", "🍺", "🎂", "🌧\uFE0F", "☀\uFE0F", "🌙", "🚗", "✈\uFE0F",
                          "🏠", "💰", "📈", "📉", "🎵", "⚽\uFE0F", "🐾"}),
  };
  return groups;
}

// Builds a new list on each call. The map keys "name" and "emoji" are what QML reads, so renaming
// one breaks the views without a compile error.
QVariantList EmojiCatalog::groups() {
  QVariantList list;
  for (const auto& group : emojiGroups())
    list.append(QVariantMap{{"name", group.name}, {"emoji", group.emoji}});
  return list;
}

}  // namespace tavrin_app
