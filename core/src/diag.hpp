#pragma once
// The diagnostics log of server messages: the last raw error texts the server
// sent, kept in memory only, for the user to read out when asking for help.
// One process-wide list behind one mutex; callers that hold a lock of their own
// (the facade) take it before this one, never while a log call is running.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin_core::diag {

inline constexpr std::size_t MAX_EINTRAEGE = 64;
inline constexpr std::size_t MAX_ZEICHEN = 500;  // Unicode scalar values

struct Servermeldung {
  std::string kontext;     // "HTTP " and the status, or "Envelope"
  std::string text;        // trimmed, at most MAX_ZEICHEN characters
  std::uint64_t zeit = 0;  // seconds since 1970-01-01 00:00:00 UTC
  bool bekannt = false;    // whether the catalogue gave a text for it

  // 2026-10-22T08:34:05Z [HTTP 403] UNBEKANNT "No permission."
  // The text goes in verbatim, quotes included; only control characters are
  // escaped (\n, \r, \t, else \u001B and the like).
  std::string zeile() const;

  bool operator==(const Servermeldung&) const = default;
};

// Appends an entry, dropping the oldest beyond MAX_EINTRAEGE; a text that is
// empty after trimming is ignored.
void merke(std::string_view kontext, std::string_view text, bool bekannt);
void leeren();
// A copy of the log, oldest first.
std::vector<Servermeldung> protokoll();
std::vector<std::string> protokoll_zeilen();

// Whole seconds since 1970; a time before that gives 0.
std::uint64_t sekunden_seit_1970(std::chrono::system_clock::time_point zeitpunkt);

// The first `anzahl` characters of UTF-8 text, never splitting a sequence; a
// byte that starts no valid sequence counts as one character.
std::string_view erste_zeichen(std::string_view text, std::size_t anzahl);

}  // namespace tavrin_core::diag
