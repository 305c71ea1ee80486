/*
 * One constant table ties a sheet's enum value to its name and its built flag. Lookups by enum
 * value index the table directly, the lookup by name scans it, and the set of built sheets is
 * collected from its flags.
 */
#include "chat/chat_sheets.hpp"

#include <array>

namespace tavrin_app {

namespace {

struct SheetRow {
  ChatSheet sheet;
  const char* name;
  bool built;
};

// A new sheet needs its row at the same position as its enumerator; a row out of place stops the
// build at the assert below.
constexpr std::array kSheets{
    SheetRow{ChatSheet::partnerInfo, "partnerInfo", true},
    SheetRow{ChatSheet::groupInfo, "groupInfo", true},
    SheetRow{ChatSheet::secureChat, "secureChat", true},
    SheetRow{ChatSheet::thread, "thread", true},
    SheetRow{ChatSheet::forward, "forward", true},
    SheetRow{ChatSheet::channels, "channels", true},
    SheetRow{ChatSheet::scheduleCompose, "scheduleCompose", true},
    SheetRow{ChatSheet::scheduledList, "scheduledList", true},
    SheetRow{ChatSheet::emojiForReaction, "emojiForReaction", true},
    SheetRow{ChatSheet::emojiForDraft, "emojiForDraft", true},
    SheetRow{ChatSheet::videoPlayer, "videoPlayer", true},
    SheetRow{ChatSheet::imageViewer, "imageViewer", true},
};

constexpr bool inEnumOrder() {
  for (std::size_t i = 0; i < kSheets.size(); ++i)
    if (static_cast<std::size_t>(kSheets[i].sheet) != i) return false;
  return true;
}
static_assert(inEnumOrder(), "rowOf indexes the table by the enum's value");

const SheetRow& rowOf(ChatSheet sheet) { return kSheets[static_cast<std::size_t>(sheet)]; }

}  // namespace

QString chatSheetName(ChatSheet sheet) { return QString::fromLatin1(rowOf(sheet).name); }

// The comparison is case-sensitive, and an unknown or empty name gives nullopt.
std::optional<ChatSheet> chatSheetNamed(const QString& name) {
  for (const auto& row : kSheets)
    if (name == QLatin1String(row.name)) return row.sheet;
  return std::nullopt;
}

bool chatSheetBuilt(ChatSheet sheet) { return rowOf(sheet).built; }

ChatSheetSet ChatSheetSet::built() {
  ChatSheetSet set;
  // One bit per enum value: thread has the value 3, so it sets 1 << 3 = 8.
  for (const auto& row : kSheets)
    if (row.built) set.bits_ |= bit(row.sheet);
  return set;
}

}  // namespace tavrin_app
