#pragma once
// The one-line preview under a conversation's title: attachments get a short
// German label instead of a raw file name. Stateless; safe on any thread.
#include <optional>
#include <string>
#include <string_view>

#include "xbind/app_types.hpp"

namespace tavrin_app::vorschau {

inline constexpr std::string_view kBild = "\U0001F4F7 Bild";
inline constexpr std::string_view kSprachnachricht = "\U0001F3A4 Sprachnachricht";
inline constexpr std::string_view kVideo = "\U0001F3AC Video";
inline constexpr std::string_view kDateiPraefix = "\U0001F4CE ";

// Whether a text is a bare file name (ASCII name characters, a dot not in
// front), whatever its extension: how the server lists a message that is only
// an attachment, by its stored name.
bool istDateiname(std::string_view text);

// The label for a text that is a bare file name with a known extension (as the
// server reports attachments in its list); nothing for anything else.
std::optional<std::string> ausDateiname(std::string_view text);

// The preview of a live message; never empty-handed: plain text stays as it is.
std::string fuerEreignis(const binding::FfiWsMessage& message);

// The preview of a loaded message's first attachment, named as the chat names
// it; nothing for a message without one.
std::optional<std::string> fuerAnhangVon(const binding::FfiMessage& message);

}  // namespace tavrin_app::vorschau
