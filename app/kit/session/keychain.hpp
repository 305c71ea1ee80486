#pragma once
// The application's only road into the desktop's secret store (the Secret
// Service over D-Bus). Every secret goes through here: sign-in tokens, the
// revocation queue, end-to-end key material, federation keys.
//
// A missing item and a store that cannot be read right now (locked, daemon
// gone, access refused) are always different outcomes: a missing token means
// "not signed in", an unreadable store means nothing may be concluded yet.
// Nothing throws, nothing is logged, nothing is cached, and nothing ever
// unlocks the store or waits for a password prompt.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavrin_app::keychain {

// The one service name all items of the application live under.
inline constexpr std::string_view kDienst = "de.tavrin.messenger";

// Outcome of a read.
struct Wert {
  std::string text;
  friend bool operator==(const Wert&, const Wert&) = default;
};
struct Fehlt {  // no such item, no data, or data that is not UTF-8
  friend bool operator==(const Fehlt&, const Fehlt&) = default;
};
struct Gesperrt {  // the store refused: locked, unavailable, any other error
  friend bool operator==(const Gesperrt&, const Gesperrt&) = default;
};
using Lesung = std::variant<Wert, Fehlt, Gesperrt>;

// The value of a read, or null when there is none.
inline const Wert* alsWert(const Lesung& lesung) { return std::get_if<Wert>(&lesung); }

// Outcome of a presence check.
enum class Auskunft { vorhanden, fehlt, fehler };

Lesung lies(std::string_view key);
// Replaces the item: any existing one is deleted first, then a new one added.
// True when the add succeeded.
bool set(std::string_view value, std::string_view key);
Auskunft auskunft(std::string_view key);
// Adds the item only when the key is free; true only when it was added now.
bool legeAnWennFrei(std::string_view value, std::string_view key);
// Accounts of the service that begin with `prefix`, in the store's order;
// empty when the service has no items, absent when the store cannot be listed.
std::optional<std::vector<std::string>> kontenMitPraefix(std::string_view prefix);
// Deletes the item if there is one; the outcome is not reported.
void loesche(std::string_view key);

}  // namespace tavrin_app::keychain
