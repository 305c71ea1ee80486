/*
 * Checks how a server message becomes the text shown to a user, from parsing the catalogue to the
 * lookup. lies_katalog turns tab-separated rows into exact texts and an ordered list of patterns
 * per language; localize_in trims a message, tries the exact texts before the patterns, and for
 * "de" also draws on German replacements for English messages. The table tests run that path
 * against the built-in catalogue and against small ones made here. The other tests pin catalogue
 * sizes and the helpers that split patterns, read numbers, phrase durations and trim white space.
 */
#include "catalogue/server_msg.hpp"
#include "utf8.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace server_msg_test {
namespace {

using tavrin_core::catalogue::server_msg::ERSATZ_DE;
using tavrin_core::catalogue::server_msg::in_zeit;
using tavrin_core::catalogue::server_msg::Katalog;
using tavrin_core::catalogue::server_msg::lies_katalog;
using tavrin_core::catalogue::server_msg::localize_in;
using tavrin_core::catalogue::server_msg::Muster;
using tavrin_core::catalogue::server_msg::muster_aus;
using tavrin_core::catalogue::server_msg::zahl_zwischen;
using tavrin_core::utf8::trim_white_space;
namespace bekannte = tavrin_core::catalogue::server_msg::bekannte;

constexpr const char* APP_FEHLER =
    "Die App hat eine ungültige Anfrage gestellt. Bitte die App aktualisieren.";

// One message and what localize_in must return for it. An empty erwartet means that no text is
// found. The name becomes part of the gtest test name, so it has to be unique and made of ASCII
// letters, digits and underscores.
struct Fall {
  const char* name;
  std::string text;
  const char* sprache;
  std::optional<std::string> erwartet;
};

std::ostream& operator<<(std::ostream& out, const Fall& fall) { return out << fall.name; }

class MitEingebautemKatalog : public testing::TestWithParam<Fall> {};

TEST_P(MitEingebautemKatalog, GibtDenErwartetenText) {
  const auto& fall = GetParam();
  EXPECT_EQ(localize_in(fall.text, fall.sprache), fall.erwartet) << fall.text;
}

// Placeholders in the German patterns take ASCII digits alone, so "3x", "-3" and an empty gap
// leave the message unknown. The English replacements parse the number instead: "+5" becomes 5, 1
// becomes "einer Sekunde", and 18446744073709551616, which is 2^64, no longer fits and gives no
// text, while the value one below it does. Case counts in messages and in language codes, so "EN"
// finds nothing.
INSTANTIATE_TEST_SUITE_P(
    ServerMsg, MitEingebautemKatalog,
    testing::Values(
        // Exact texts, trimmed.
        Fall{"exakt_getrimmt", "  Ungültige Anmeldedaten.  ", "de", "Ungültige Anmeldedaten."},
        Fall{"unicode_leerraum", "\xC2\xA0\xE3\x80\x80Ungültige Anmeldedaten.\xE2\x80\xA8\t", "de",
             "Ungültige Anmeldedaten."},
        Fall{"leer", "", "de", std::nullopt},
        Fall{"nur_leerraum", "  \t\n\xC2\xA0 ", "de", std::nullopt},
        Fall{"deutsch_bleibt", "Unbekannte Aktion.", "de", "Unbekannte Aktion."},
        Fall{"deutsch_gross_klein", "unbekannte Aktion.", "de", std::nullopt},
        // Number placeholders: the text stays as the server sent it.
        Fall{"sekunden", "Zu viele Anfragen. Bitte in 30 Sekunden erneut versuchen.", "de",
             "Zu viele Anfragen. Bitte in 30 Sekunden erneut versuchen."},
        Fall{"sekunden_buchstabe", "Zu viele Anfragen. Bitte in 3x Sekunden erneut versuchen.",
             "de", std::nullopt},
        Fall{"sekunden_minus", "Zu viele Anfragen. Bitte in -3 Sekunden erneut versuchen.", "de",
             std::nullopt},
        Fall{"sekunden_leer", "Zu viele Anfragen. Bitte in  Sekunden erneut versuchen.", "de",
             std::nullopt},
        Fall{"minuten", "Zu viele Anmeldeversuche. Bitte in 15 Minuten erneut versuchen.", "de",
             "Zu viele Anmeldeversuche. Bitte in 15 Minuten erneut versuchen."},
        Fall{"code", "Das Hochladen des Teilstücks ist fehlgeschlagen (Fehler 17).", "de",
             "Das Hochladen des Teilstücks ist fehlgeschlagen (Fehler 17)."},
        // Free server text is cut away.
        Fall{"grund", "Das Sichern in die File-Cloud ist fehlgeschlagen: Kontingent erschöpft",
             "de", "Das Sichern in die File-Cloud ist fehlgeschlagen."},
        Fall{"grund_fehlt", "Das Sichern in die File-Cloud ist fehlgeschlagen:", "de",
             std::nullopt},
        // German fallbacks for English texts.
        Fall{"sekunde_eins", "Too many requests. Please try again in 1 seconds.", "de",
             "Zu viele Anfragen. Bitte in einer Sekunde erneut versuchen."},
        Fall{"sekunden_45", "Too many requests. Please try again in 45 seconds.", "de",
             "Zu viele Anfragen. Bitte in 45 Sekunden erneut versuchen."},
        Fall{"sekunden_plus", "Too many requests. Please try again in +5 seconds.", "de",
             "Zu viele Anfragen. Bitte in 5 Sekunden erneut versuchen."},
        Fall{"sekunden_null", "Too many requests. Please try again in 0 seconds.", "de",
             "Zu viele Anfragen. Bitte in 0 Sekunden erneut versuchen."},
        Fall{"sekunden_en_minus", "Too many requests. Please try again in -5 seconds.", "de",
             std::nullopt},
        Fall{"sekunden_ueberlauf",
             "Too many requests. Please try again in 18446744073709551616 seconds.", "de",
             std::nullopt},
        Fall{"sekunden_groesste",
             "Too many requests. Please try again in 18446744073709551615 seconds.", "de",
             "Zu viele Anfragen. Bitte in 18446744073709551615 Sekunden erneut versuchen."},
        Fall{"minute_eins", "Too many login attempts. Please try again in 1 minutes.", "de",
             "Zu viele Anmeldeversuche. Bitte in einer Minute erneut versuchen."},
        Fall{"chunk", "Chunk upload failed (code 7).", "de",
             "Ein Teil der Datei konnte nicht übertragen werden. Bitte erneut versuchen."},
        Fall{"system_aktion", "Unknown system action: x", "de", APP_FEHLER},
        Fall{"wizard_aktion", "Unknown wizard step action 'next'", "de", APP_FEHLER},
        Fall{"sichern_englisch", "Saving to the File Cloud failed: disk full", "de",
             "Das Sichern in die File-Cloud ist fehlgeschlagen."},
        Fall{"nicht_angemeldet", "Not authenticated.", "de",
             "Nicht angemeldet. Bitte neu anmelden."},
        Fall{"unbekannte_aktion_en", "Unknown action.", "de",
             "Diese Funktion kennt der Server nicht. Bitte die App aktualisieren."},
        Fall{"anmeldedaten_blank", "Invalid credentials. ", "de",
             "Benutzername oder Passwort ist falsch."},
        Fall{"anmeldedaten_klein", "invalid credentials.", "de", std::nullopt},
        Fall{"token", "Token invalid or expired.", "de",
             "Die Sitzung ist abgelaufen. Bitte neu anmelden."},
        Fall{"zu_lang", "Message too long (max 10000 chars).", "de",
             "Die Nachricht ist zu lang (höchstens 10.000 Zeichen)."},
        Fall{"foederation", "federation_disabled", "de",
             "Die Verbindung zu anderen Servern ist abgeschaltet."},
        Fall{"sekunde_wort", "Too many requests. Please try again in one second.", "de",
             "Zu viele Anfragen. Bitte in einer Sekunde erneut versuchen."},
        Fall{"push_plattform", "push_platform must be \"apns\" or \"fcm\".", "de", APP_FEHLER},
        Fall{"unbekannt", "Something went wrong.", "de", std::nullopt},
        // Other languages: only their own catalogue entry, no fallbacks.
        Fall{"en_bekannt", "Not authenticated.", "en", "Not authenticated."},
        Fall{"en_sekunden", "Too many requests. Please try again in 12 seconds.", "en",
             "Too many requests. Please try again in 12 seconds."},
        Fall{"en_sekunde_eins", "Too many requests. Please try again in 1 seconds.", "en",
             "Too many requests. Please try again in 1 seconds."},
        Fall{"en_grund", "Saving to the File Cloud failed: quota", "en",
             "Saving to the File Cloud failed."},
        Fall{"en_chunk_fremd", "Chunk upload failed (code x).", "en", std::nullopt},
        Fall{"fr_ohne_text", "Not authenticated.", "fr", std::nullopt},
        Fall{"fr_bekannt", "Le jeton est invalide ou a expiré.", "fr",
             "Le jeton est invalide ou a expiré."},
        Fall{"fr_grund", "L'enregistrement dans File Cloud a échoué : disque plein", "fr",
             "L'enregistrement dans File Cloud a échoué."},
        Fall{"tr_bekannt", "Bu sunucuda File Cloud yok.", "tr", "Bu sunucuda File Cloud yok."},
        Fall{"fr_deutsch", "Ungültige Anmeldedaten.", "fr", std::nullopt},
        Fall{"sprache_fehlt", "Not authenticated.", "xx", std::nullopt},
        Fall{"sprache_gross", "Not authenticated.", "EN", std::nullopt},
        Fall{"sprache_leer", "Unbekannte Aktion.", "", std::nullopt}),
    [](const testing::TestParamInfo<Fall>& fall) { return std::string(fall.param.name); });

// Fixed counts catch rows that the parser drops or merges as well as unintended edits. A
// deliberate change to the catalogue needs new numbers here.
TEST(ServerMsg, EingebauterKatalogHatDieErwartetenMengen) {
  const Katalog& katalog = *bekannte::ALLE;
  ASSERT_EQ(katalog.size(), 10U);
  EXPECT_EQ(katalog.at("de").exakt.size(), 157U);
  EXPECT_EQ(katalog.at("de").muster.size(), 9U);
  EXPECT_EQ(katalog.at("en").exakt.size(), 175U);
  EXPECT_EQ(katalog.at("en").muster.size(), 9U);
  for (const char* sprache : {"cs", "es", "fr", "it", "nl", "pl", "pt", "tr"}) {
    EXPECT_EQ(katalog.at(sprache).exakt.size(), 51U) << sprache;
    EXPECT_EQ(katalog.at(sprache).muster.size(), 1U) << sprache;
  }
  // Every pattern's placeholders are the three the server fills.
  for (const auto& [sprache, bekannt] : katalog) {
    for (const auto& muster : bekannt.muster) {
      for (const auto& name : muster.platzhalter) {
        // A misspelt name would not fail at parsing. It would count as free text, so the message
        // would be cut off at it instead of being checked for digits.
        EXPECT_TRUE(name == "n" || name == "code" || name == "grund") << sprache << ": " << name;
      }
    }
  }
}

// The sets keep one copy of each wording, so the counts are of distinct texts: 206 English keys
// share 137 German sentences. The views point into ERSATZ_DE and copy nothing.
TEST(ServerMsg, ErsatzDecktJedenEnglischenKatalogtext) {
  std::set<std::string_view> englisch;
  std::set<std::string_view> deutsch;
  for (const auto& paar : ERSATZ_DE) {
    englisch.insert(paar.englisch);
    deutsch.insert(paar.deutsch);
    EXPECT_TRUE(paar.deutsch.ends_with('.')) << paar.deutsch;
  }
  EXPECT_EQ(englisch.size(), 206U);
  EXPECT_EQ(deutsch.size(), 137U);

  // The server's untranslated English texts all have a German replacement.
  const auto& katalog_englisch = bekannte::ALLE->at("en").exakt;
  // Counts the overlap from the other side. 175 is the whole set of exact English texts, so 206 -
  // 175 = 31 keys serve messages that this set does not list.
  std::size_t im_katalog = 0;
  for (const auto& text : katalog_englisch) {
    EXPECT_TRUE(englisch.contains(text)) << text;
  }
  for (const auto text : englisch) {
    if (katalog_englisch.contains(text)) ++im_katalog;
  }
  EXPECT_EQ(im_katalog, 175U);
}

// A key listed twice with different German texts fails for one of its pairs. A key with white
// space at its ends would fail too, because the message is trimmed before the lookup.
TEST(ServerMsg, JedesErsatzpaarWirdGefunden) {
  for (const auto& paar : ERSATZ_DE) {
    EXPECT_EQ(localize_in(paar.englisch, "de"), std::string(paar.deutsch)) << paar.englisch;
  }
}

TEST(ServerMsg, ErsterAufrufVonVielenThreadsLiestEinmal) {
  // All eight slots exist before a thread starts and each thread writes just its own, so the
  // vector needs no lock. Growing it from the threads would be a data race.
  std::vector<std::optional<std::string>> ergebnisse(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < ergebnisse.size(); ++i) {
    threads.emplace_back([&ergebnisse, i] {
      ergebnisse[i] = localize_in("Zu viele Anfragen. Bitte in 7 Sekunden erneut versuchen.", "de");
    });
  }
  // Joining has to come before the results are read, as it makes the threads' writes visible here.
  for (auto& thread : threads) thread.join();
  for (const auto& ergebnis : ergebnisse) {
    EXPECT_EQ(ergebnis, "Zu viele Anfragen. Bitte in 7 Sekunden erneut versuchen.");
  }
}

// Pattern rules, against small catalogues of one language "xx".
Katalog katalog_mit(const std::vector<std::string>& texte) {
  // The catalogue is built as text so that the real parser reads it. Without the language line no
  // language would exist. Four filler columns precede the text, which must hold no tab or line
  // break, and the order of the texts decides between competing patterns.
  std::string text = "#SPRACHEN\txx\n";
  for (const auto& t : texte) text += "mx_lang\tort\tschluessel\tquelle\t" + t + "\n";
  return lies_katalog(text);
}

struct MusterFall {
  const char* name;
  std::vector<std::string> katalog;
  std::string text;
  std::optional<std::string> erwartet;
};

std::ostream& operator<<(std::ostream& out, const MusterFall& fall) { return out << fall.name; }

class Musterregeln : public testing::TestWithParam<MusterFall> {};

TEST_P(Musterregeln, PasstWieBeschrieben) {
  const auto& fall = GetParam();
  // The language is "xx", so the German replacements stay out and the result comes from the small
  // catalogue alone.
  EXPECT_EQ(localize_in(katalog_mit(fall.katalog), fall.text, "xx"), fall.erwartet) << fall.text;
}

// Each literal part is taken at its first occurrence, with no second try: "a{n}b{n}c" on "a1b2b3c"
// reads 1 and then "2b3", which is no number. Adjacent placeholders leave the first one empty and
// are refused. A name other than n or code is free text: the message is cut before it, trailing
// colons and blanks go, and a full stop is added unless "!" or "?" ends it, so "Halt :: weil"
// gives "Halt.". Numbers in such a pattern are not checked.
INSTANTIATE_TEST_SUITE_P(
    ServerMsg, Musterregeln,
    testing::Values(
        MusterFall{"zahl_am_ende", {"Warte {n}"}, "Warte 12", "Warte 12"},
        MusterFall{"zahl_leer", {"Warte {n}"}, "Warte", std::nullopt},
        MusterFall{"zahl_am_anfang", {"{n} Sekunden."}, "5 Sekunden.", "5 Sekunden."},
        MusterFall{"nur_ascii_ziffern", {"Warte {n}."}, "Warte \xD9\xA3.", std::nullopt},
        MusterFall{"zwei_zahlen", {"{n} von {code}."}, "3 von 17.", "3 von 17."},
        MusterFall{"zwei_zahlen_eine_falsch", {"{n} von {code}."}, "3 von x.", std::nullopt},
        MusterFall{"nebeneinander", {"A {n}{code} B"}, "A 12 B", std::nullopt},
        MusterFall{"erstes_vorkommen", {"a{n}b{n}c"}, "a1b2b3c", std::nullopt},
        MusterFall{"erstes_vorkommen_passt", {"a{n}b{n}c"}, "a1b23c", "a1b23c"},
        MusterFall{"frei_abgeschnitten", {"Fehler: {grund}"}, "Fehler: alles kaputt", "Fehler."},
        MusterFall{"frei_mit_zahl_davor",
                   {"Teil {n} fehlt: {grund} (nochmal)"},
                   "Teil x fehlt: weg (nochmal)",
                   "Teil x fehlt."},
        MusterFall{"frei_doppelpunkte", {"Halt :: {grund}"}, "Halt :: weil", "Halt."},
        MusterFall{"frei_ausrufezeichen", {"Achtung! {grund}"}, "Achtung! da", "Achtung!"},
        MusterFall{"frei_fragezeichen", {"Wirklich? {grund}"}, "Wirklich? ja", "Wirklich?"},
        MusterFall{"frei_ganz", {"{grund}"}, "irgendwas", "."},
        MusterFall{"name_woertlich", {"Warte { n }."}, "Warte x.", "Warte."},
        MusterFall{"offene_klammer_exakt", {"Kaputt {n"}, "Kaputt {n", "Kaputt {n"},
        MusterFall{"offene_klammer_kein_muster", {"Kaputt {n"}, "Kaputt 5", std::nullopt},
        MusterFall{
            "erstes_muster_gewinnt", {"Fehler {grund}", "Fehler {n}"}, "Fehler 5", "Fehler."},
        MusterFall{
            "abgelehnt_dann_naechstes", {"Fehler {n}", "Fehler {grund}"}, "Fehler x", "Fehler."},
        MusterFall{"exakt_vor_muster", {"Fehler {grund}", "Fehler 5"}, "Fehler 5", "Fehler 5"}),
    [](const testing::TestParamInfo<MusterFall>& fall) { return std::string(fall.param.name); });

// A pattern holds one literal part more than it has names: part i stands before name i, and the
// last part after the final name. Empty parts are kept for that reason, so "{}{x}" yields three of
// them. A text without a complete placeholder is no pattern and can match just as an exact text.
TEST(ServerMsg, MusterZerlegung) {
  EXPECT_EQ(muster_aus("ohne"), std::nullopt);
  EXPECT_EQ(muster_aus("offen {n"), std::nullopt);
  EXPECT_EQ(muster_aus("a {n} b {code}"), (Muster{{"a ", " b ", ""}, {"n", "code"}}));
  EXPECT_EQ(muster_aus("{}{x}"), (Muster{{"", "", ""}, {"", "x"}}));
  EXPECT_EQ(muster_aus("a {n} b {"), std::nullopt);  // a later open brace spoils the whole text
  EXPECT_EQ(muster_aus("a}{n}"), (Muster{{"a}", ""}, {"n"}}));
}

// The first language line applies to the whole text, even to the row above it, and assigns the
// text columns from the fifth on to en, de and fr; the later line naming "it" has no effect. Rows
// of kind "dynamisch" are skipped, while an unknown kind is read like any other. A missing column
// adds nothing for its language.
TEST(ServerMsg, KatalogLesen) {
  const std::string text =
      "# Kommentar\r\n"
      "mx_lang\tort\tk\tq\tvor der Sprachzeile\r\n"
      "#SPRACHEN\ten\tde\tfr\r\n"
      "#SPRACHEN\tit\r\n"
      "\r\n"
      "   \t  \r\n"
      "literal\tort\t\tq\t  Not here.  \t\r\n"
      "dynamisch\tort\t\tq\tNie.\tNie.\r\n"
      "neue_art\tort\tk\tq\tNew.\tNeu.\tNouveau.\n"
      "mx_lang\tort\tk\tq\tShort.\n"
      "mx_lang\tort\tk\tq\tWait {n}.\tWarte {n}.\n"
      "mx_lang\tort\tk\tq\tWait {n}.\n"
      "mx_lang\tort\tk\tq\tLetzte ohne Zeilenende.\r";
  const Katalog katalog = lies_katalog(text);
  ASSERT_EQ(katalog.size(), 3U);
  EXPECT_EQ(katalog.at("en").exakt,
            (tavrin_core::catalogue::server_msg::TextMenge{
                "vor der Sprachzeile", "Not here.", "New.", "Short.", "Letzte ohne Zeilenende."}));
  EXPECT_EQ(katalog.at("de").exakt, (tavrin_core::catalogue::server_msg::TextMenge{"Neu."}));
  EXPECT_EQ(katalog.at("fr").exakt, (tavrin_core::catalogue::server_msg::TextMenge{"Nouveau."}));
  EXPECT_EQ(katalog.at("en").muster.size(), 2U);  // once per row
  EXPECT_EQ(katalog.at("de").muster.size(), 1U);
  EXPECT_FALSE(katalog.contains("it"));
}

TEST(ServerMsg, CrLfLiestSichWieLf) {
  // "de" ends the language line and "B." ends its row, the places where a leftover CR would change
  // a key or a text.
  const std::string lf = "#SPRACHEN\ten\tde\nmx_lang\to\tk\tq\tA.\tB.\nliteral\to\t\tq\tC.\n";
  std::string crlf;
  for (char c : lf) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  const auto a = lies_katalog(lf);
  const auto b = lies_katalog(crlf);
  EXPECT_EQ(a.at("en").exakt, b.at("en").exakt);
  EXPECT_EQ(a.at("de").exakt, b.at("de").exakt);
  EXPECT_TRUE(b.contains("de"));  // the last code keeps no CR
}

// Without a language line the columns belong to no language and the catalogue stays empty. The
// German replacements do not depend on it, so the English message still gets its text under "de",
// while "en" has nothing to fall back on.
TEST(ServerMsg, OhneSprachzeileNurDeutscheErsatztexte) {
  const Katalog katalog = lies_katalog("mx_lang\to\tk\tq\tNot authenticated.\tNicht.\n");
  EXPECT_TRUE(katalog.empty());
  EXPECT_EQ(localize_in(katalog, "Nicht.", "de"), std::nullopt);
  EXPECT_EQ(localize_in(katalog, "Not authenticated.", "en"), std::nullopt);
  EXPECT_EQ(localize_in(katalog, "Not authenticated.", "de"),
            "Nicht angemeldet. Bitte neu anmelden.");
}

TEST(ServerMsg, ZahlZwischen) {
  // Prefix and suffix take three bytes each, so a message needs at least six before a number can
  // lie between them. "in s." has five, and both would claim its blank.
  const std::string_view p = "in ";
  const std::string_view s = " s.";
  EXPECT_EQ(zahl_zwischen("in 30 s.", p, s), 30U);
  EXPECT_EQ(zahl_zwischen("in +7 s.", p, s), 7U);
  EXPECT_EQ(zahl_zwischen("in 007 s.", p, s), 7U);
  // This is 2^64 - 1, the largest 64-bit unsigned value. The next line is one more and must give
  // no number instead of wrapping to 0.
  EXPECT_EQ(zahl_zwischen("in 18446744073709551615 s.", p, s), 18446744073709551615U);
  EXPECT_EQ(zahl_zwischen("in 18446744073709551616 s.", p, s), std::nullopt);
  EXPECT_EQ(zahl_zwischen("in + s.", p, s), std::nullopt);
  EXPECT_EQ(zahl_zwischen("in ++1 s.", p, s), std::nullopt);
  EXPECT_EQ(zahl_zwischen("in -1 s.", p, s), std::nullopt);
  EXPECT_EQ(zahl_zwischen("in 1 2 s.", p, s), std::nullopt);
  EXPECT_EQ(zahl_zwischen("in  s.", p, s), std::nullopt);
  EXPECT_EQ(zahl_zwischen("in s.", p, s), std::nullopt);  // prefix and suffix overlap
  EXPECT_EQ(zahl_zwischen("on 3 s.", p, s), std::nullopt);
  EXPECT_EQ(zahl_zwischen("in 3 s", p, s), std::nullopt);
}

// Just the value 1 selects the singular phrase, which stands in for the digit as well; 0 takes the
// plural.
TEST(ServerMsg, InZeit) {
  EXPECT_EQ(in_zeit(1, "einer Sekunde", "Sekunden"), "in einer Sekunde");
  EXPECT_EQ(in_zeit(30, "einer Sekunde", "Sekunden"), "in 30 Sekunden");
  EXPECT_EQ(in_zeit(0, "einer Minute", "Minuten"), "in 0 Minuten");
}

TEST(ServerMsg, TrimmtUnicodeLeerraumAberKeineAnderenZeichen) {
  EXPECT_EQ(trim_white_space("\xE2\x80\x83 a b \xC2\x85"), "a b");
  // The literal is split because a hex escape takes all hex digits that follow it, and the letter
  // a is one.
  EXPECT_EQ(trim_white_space("\xE2\x80\x8B"
                             "a"),
            "\xE2\x80\x8B"
            "a");                                 // zero width space is no space
  EXPECT_EQ(trim_white_space("a\xC2"), "a\xC2");  // a broken sequence stays
  // 0x85 alone is a continuation byte, not the two-byte UTF-8 form of U+0085, so it is not taken
  // for white space.
  EXPECT_EQ(trim_white_space("\x85"), "\x85");
}

}  // namespace
}  // namespace server_msg_test
