#pragma once
// The server side of a sign-out, done later: tokens still to be revoked on
// their servers, kept in the secret store as one JSON list under
// "widerruf.offen" and retried until the server has answered for good.
//
// Queuing is a quick read-modify-write under the queue's lock; a pass makes
// one attempt per entry without holding the lock, then removes only the
// entries it finished from what is stored by then, so entries queued during
// the pass survive. Nothing is logged and nothing reaches the user.
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/keychain.hpp"
#include "tasks/call_stops.hpp"

namespace tavrin_app {

// One pending revocation: the server's base URL, the sign-in token, and the
// device's push token to unregister there first (absent when none was known).
struct OffenerWiderruf {
  std::string server;
  std::string token;
  std::optional<std::string> pushToken;
  friend bool operator==(const OffenerWiderruf&, const OffenerWiderruf&) = default;
};

namespace widerrufs_ablauf {

enum class Ergebnis {
  erledigt,   // revoked, or failed for a reason that will not go away
  nochOffen,  // failed for a temporary reason: try again at the next pass
};

// The newest entries kept; older ones are dropped.
inline constexpr std::size_t kHoechstens = 20;
// The secret-store account of the list.
inline constexpr std::string_view kKonto = "widerruf.offen";

// Temporary: rate limits, server and network failures, and anything that is
// not an answer of the server at all.
bool istVorlaeufig(const std::exception_ptr& error);
// The list with `neu` at its end, any older entry of the same token removed,
// and at most kHoechstens entries.
std::vector<OffenerWiderruf> ergaenzt(std::vector<OffenerWiderruf> liste,
                                      const OffenerWiderruf& neu);
std::string kodiere(const std::vector<OffenerWiderruf>& liste);
// Anything that is not a well-formed list reads as an empty one; entries
// without server or token are dropped.
std::vector<OffenerWiderruf> dekodiere(const std::optional<std::string>& text);

}  // namespace widerrufs_ablauf

class WiderrufsWarteschlange {
 public:
  using Leser = std::function<keychain::Lesung()>;
  // Given a text, stores it; given none, deletes the stored list. True on success.
  using Schreiber = std::function<bool(const std::optional<std::string>&)>;
  using Schritt = std::function<widerrufs_ablauf::Ergebnis(const OffenerWiderruf&)>;

  WiderrufsWarteschlange(Leser lesen, Schreiber schreiben);

  // The queue of the application, over the secret store; made on first use.
  static std::shared_ptr<WiderrufsWarteschlange> geteilt();
  // Drops the shared queue, so that the next use starts a fresh one (tests
  // that bring their own secret store).
  static void geteiltZuruecksetzen();

  // False when the stored list could not be read (locked store) or written.
  bool vormerken(const OffenerWiderruf& eintrag);
  // One attempt per stored entry; returns at once while another pass runs.
  // Blocks on the network: call it off the main thread.
  void nachholen(const Schritt& schritt = [](const OffenerWiderruf& eintrag) {
    return widerrufeAmServer(eintrag, nullptr);
  });

  // Unregisters the push token, then signs the token out, with a client of
  // its own, stopped with `stops` when given. Blocks on the network.
  static widerrufs_ablauf::Ergebnis widerrufeAmServer(const OffenerWiderruf& eintrag,
                                                      CallStops* stops = nullptr);

 private:
  std::vector<OffenerWiderruf> gespeicherteListe();
  void entferneErledigte(const std::vector<std::string>& tokens);

  Leser lesen_;
  Schreiber schreiben_;
  std::mutex sperre_;  // every read-modify-write of the list, and laeuft_
  bool laeuft_ = false;
};

}  // namespace tavrin_app
