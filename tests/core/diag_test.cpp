/*
 * Checks the process-wide log of server messages and the text form of its entries. `merke` trims
 * and shortens a text and appends it unless nothing is left, `protokoll` returns the entries in
 * call order, and `protokoll_zeilen` renders them as one line apiece. Tests that write to this
 * shared log use the `Diag` fixture, which empties it around them; the format tests build a
 * `Servermeldung` directly, and the character and clock tests call helpers that need no reset. The
 * limits pinned here are 64 entries and 500 characters.
 */
#include "diag.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace diag_test {
namespace {

using tavrin_core::diag::erste_zeichen;
using tavrin_core::diag::leeren;
using tavrin_core::diag::merke;
using tavrin_core::diag::protokoll;
using tavrin_core::diag::protokoll_zeilen;
using tavrin_core::diag::Servermeldung;

// The log is process-wide: every test starts from an empty one.
class Diag : public testing::Test {
 protected:
  void SetUp() override { leeren(); }
  // Other suites in the same process see this log too, so a test's entries must not outlive it.
  void TearDown() override { leeren(); }
};

// Repeats a byte string, so `anzahl` counts pieces, not bytes: "ä" 500 times is 1000 bytes long.
std::string wiederholt(std::string_view stueck, std::size_t anzahl) {
  std::string text;
  for (std::size_t i = 0; i < anzahl; ++i) text += stueck;
  return text;
}

TEST_F(Diag, HaeltDieLetzten64InAufrufreihenfolge) {
  // One entry more than the log holds. Number 0 is pushed out, so index i afterwards carries
  // message i + 1, and the alternating flag has to move with its text.
  for (int i = 0; i < 65; ++i) merke("Envelope", "Meldung " + std::to_string(i), i % 2 == 0);
  const auto eintraege = protokoll();
  ASSERT_EQ(eintraege.size(), 64U);
  for (std::size_t i = 0; i < eintraege.size(); ++i) {
    EXPECT_EQ(eintraege[i].text, "Meldung " + std::to_string(i + 1));
    EXPECT_EQ(eintraege[i].bekannt, (i + 1) % 2 == 0);
  }
}

TEST_F(Diag, MerktKontextGetrimmtenTextZeitUndBekannt) {
  // The clock is read before and after the calls, so the stored second can be bounded without
  // knowing it exactly.
  const auto vorher = tavrin_core::diag::sekunden_seit_1970(std::chrono::system_clock::now());
  merke(std::string("HTTP 403"), "  No permission.\n", false);
  merke(std::string_view("Envelope"), "Unbekannte Aktion.", true);
  const auto nachher = tavrin_core::diag::sekunden_seit_1970(std::chrono::system_clock::now());
  const auto eintraege = protokoll();
  ASSERT_EQ(eintraege.size(), 2U);
  EXPECT_EQ(eintraege[0].kontext, "HTTP 403");
  EXPECT_EQ(eintraege[0].text, "No permission.");
  EXPECT_FALSE(eintraege[0].bekannt);
  EXPECT_GE(eintraege[0].zeit, vorher);
  EXPECT_LE(eintraege[0].zeit, nachher);
  EXPECT_EQ(eintraege[1].kontext, "Envelope");
  EXPECT_TRUE(eintraege[1].bekannt);
}

TEST_F(Diag, IgnoriertLeereTexte) {
  merke("Envelope", "", false);
  // The bytes C2 A0 are a no-break space in UTF-8; trimming has to remove it like ASCII white
  // space, or this text would be logged.
  merke("Envelope", " \t\xC2\xA0\n", false);
  EXPECT_TRUE(protokoll().empty());
}

TEST_F(Diag, KuerztAuf500Zeichen) {
  merke("Envelope", wiederholt("a", 600), false);
  // Exactly at the limit: 500 characters in 1000 bytes stay uncut, which shows that characters are
  // counted and not bytes.
  merke("Envelope", wiederholt("ä", 500), false);  // two bytes each
  merke("Envelope", wiederholt("ä", 501), false);
  // The 500th character is a four-byte one: kept whole.
  merke("Envelope", wiederholt("a", 499) + "\xF0\x9F\x98\x80" + "b", false);
  const auto eintraege = protokoll();
  // Shortening does not merge or drop entries: the second and third end up with equal text and are
  // both kept.
  ASSERT_EQ(eintraege.size(), 4U);
  EXPECT_EQ(eintraege[0].text, wiederholt("a", 500));
  EXPECT_EQ(eintraege[1].text.size(), 1000U);
  EXPECT_EQ(eintraege[2].text, wiederholt("ä", 500));
  EXPECT_EQ(eintraege[3].text, wiederholt("a", 499) + "\xF0\x9F\x98\x80");
}

TEST(DiagZeichen, ErsteZeichenTeiltKeineSequenz) {
  EXPECT_EQ(erste_zeichen("äöü", 2), "äö");
  EXPECT_EQ(erste_zeichen("ab", 5), "ab");
  EXPECT_EQ(erste_zeichen("", 5), "");
  EXPECT_EQ(erste_zeichen("abc", 0), "");
  // Bytes that start no valid sequence count one each.
  EXPECT_EQ(erste_zeichen("\x80\x80\x80", 2), "\x80\x80");
  // C3 announces a two-byte sequence, but "a" cannot continue it, so C3 counts alone. The literal
  // is split because "a" is a hex digit and would otherwise be read as part of the escape.
  EXPECT_EQ(erste_zeichen("\xC3"
                          "a",
                          1),
            "\xC3");
  EXPECT_EQ(erste_zeichen("\xE2\x82", 1), "\xE2");  // cut-off sequence
  // Both bytes of the rejected form count separately, so they use up the limit of two and "x" is
  // cut.
  EXPECT_EQ(erste_zeichen("\xC0\xAF"
                          "x",
                          2),
            "\xC0\xAF");                                    // overlong form
  EXPECT_EQ(erste_zeichen("\xED\xA0\x80", 1), "\xED");      // surrogate
  EXPECT_EQ(erste_zeichen("\xF4\x90\x80\x80", 1), "\xF4");  // beyond U+10FFFF
}

struct ZeilenFall {
  Servermeldung meldung;
  const char* zeile;
};

class DiagZeile : public testing::TestWithParam<ZeilenFall> {};

TEST_P(DiagZeile, Format) { EXPECT_EQ(GetParam().meldung.zeile(), GetParam().zeile); }

// The rows cover second 0, the end of a leap day, the first second of the year 10000 and the
// largest 64-bit value, so the year may grow beyond four digits. UNBEKANNT appears only where
// `bekannt` is false. Quotes inside the text are not escaped, so a line cannot be split at quotes.
INSTANTIATE_TEST_SUITE_P(
    Diag, DiagZeile,
    testing::Values(ZeilenFall{{"Envelope", "x", 0, false},
                               "1970-01-01T00:00:00Z [Envelope] UNBEKANNT \"x\""},
                    ZeilenFall{{"HTTP 403", "No permission.", 1792658045, false},
                               "2026-10-22T08:34:05Z [HTTP 403] UNBEKANNT \"No permission.\""},
                    ZeilenFall{{"HTTP 403", "Kein Zugriff.", 1792658045, true},
                               "2026-10-22T08:34:05Z [HTTP 403] \"Kein Zugriff.\""},
                    ZeilenFall{{"Envelope", "Er sagte \"nein\"", 1709251199, true},
                               "2024-02-29T23:59:59Z [Envelope] \"Er sagte \"nein\"\""},
                    ZeilenFall{{"HTTP 500", "y", 253402300800, false},
                               "10000-01-01T00:00:00Z [HTTP 500] UNBEKANNT \"y\""},
                    ZeilenFall{{"HTTP 500", "y", 18446744073709551615U, true},
                               "584554051223-11-09T07:00:15Z [HTTP 500] \"y\""}));

// A server text cannot forge a second log line or steer a terminal: control
// characters appear escaped; everything else stays verbatim.
TEST(DiagZeile, SteuerzeichenErscheinenMaskiert) {
  struct Fall {
    std::string text;
    std::string im_log;
  };
  const std::vector<Fall> faelle{
      {"a\n2026-10-22T08:34:05Z [HTTP 403] \"b\"", "a\\n2026-10-22T08:34:05Z [HTTP 403] \"b\""},
      {"a\r\nb\tc", "a\\r\\nb\\tc"},
      {std::string("x\0y", 3), "x\\u0000y"},
      {"\x1B[31mrot\x7F", "\\u001B[31mrot\\u007F"},
      {"C1\xC2\x85|\xC2\x9F", "C1\\u0085|\\u009F"},
      {"Gr\xC3\xBC\xC3\x9F\xE2\x80\xA6 \\n", "Gr\xC3\xBC\xC3\x9F\xE2\x80\xA6 \\n"},
  };
  for (const auto& fall : faelle) {
    const Servermeldung meldung{"HTTP 500", fall.text, 0, true};
    EXPECT_EQ(meldung.zeile(), "1970-01-01T00:00:00Z [HTTP 500] \"" + fall.im_log + "\"");
  }
}

TEST_F(Diag, EinZeilenumbruchImTextGibtKeineZweiteZeile) {
  merke("HTTP 500", "erste\n2026-10-22T08:34:05Z [HTTP 403] \"gefaelscht\"", false);
  const auto zeilen = protokoll_zeilen();
  ASSERT_EQ(zeilen.size(), 1U);
  EXPECT_EQ(zeilen[0].find('\n'), std::string::npos);
  // Escaping belongs to the rendering; the stored entry keeps the raw line break.
  EXPECT_EQ(protokoll()[0].text, "erste\n2026-10-22T08:34:05Z [HTTP 403] \"gefaelscht\"");
}

TEST_F(Diag, ZeilenFolgenDemProtokoll) {
  merke("HTTP 418", "I'm a teapot.", false);
  merke("Envelope", "Ungültige Anmeldedaten.", true);
  const auto eintraege = protokoll();
  const auto zeilen = protokoll_zeilen();
  ASSERT_EQ(zeilen.size(), 2U);
  EXPECT_EQ(zeilen[0], eintraege[0].zeile());
  EXPECT_EQ(zeilen[1], eintraege[1].zeile());
  EXPECT_NE(zeilen[0].find(" [HTTP 418] UNBEKANNT \"I'm a teapot.\""), std::string::npos);
}

TEST_F(Diag, LeerenLeertDasProtokoll) {
  merke("Envelope", "a", false);
  leeren();
  EXPECT_TRUE(protokoll_zeilen().empty());
  // Clearing must leave the log usable, not just empty.
  merke("Envelope", "b", false);
  EXPECT_EQ(protokoll().size(), 1U);
}

TEST_F(Diag, ParalleleAufrufeVerlierenNichtsUndUeberschreitenNichts) {
  std::vector<std::thread> threads;
  // Eight threads with seven calls make 56 entries, below the limit of 64, so a lost write would
  // show in the count. Each thread also renders the log while others may still be writing.
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 7; ++i) merke("Envelope", "T" + std::to_string(t), false);
      (void)protokoll_zeilen();
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(protokoll().size(), 56U);
  // The joined threads must go first: joining one of them again in the second round would throw.
  threads.clear();
  // Now 400 calls compete for 64 places, so old entries are pushed out under contention and the
  // count must stop exactly at the limit.
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 50; ++i) merke("Envelope", "x", true);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(protokoll().size(), 64U);
}

TEST(DiagUhr, VorNeunzehnhundertsiebzigIstNull) {
  using std::chrono::system_clock;
  // The result is unsigned, so an hour before the epoch is clamped to 0 and does not wrap to a
  // huge number.
  EXPECT_EQ(
      tavrin_core::diag::sekunden_seit_1970(system_clock::time_point{} - std::chrono::hours(1)),
      0U);
  EXPECT_EQ(tavrin_core::diag::sekunden_seit_1970(system_clock::time_point{}), 0U);
  // Parts of a second are cut off, not rounded: 1999 ms is second 1.
  EXPECT_EQ(tavrin_core::diag::sekunden_seit_1970(system_clock::time_point{} +
                                                  std::chrono::milliseconds(1999)),
            1U);
}

}  // namespace
}  // namespace diag_test
