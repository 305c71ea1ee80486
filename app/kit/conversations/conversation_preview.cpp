/*
 * Picks the preview text along two paths. With an attachment record at hand, its MIME type and
 * kind decide the label; with only a text, the file extension does. A live message tries the
 * record first, then the text, and falls back to its body, while a loaded message uses the record
 * path alone. Both paths share the labels from the header, and nothing is kept between calls.
 */
#include "conversations/conversation_preview.hpp"

#include <algorithm>
#include <array>

#include "xbind/app_proxies.hpp"

namespace tavrin_app::vorschau {
namespace {

// Lower case only: ausDateiname lowers the extension before it searches these lists, so an
// upper-case entry would never match.
constexpr std::array<std::string_view, 5> kBildEndungen = {"jpg", "jpeg", "png", "gif", "webp"};
constexpr std::array<std::string_view, 4> kTonEndungen = {"mp3", "ogg", "wav", "m4a"};
// mp4 and webm count as plain files here: only a live video attachment is
// labelled as a video.
constexpr std::array<std::string_view, 15> kSonstEndungen = {"mp4", "webm", "pdf", "doc", "docx",
                                                             "xls", "xlsx", "txt", "zip", "pptx",
                                                             "ppt", "odt",  "ods", "odp", "csv"};

// Longer texts are not taken for file names.
constexpr std::size_t kMaxNameLength = 120;

bool isNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& set, std::string_view value) {
  return std::find(set.begin(), set.end(), value) != set.end();
}

bool startsWith(std::string_view text, std::string_view prefix) {
  // substr clamps to the text's length, so a text shorter than the prefix compares unequal instead
  // of throwing.
  return text.substr(0, prefix.size()) == prefix;
}

// Named as the chat names it: the name the sender gave, else the stored one.
template <typename Attachment>
std::string fuerAnhang(const Attachment& attachment) {
  if (startsWith(attachment.mimeType, "image/")) return std::string(kBild);
  switch (binding::attachmentKind(attachment.mimeType, attachment.waveform)) {
    case binding::FfiAttachmentKind::voice: return std::string(kSprachnachricht);
    case binding::FfiAttachmentKind::video: return std::string(kVideo);
    default: break;
  }
  const std::string& name =
      attachment.originalName.empty() ? attachment.filename : attachment.originalName;
  return std::string(kDateiPraefix) + name;
}

}  // namespace

bool istDateiname(std::string_view text) {
  // Only ASCII passes the character test, so bytes count as characters.
  if (text.size() > kMaxNameLength) return false;
  if (!std::all_of(text.begin(), text.end(), isNameCharacter)) return false;
  // An empty text passes the character test but has no dot, so it ends as false. ".env" fails on
  // the leading dot; "foto." passes here and gets no label later, its extension being empty.
  const auto dot = text.rfind('.');
  return dot != std::string_view::npos && dot != 0;
}

std::optional<std::string> ausDateiname(std::string_view text) {
  if (!istDateiname(text)) return std::nullopt;
  // istDateiname has made sure of a dot, so rfind cannot return npos here. "Foto.JPG" yields
  // "jpg", "a.tar.gz" only "gz", which is in no list.
  std::string extension(text.substr(text.rfind('.') + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; });
  if (contains(kBildEndungen, extension)) return std::string(kBild);
  if (contains(kTonEndungen, extension)) return std::string(kSprachnachricht);
  if (contains(kSonstEndungen, extension)) return std::string(kDateiPraefix) + std::string(text);
  return std::nullopt;
}

std::string fuerEreignis(const binding::FfiWsMessage& message) {
  if (message.attachment) return fuerAnhang(*message.attachment);
  // A typed text stays as written even when it looks like a file name, such as "bild.jpg".
  if (message.kind == "text") return message.body;
  return ausDateiname(message.body).value_or(message.body);
}

std::optional<std::string> fuerAnhangVon(const binding::FfiMessage& message) {
  if (message.attachments.empty()) return std::nullopt;
  return fuerAnhang(message.attachments.front());
}

}  // namespace tavrin_app::vorschau
