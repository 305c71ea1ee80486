/*
 * Collects recent server error texts in one process-wide list and turns them into single-line
 * records. merke trims, shortens and timestamps a text before it takes the lock, while readers get
 * a copy made under the same lock and format it afterwards. Control characters are escaped only
 * when a line is built, so stored entries keep the characters as received.
 */
#include "diag.hpp"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>

#include "utf8.hpp"

namespace tavrin_core::diag {
namespace {

// The entries may be touched only while the mutex is held. A deque fits because entries join at
// the back and leave at the front.
struct Protokoll {
  std::mutex mutex;
  std::deque<Servermeldung> eintraege;
};

// Built on first use, so it is ready even when called during the start-up of other static objects.
Protokoll& das_protokoll() {
  static Protokoll protokoll;
  return protokoll;
}

struct Datum {
  std::int64_t jahr;
  unsigned monat;
  unsigned tag;
};

// Days since 1970-01-01 to the proleptic Gregorian date (H. Hinnant's
// civil_from_days), in 64 bits so that no stored time can overflow it.
Datum datum_aus_tagen(std::int64_t tage) {
  // Moves day 0 to 1 March of year 0. Years then begin in March and the leap day falls at the end,
  // where it shifts no later month.
  tage += 719468;
  // 400 years have 146097 days. Division truncates towards zero, so negative values are lowered
  // first to round down: day -1 belongs to era -1.
  const std::int64_t aera = (tage >= 0 ? tage : tage - 146096) / 146097;
  const auto tag_der_aera = static_cast<std::uint64_t>(tage - aera * 146097);
  // Takes out the leap days before dividing by 365, which gives a year from 0 to 399 within the
  // era.
  const std::uint64_t jahr_der_aera =
      (tag_der_aera - tag_der_aera / 1460 + tag_der_aera / 36524 - tag_der_aera / 146096) / 365;
  const std::uint64_t tag_des_jahres =
      tag_der_aera - (365 * jahr_der_aera + jahr_der_aera / 4 - jahr_der_aera / 100);
  // Counts months from March as 0; five of them in a row span 153 days. For 1970-01-01 the day of
  // the year is 306, so mp is 10, the day 1 and the month 1, and the year goes up by one because
  // January belongs to the March year before.
  const std::uint64_t mp = (5 * tag_des_jahres + 2) / 153;
  const auto tag = static_cast<unsigned>(tag_des_jahres - (153 * mp + 2) / 5 + 1);
  const auto monat = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  const std::int64_t jahr =
      static_cast<std::int64_t>(jahr_der_aera) + aera * 400 + (monat <= 2 ? 1 : 0);
  return {jahr, monat, tag};
}

std::string iso_zeit(std::uint64_t sekunden) {
  const Datum datum = datum_aus_tagen(static_cast<std::int64_t>(sekunden / 86400));
  // Seconds into the day: 30845 gives 08:34:05.
  const auto im_tag = static_cast<unsigned>(sekunden % 86400);
  char puffer[64];
  std::snprintf(puffer, sizeof puffer, "%04lld-%02u-%02uT%02u:%02u:%02uZ",
                static_cast<long long>(datum.jahr), datum.monat, datum.tag, im_tag / 3600,
                im_tag / 60 % 60, im_tag % 60);
  return puffer;
}

// The text with its control characters (C0, DEL, C1) escaped, so that a
// server text can neither start a forged line nor steer a terminal. Quotes and
// backslashes stay as they are.
std::string ohne_steuerzeichen(std::string_view text) {
  std::string ergebnis;
  ergebnis.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    unsigned zeichen = byte;
    // U+0080 to U+009F arrive as C2 80 to C2 9F.
    const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (c1) zeichen = static_cast<unsigned char>(text[i + 1]);
    // Bytes of other multi-byte characters are all 0x80 or above and pass through one at a time,
    // unchanged.
    if (zeichen >= 0x20 && zeichen != 0x7F && !c1) {
      ergebnis += text[i];
      continue;
    }
    switch (zeichen) {
      case '\n': ergebnis += "\\n"; break;
      case '\r': ergebnis += "\\r"; break;
      case '\t': ergebnis += "\\t"; break;
      default: {
        // The value is at most 0x9F here, so six characters and the terminator fit.
        char puffer[8];
        std::snprintf(puffer, sizeof puffer, "\\u%04X", zeichen);
        ergebnis += puffer;
      }
    }
    if (c1) ++i;
  }
  return ergebnis;
}

}  // namespace

std::string_view erste_zeichen(std::string_view text, std::size_t anzahl) {
  return utf8::first_chars(text, anzahl);
}

std::uint64_t sekunden_seit_1970(std::chrono::system_clock::time_point zeitpunkt) {
  const auto sekunden =
      std::chrono::duration_cast<std::chrono::seconds>(zeitpunkt.time_since_epoch()).count();
  // A negative count would wrap to a huge unsigned value, so it is clamped.
  return sekunden > 0 ? static_cast<std::uint64_t>(sekunden) : 0;
}

std::string Servermeldung::zeile() const {
  std::string zeile = iso_zeit(zeit);
  zeile += " [";
  zeile += kontext;
  zeile += "] ";
  if (!bekannt) zeile += "UNBEKANNT ";
  zeile += '"';
  zeile += ohne_steuerzeichen(text);
  zeile += '"';
  return zeile;
}

void merke(std::string_view kontext, std::string_view text, bool bekannt) {
  // Trimming comes before shortening, so surrounding blanks do not use up the character limit.
  const auto getrimmt = utf8::trim_white_space(text);
  if (getrimmt.empty()) return;
  // Everything but the list change happens before locking.
  Servermeldung eintrag{std::string(kontext), std::string(erste_zeichen(getrimmt, MAX_ZEICHEN)),
                        sekunden_seit_1970(std::chrono::system_clock::now()), bekannt};
  auto& protokoll = das_protokoll();
  const std::lock_guard lock(protokoll.mutex);
  protokoll.eintraege.push_back(std::move(eintrag));
  // Each call adds one entry, so dropping one is enough: the 65th pushes out the first.
  if (protokoll.eintraege.size() > MAX_EINTRAEGE) protokoll.eintraege.pop_front();
}

void leeren() {
  auto& protokoll = das_protokoll();
  const std::lock_guard lock(protokoll.mutex);
  protokoll.eintraege.clear();
}

std::vector<Servermeldung> protokoll() {
  auto& protokoll = das_protokoll();
  const std::lock_guard lock(protokoll.mutex);
  // The copy is complete before the lock is released.
  return {protokoll.eintraege.begin(), protokoll.eintraege.end()};
}

std::vector<std::string> protokoll_zeilen() {
  std::vector<std::string> zeilen;
  // Works on the copy, with the mutex already free; formatting never holds up a thread that is
  // logging.
  for (const auto& eintrag : protokoll()) zeilen.push_back(eintrag.zeile());
  return zeilen;
}

}  // namespace tavrin_core::diag
