#pragma once
// The worker's half of one receive pass, without Qt: fetch the inbox, keep
// the partner's messages from devices the partner's identity list names,
// open or continue each device's session, hand each plaintext to the storing
// step, count failures, store what the pass produced and only then
// acknowledge. A message the history already holds (stored, but its
// acknowledgement never arrived) is not stored again: its session state is
// caught up when it still decrypts, and it is acknowledged. It works on its
// own copies and touches nothing shared, so that the thread stress suite can
// run it.
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "secure/e2e_anmeldung.hpp"
#include "secure/e2e_payload.hpp"
#include "secure/e2e_senden.hpp"
#include "xbind/app_proxies.hpp"

namespace tavrin_app::e2e {

// One decrypt failure count of a message; the time is in seconds since
// 2001-01-01 00:00:00 UTC.
struct Fehlstand {
  std::int64_t anzahl = 0;
  double naechsteZaehlungAb = 0;
  friend bool operator==(const Fehlstand&, const Fehlstand&) = default;
};
using Fehlversuche = std::map<std::int64_t, Fehlstand>;

// At most this many of the partner's messages per pass; the rest wait for
// the next one.
inline constexpr std::size_t kHoechstensJeDurchgang = 200;
// No ciphertext of an allowed plaintext is longer: base64 of the plaintext
// limit plus room for the Olm framing.
inline constexpr std::size_t kChiffratGrenze = (kKlartextGrenze + 2) / 3 * 4 + 4096;
inline constexpr std::int64_t kFehlerGrenze = 5;
inline constexpr double kZaehlAbstand = 30.0;

// What the storing step made of one plaintext: written (and whether there
// is anything to show), or the reason a file could not be written.
struct Gespeichert {
  bool zeigen = false;
};
struct NichtGespeichert {
  std::string grund;
};
using Speicherung = std::variant<Gespeichert, NichtGespeichert>;

// The copy of the key state a pass works on, taken on the main thread.
struct Schnappschuss {
  std::shared_ptr<const binding::FfiClient> client;
  std::int64_t partnerId = 0;
  std::string accountPickle;
  Sitzungen sitzungen;
  Fehlversuche fehlversuche;
  std::vector<std::uint8_t> pickleKey;
  // Seconds since 2001-01-01 00:00:00 UTC, read once per pass.
  double jetzt = 0;
  // The key state's record of the sign-in its account is known under; none:
  // the pass takes the server's word as it comes.
  std::shared_ptr<KontoAnmeldung> anmeldung;
  // Received messages the chat has stored already.
  std::set<std::int64_t> bekannt;
};

struct Durchgang;

struct DurchgangsEingang {
  Schnappschuss stand;
  std::function<Speicherung(std::string_view bytes, std::int64_t id)> speichern;
  // Puts what the pass produced (its new messages and key state) on disk as
  // one state before anything is acknowledged; the reason when it could
  // not. None: nothing to store.
  std::function<std::optional<std::string>(const Durchgang&)> sichern;
};

struct Durchgang {
  std::vector<std::int64_t> gezeigt;  // ids to show, in inbox order
  std::vector<std::int64_t> unlesbar;
  // Stored and acknowledged with nothing to show.
  std::vector<std::int64_t> ohneAnzeige;
  std::string accountPickle;
  Sitzungen sitzungen;
  // The sender's identity key of each session a message was read in.
  SitzungsIdentitaeten identitaeten;
  Fehlversuche fehlversuche;
  // The acknowledgement failed: the pass is stored, its messages come again
  // and are recognised.
  std::exception_ptr quittungFehler;
  std::optional<std::string> ablageFehler;
  // What the pass produced could not be stored: nothing of it counts and
  // nothing was acknowledged.
  std::optional<std::string> sicherungsFehler;
  // The pass read and stored new messages of the partner, and more wait.
  bool mehrWartet = false;
};
struct AbholFehler {
  std::exception_ptr fehler;
};
struct InboxLeer {};
using DurchgangsAbruf = std::variant<AbholFehler, Durchgang, InboxLeer>;

DurchgangsAbruf durchgang(const DurchgangsEingang& eingang);

}  // namespace tavrin_app::e2e
