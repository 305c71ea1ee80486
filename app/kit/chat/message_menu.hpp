#pragma once
// The context menus of a message, as tables: what the chat pane's menu and
// the thread sheet's menu offer for a message in a given state, in order. The
// views only present the entries and carry out the chosen action.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstdint>
#include <optional>
#include <vector>

#include "chat/chat_sheets.hpp"
#include "xbind/app_types.hpp"

namespace tavrin_app::message_menu {

enum class Action {
  react,      // the entry's emoji
  moreEmoji,  // the emoji picker for this message
  copy,
  reply,
  replyInThread,
  forward,
  cloudSave,  // the first attachment into the file cloud
  pin,        // pins or unpins
  edit,
  remove,
  retry,    // a failed send, sent again
  discard,  // a failed send, taken off the timeline
  separator,
};

struct Entry {
  Action action = Action::separator;
  QString text;
  QString symbol;
  bool destructive = false;
  QString emoji;               // react only
  std::vector<Entry> entries;  // a submenu's entries; empty for a plain entry
  friend bool operator==(const Entry&, const Entry&) = default;
};

// Where a message stands on the user's side.
enum class SendState { server, pending, failed };

struct ChatContext {
  std::int64_t currentUserId = 0;
  bool mayManageParticipants = false;
  // The file cloud's "can save" right; absent while its status is not loaded.
  std::optional<bool> cloudCanSave{};
  ChatSheetSet sheets = ChatSheetSet::built();
};

// The chat pane's menu of `message`: nothing for a deleted message, a system
// notice or a send still in flight; retry and discard for a failed send.
std::vector<Entry> chatMenu(const binding::FfiMessage& message, SendState state,
                            const ChatContext& context, const QStringList& quickEmojis);

// The thread sheet's menu, root included: reactions, copy, and delete on the
// user's own messages; nothing for a deleted message.
std::vector<Entry> threadMenu(const binding::FfiMessage& message, std::int64_t currentUserId,
                              const QStringList& quickEmojis);

QString actionName(Action action);
// {action, text, symbol, destructive, emoji, entries} per entry, for QML.
QVariantList toVariant(const std::vector<Entry>& entries);

}  // namespace tavrin_app::message_menu
