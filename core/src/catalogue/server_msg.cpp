/*
 * Decides which text, if any, the user sees for a raw server error text. lies_katalog turns the
 * tab-separated catalogue into one entry per language: a set of exact texts and a list of patterns
 * split at their placeholders. localize_in trims the server text and tries the exact set, then the
 * patterns in order, and for "de" the fixed German replacements last. A pattern with only number
 * placeholders gives the text back whole, one with a free placeholder gives it cut before that
 * value. The built-in catalogue is parsed at first use and only read after that.
 */
#include "catalogue/server_msg.hpp"

#include <algorithm>
#include <charconv>

#include "embedded/katalog.hpp"
#include "utf8.hpp"

namespace tavrin_core::catalogue::server_msg {
namespace {

constexpr std::string_view SPRACHZEILE = "#SPRACHEN\t";
constexpr std::size_t ERSTE_TEXTSPALTE = 4;

// The pieces are views into `text`, which must outlive them. Empty pieces are kept, so "a", TAB,
// TAB, "b" gives three and column numbers stay right. Even an empty text gives one piece, so
// front() is valid on the result.
std::vector<std::string_view> teile(std::string_view text, char trenner) {
  std::vector<std::string_view> teile;
  while (true) {
    const auto pos = text.find(trenner);
    teile.push_back(text.substr(0, pos));
    if (pos == std::string_view::npos) return teile;
    text.remove_prefix(pos + 1);
  }
}

std::vector<std::string_view> zeilen(std::string_view text) {
  auto zeilen = teile(text, '\n');
  // Only a CR that a LF follows belongs to the line end; the last piece has none.
  for (std::size_t i = 0; i + 1 < zeilen.size(); ++i) {
    if (zeilen[i].ends_with('\r')) zeilen[i].remove_suffix(1);
  }
  return zeilen;
}

// The first language line counts. Without one there are no languages, and lies_katalog returns an
// empty catalogue.
std::vector<std::string_view> sprachen_aus(const std::vector<std::string_view>& zeilen) {
  for (const auto zeile : zeilen) {
    if (zeile.starts_with(SPRACHZEILE)) return teile(zeile.substr(SPRACHZEILE.size()), '\t');
  }
  return {};
}

// True for an empty text as well, so both callers reject empty values themselves.
bool nur_ziffern(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// Any other placeholder name counts as free server text, and passe then cuts the message there.
bool ist_zahl_platzhalter(std::string_view name) { return name == "n" || name == "code"; }

// Rebuilds the message up to the first free placeholder and closes it as a sentence. "Upload
// failed: {reason}" first gives "Upload failed: ", then loses the space and the colon, and ends as
// "Upload failed."
std::string gekuerzt(const Muster& muster, const std::vector<std::string_view>& werte,
                     std::size_t erster_freier) {
  std::string ergebnis = muster.stuecke.front();
  for (std::size_t i = 0; i < erster_freier; ++i) {
    ergebnis += werte[i];
    ergebnis += muster.stuecke[i + 1];
  }
  std::string_view ende = utf8::trim_white_space_end(ergebnis);
  while (ende.ends_with(':')) ende.remove_suffix(1);
  // Trimmed again for a space before the colon. `ende` still starts where `ergebnis` does, so its
  // size is the length to keep.
  ende = utf8::trim_white_space_end(ende);
  ergebnis.resize(ende.size());
  if (!ergebnis.ends_with('.') && !ergebnis.ends_with('!') && !ergebnis.ends_with('?')) {
    ergebnis += '.';
  }
  return ergebnis;
}

// Matches the text against the pieces from left to right without going back: a middle piece is
// taken where it first occurs, and the text before it is the value. "Wait {n} seconds." on "Wait
// 30 seconds." leaves "30 seconds." after the first piece, and the value is "30".
std::optional<std::string> passe(const Muster& muster, std::string_view t) {
  if (!t.starts_with(muster.stuecke.front())) return std::nullopt;
  std::string_view rest = t.substr(muster.stuecke.front().size());
  std::vector<std::string_view> werte;
  werte.reserve(muster.platzhalter.size());
  for (std::size_t i = 1; i < muster.stuecke.size(); ++i) {
    const std::string_view stueck = muster.stuecke[i];
    std::string_view wert;
    // The last piece must close the text, so it is compared at the end and not searched for. If it
    // is empty, the last placeholder takes all that is left.
    if (i + 1 == muster.stuecke.size()) {
      if (!rest.ends_with(stueck)) return std::nullopt;
      wert = rest.substr(0, rest.size() - stueck.size());
      rest = {};
    } else {
      const auto pos = rest.find(stueck);
      if (pos == std::string_view::npos) return std::nullopt;
      wert = rest.substr(0, pos);
      rest.remove_prefix(pos + stueck.size());
    }
    // Placeholders side by side therefore never match: the empty piece between them is found at 0
    // and leaves an empty value.
    if (wert.empty()) return std::nullopt;
    werte.push_back(wert);
  }

  const auto freier = std::ranges::find_if_not(muster.platzhalter, ist_zahl_platzhalter);
  if (freier == muster.platzhalter.end()) {
    // Numbers are shown as the server sent them; anything else is not this message.
    if (!std::ranges::all_of(werte, nur_ziffern)) return std::nullopt;
    return std::string(t);
  }
  // Free server text is cut away: it may be anything, in any language.
  return gekuerzt(muster, werte, static_cast<std::size_t>(freier - muster.platzhalter.begin()));
}

// The prefix and number tests run before the table, so they win over an equal entry there. A text
// whose number does not parse falls through to the later tests. With 1 second the answer says "in
// einer Sekunde", with 30 "in 30 Sekunden".
std::optional<std::string> deutscher_ersatz(std::string_view t) {
  if (t.starts_with("Chunk upload failed")) {
    return std::string(
        "Ein Teil der Datei konnte nicht übertragen werden. Bitte erneut versuchen.");
  }
  if (t.starts_with("Unknown system action") || t.starts_with("Unknown wizard step action")) {
    return std::string(APP_FEHLER);
  }
  if (const auto n = zahl_zwischen(t, "Too many requests. Please try again in ", " seconds.")) {
    return "Zu viele Anfragen. Bitte " + in_zeit(*n, "einer Sekunde", "Sekunden") +
           " erneut versuchen.";
  }
  if (const auto n =
          zahl_zwischen(t, "Too many login attempts. Please try again in ", " minutes.")) {
    return "Zu viele Anmeldeversuche. Bitte " + in_zeit(*n, "einer Minute", "Minuten") +
           " erneut versuchen.";
  }
  if (t.starts_with("Saving to the File Cloud failed")) {
    return std::string("Das Sichern in die File-Cloud ist fehlgeschlagen.");
  }
  // The table needs the whole trimmed text, with the same case.
  const auto paar = std::ranges::find(ERSATZ_DE, t, &ErsatzPaar::englisch);
  if (paar != ERSATZ_DE.end()) return std::string(paar->deutsch);
  return std::nullopt;
}

}  // namespace

// "Wait {n} s" gives the pieces "Wait " and " s" and the placeholder "n". One "{" left open makes
// the whole text no pattern, even after complete placeholders, and lies_katalog then stores it as
// an exact text.
std::optional<Muster> muster_aus(std::string_view text) {
  if (text.find('{') == std::string_view::npos) return std::nullopt;
  Muster muster;
  while (true) {
    const auto auf = text.find('{');
    if (auf == std::string_view::npos) break;
    const auto zu = text.find('}', auf + 1);
    if (zu == std::string_view::npos) return std::nullopt;
    muster.stuecke.emplace_back(text.substr(0, auf));
    muster.platzhalter.emplace_back(text.substr(auf + 1, zu - auf - 1));
    text.remove_prefix(zu + 1);
  }
  // Added even when empty: passe and gekuerzt rely on one more piece than placeholders when they
  // read the piece after a value.
  muster.stuecke.emplace_back(text);
  return muster;
}

Katalog lies_katalog(std::string_view katalog_text) {
  const auto alle_zeilen = zeilen(katalog_text);
  const auto sprachen = sprachen_aus(alle_zeilen);
  Katalog katalog;
  // Every code gets its entry before the rows are read, so the find in the loop below cannot miss.
  // A repeated code shares one entry.
  for (const auto code : sprachen) katalog.try_emplace(std::string(code));

  for (const auto zeile : alle_zeilen) {
    if (zeile.empty() || zeile.starts_with('#') || utf8::trim_white_space(zeile).empty()) continue;
    const auto spalten = teile(zeile, '\t');
    if (spalten.front() == "dynamisch") continue;
    for (std::size_t i = 0; i < sprachen.size(); ++i) {
      // With two languages the texts stand in columns 4 and 5, counted from 0. A row that ends
      // after column 4 simply has no text for the second language.
      const std::size_t spalte = ERSTE_TEXTSPALTE + i;
      const auto text =
          spalte < spalten.size() ? utf8::trim_white_space(spalten[spalte]) : std::string_view{};
      if (text.empty()) continue;
      auto& bekannt = katalog.find(sprachen[i])->second;
      if (auto muster = muster_aus(text)) {
        bekannt.muster.push_back(std::move(*muster));
      } else {
        bekannt.exakt.emplace(text);
      }
    }
  }
  return katalog;
}

// The result is the trimmed text, not the text as passed. No other language is tried when the
// requested one has no match, and "de" reaches its replacements even if the catalogue has no such
// column.
std::optional<std::string> localize_in(const Katalog& katalog, std::string_view text,
                                       std::string_view language) {
  const auto t = utf8::trim_white_space(text);
  if (t.empty()) return std::nullopt;
  if (const auto eintrag = katalog.find(language); eintrag != katalog.end()) {
    const Bekannt& bekannt = eintrag->second;
    if (bekannt.exakt.contains(t)) return std::string(t);
    for (const auto& muster : bekannt.muster) {
      if (auto ergebnis = passe(muster, t)) return ergebnis;
    }
  }
  if (language == "de") return deutscher_ersatz(t);
  return std::nullopt;
}

std::optional<std::string> localize_in(std::string_view text, std::string_view language) {
  // Nothing to look up: spare the first caller reading the catalogue.
  if (utf8::trim_white_space(text).empty()) return std::nullopt;
  return localize_in(*bekannte::ALLE, text, language);
}

std::optional<std::uint64_t> zahl_zwischen(std::string_view text, std::string_view prefix,
                                           std::string_view suffix) {
  // The strict size test leaves at least one character for the number and keeps prefix and suffix
  // from overlapping, so the subtraction below cannot wrap.
  if (text.size() <= prefix.size() + suffix.size() || !text.starts_with(prefix) ||
      !text.ends_with(suffix)) {
    return std::nullopt;
  }
  auto zahl = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
  if (zahl.starts_with('+')) zahl.remove_prefix(1);
  if (zahl.empty() || !nur_ziffern(zahl)) return std::nullopt;
  std::uint64_t wert = 0;
  const auto [ende, fehler] = std::from_chars(zahl.data(), zahl.data() + zahl.size(), wert);
  // Digits alone are not enough: 18446744073709551616 is one above the 64-bit range, and
  // from_chars reports it as an error.
  if (fehler != std::errc{} || ende != zahl.data() + zahl.size()) return std::nullopt;
  return wert;
}

std::string in_zeit(std::uint64_t n, std::string_view one_phrase, std::string_view unit) {
  if (n == 1) return "in " + std::string(one_phrase);
  return "in " + std::to_string(n) + " " + std::string(unit);
}

namespace bekannte {
const Katalog& Alle::operator*() const {
  // A function-local static: the first caller reads, concurrent first callers wait.
  static const Katalog katalog = lies_katalog(embedded::katalog);
  return katalog;
}
}  // namespace bekannte

}  // namespace tavrin_core::catalogue::server_msg
