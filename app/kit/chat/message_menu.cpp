/*
 * Decides which context menu entries a message offers and in which order. chatMenu and threadMenu
 * build tables of entries from the message, its send state and the user's rights; toVariant then
 * turns them into maps for QML, with actions named by actionName. Nothing is carried out here, so
 * the chosen action's name is all that links an entry to its effect.
 */
#include "chat/message_menu.hpp"

#include <QVariantMap>

namespace tavrin_app::message_menu {

namespace b = binding;

namespace {

// Labels hold umlauts and "…" and are therefore read as UTF-8; symbol names are plain ASCII.
Entry plain(Action action, const char* text, const char* symbol, bool destructive = false) {
  return {action, QString::fromUtf8(text), QString::fromLatin1(symbol), destructive, {}, {}};
}

// One entry per quick reaction, then "Mehr …" when the picker exists.
Entry reactions(const QStringList& quickEmojis, bool withPicker) {
  // The parent entry is a react action too, but has no emoji of its own; only its children carry
  // one.
  Entry menu = plain(Action::react, "Reaktion", "face.smiling");
  for (const auto& emoji : quickEmojis)
    menu.entries.push_back({Action::react, emoji, {}, false, emoji, {}});
  if (withPicker) {
    // A default entry is a separator. With six quick emojis and the picker, the submenu has eight
    // entries.
    menu.entries.push_back({});
    menu.entries.push_back(plain(Action::moreEmoji, "Mehr …", "ellipsis"));
  }
  return menu;
}

Entry copy() { return plain(Action::copy, "Kopieren", "doc.on.doc"); }
Entry remove() { return plain(Action::remove, "Löschen", "trash", true); }

}  // namespace

std::vector<Entry> chatMenu(const b::FfiMessage& message, SendState state,
                            const ChatContext& context, const QStringList& quickEmojis) {
  // A notice of the server is nobody's message.
  if (message.isDeleted || message.kind == "system" || state == SendState::pending) return {};
  // The send never reached the server: nothing but trying again or letting go.
  if (state == SendState::failed)
    return {plain(Action::retry, "Erneut senden", "arrow.clockwise"),
            plain(Action::discard, "Verwerfen", "trash", true)};

  const auto& sheets = context.sheets;
  const bool own = message.userId == context.currentUserId;
  // Only messages the server has get this far, as pending and failed sends have returned above.
  // The order of the pushes is the order on screen.
  std::vector<Entry> menu{reactions(quickEmojis, sheets.has(ChatSheet::emojiForReaction)), copy(),
                          plain(Action::reply, "Antworten", "arrowshape.turn.up.left")};
  if (sheets.has(ChatSheet::thread))
    menu.push_back(
        plain(Action::replyInThread, "Im Thread antworten", "bubble.left.and.bubble.right"));
  if (sheets.has(ChatSheet::forward))
    menu.push_back(plain(Action::forward, "Weiterleiten", "arrowshape.turn.up.forward"));
  // A right that is not loaded yet counts as no, so the entry stays hidden until the status is
  // known.
  if (context.cloudCanSave.value_or(false) && !message.attachments.empty())
    menu.push_back(plain(Action::cloudSave, "In File-Cloud sichern", "icloud.and.arrow.up"));
  // Both labels carry the same action, so whoever handles it must look at isPinned to know the
  // direction.
  if (context.mayManageParticipants)
    menu.push_back(message.isPinned ? plain(Action::pin, "Lösen", "pin.slash")
                                    : plain(Action::pin, "Anpinnen", "pin"));
  // Editing needs a text message of the user's own, whereas deleting works for any kind of their
  // own.
  if (own && message.kind == "text") menu.push_back(plain(Action::edit, "Bearbeiten", "pencil"));
  if (own) menu.push_back(remove());
  return menu;
}

std::vector<Entry> threadMenu(const b::FfiMessage& message, std::int64_t currentUserId,
                              const QStringList& quickEmojis) {
  if (message.isDeleted) return {};
  // Without the picker, the submenu holds just the quick emojis and no separator.
  std::vector<Entry> menu{reactions(quickEmojis, false), copy()};
  if (message.userId == currentUserId) menu.push_back(remove());
  return menu;
}

QString actionName(Action action) {
  switch (action) {
    case Action::react: return QStringLiteral("react");
    case Action::moreEmoji: return QStringLiteral("moreEmoji");
    case Action::copy: return QStringLiteral("copy");
    case Action::reply: return QStringLiteral("reply");
    case Action::replyInThread: return QStringLiteral("replyInThread");
    case Action::forward: return QStringLiteral("forward");
    case Action::cloudSave: return QStringLiteral("cloudSave");
    case Action::pin: return QStringLiteral("pin");
    case Action::edit: return QStringLiteral("edit");
    // The one name that differs from its enumerator: QML must compare with "delete", not "remove".
    case Action::remove: return QStringLiteral("delete");
    case Action::retry: return QStringLiteral("retry");
    case Action::discard: return QStringLiteral("discard");
    case Action::separator: break;
  }
  return QStringLiteral("separator");
}

// Calls itself for submenus and ends at entries without children. Every map has all six keys, so a
// plain entry has an empty "entries" list rather than undefined.
QVariantList toVariant(const std::vector<Entry>& entries) {
  QVariantList list;
  for (const auto& entry : entries)
    list.append(QVariantMap{{"action", actionName(entry.action)},
                            {"text", entry.text},
                            {"symbol", entry.symbol},
                            {"destructive", entry.destructive},
                            {"emoji", entry.emoji},
                            {"entries", toVariant(entry.entries)}});
  return list;
}

}  // namespace tavrin_app::message_menu
