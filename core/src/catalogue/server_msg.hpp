#pragma once
// Translation of the server's error texts. Raw server texts never reach the
// user: a text is shown only when the built-in catalogue knows it in the
// request language (shortened when it carries free server text), or, for
// German, when a fixed German replacement covers it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tavrin_core::catalogue::server_msg {

// The user text for a raw server error text in the request language, or none.
std::optional<std::string> localize_in(std::string_view text, std::string_view language);

// A catalogue text with placeholders such as "{n}", split up:
// stuecke.size() == platzhalter.size() + 1.
struct Muster {
  std::vector<std::string> stuecke;
  std::vector<std::string> platzhalter;

  bool operator==(const Muster&) const = default;
};

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    return std::hash<std::string_view>{}(text);
  }
};
using TextMenge = std::unordered_set<std::string, TextHash, std::equal_to<>>;

// What one language of the catalogue knows.
struct Bekannt {
  std::vector<Muster> muster;  // texts with placeholders, in catalogue order, once per row
  TextMenge exakt;             // texts without placeholders, trimmed
};

// Language code (exact, case-sensitive) to what the catalogue knows in it.
using Katalog = std::unordered_map<std::string, Bekannt, TextHash, std::equal_to<>>;

// Reads a catalogue text: comment lines start with "#", the line "#SPRACHEN"
// TAB codes... names the language columns, data rows are TAB-separated with the
// texts from the fifth column on; "dynamisch" rows carry no text.
Katalog lies_katalog(std::string_view katalog_text);

// The pattern of a catalogue text, or none when it has no complete "{...}".
std::optional<Muster> muster_aus(std::string_view text);

// localize_in against a given catalogue instead of the built-in one.
std::optional<std::string> localize_in(const Katalog& katalog, std::string_view text,
                                       std::string_view language);

// The unsigned number between prefix and suffix (an optional "+", then digits
// only, no overflow), or none.
std::optional<std::uint64_t> zahl_zwischen(std::string_view text, std::string_view prefix,
                                           std::string_view suffix);

// "in einer Sekunde" for 1, else "in <n> <unit>".
std::string in_zeit(std::uint64_t n, std::string_view one_phrase, std::string_view unit);

namespace bekannte {
// The built-in catalogue, read once per process at first use and never changed
// afterwards, so readers need no lock.
struct Alle {
  const Katalog& operator*() const;
  const Katalog* operator->() const { return &**this; }
};
inline constexpr Alle ALLE{};
}  // namespace bekannte

// English server text and its German replacement.
struct ErsatzPaar {
  std::string_view englisch;
  std::string_view deutsch;
};
inline constexpr std::size_t ERSATZ_DE_ANZAHL = 206;

// For requests that only a faulty or outdated client makes.
inline constexpr std::string_view APP_FEHLER =
    "Die App hat eine ungültige Anfrage gestellt. Bitte die App aktualisieren.";
extern const std::array<ErsatzPaar, ERSATZ_DE_ANZAHL> ERSATZ_DE;

}  // namespace tavrin_core::catalogue::server_msg
