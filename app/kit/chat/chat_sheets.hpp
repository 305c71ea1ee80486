#pragma once
// The sheets the chat pane can present, and which of them exist in this
// build. A feature that brings its sheet marks it here; until then nothing
// offers to open it (no menu entry, no button), so the user never meets an
// entry that does nothing.
#include <QString>
#include <initializer_list>
#include <optional>

namespace tavrin_app {

enum class ChatSheet {
  partnerInfo,
  groupInfo,
  secureChat,
  thread,
  forward,
  channels,
  scheduleCompose,
  scheduledList,
  emojiForReaction,
  emojiForDraft,
  videoPlayer,
  imageViewer,
};

// The sheet's name as QML asks for it ("thread", "emojiForDraft", …).
QString chatSheetName(ChatSheet sheet);
std::optional<ChatSheet> chatSheetNamed(const QString& name);

// Whether the sheet exists in this build.
bool chatSheetBuilt(ChatSheet sheet);

// Which sheets a caller may offer.
class ChatSheetSet {
 public:
  ChatSheetSet() = default;
  ChatSheetSet(std::initializer_list<ChatSheet> sheets) {
    for (const auto sheet : sheets) bits_ |= bit(sheet);
  }
  // The sheets this build has.
  static ChatSheetSet built();
  bool has(ChatSheet sheet) const { return (bits_ & bit(sheet)) != 0; }

 private:
  static unsigned bit(ChatSheet sheet) { return 1u << static_cast<unsigned>(sheet); }
  unsigned bits_ = 0;
};

}  // namespace tavrin_app
