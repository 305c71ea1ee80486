#pragma once
// Under which sign-in the server last confirmed a device account. A new
// sign-in of the same user (after signing out, or with a server removed and
// added again) can come without the account: until the installation
// publishes its identity keys again, the server answers that this device has
// none. So every operation on the account makes sure of it first when the
// sign-in changed, and again when the server says it found nothing, and then
// goes on. One record per key state; its busy flag keeps the workers apart,
// the lock only hands the record from one worker thread to the next.
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "xbind/app_proxies.hpp"
#include "xbind/app_types.hpp"

namespace tavrin_app::e2e {

// The account as a worker holds it: what publishing its keys again takes.
struct Konto {
  const binding::FfiClient& client;
  const std::string& accountPickle;
  const std::vector<std::uint8_t>& pickleKey;
};

class KontoAnmeldung {
 public:
  // Asks the server whether it knows the account under the client's sign-in,
  // and publishes the identity keys again when it does not. Throws what the
  // server answered.
  binding::FfiE2eEnsureResult sicherstellen(const Konto& konto);
  // The same, only when the client's sign-in is not the one confirmed last.
  void sichern(const Konto& konto);
  // The account was just published under the client's sign-in.
  void bestaetigt(const binding::FfiClient& client);

  // Runs `schritt`; when the server answers that it found nothing, makes sure
  // of the account and, when its keys had to be published again, runs the
  // step once more. Any other answer is the step's own.
  template <class F>
  auto mitKonto(const Konto& konto, F&& schritt) -> decltype(schritt()) {
    try {
      return schritt();
    } catch (const binding::FfiApiError& fehler) {
      if (!fehler.as<binding::FfiApiError::NotFound>() || !sicherstellen(konto).republished) throw;
    }
    return schritt();
  }

 private:
  // A digest of server and token: the token itself is kept by its client only.
  using Marke = std::array<unsigned char, 32>;
  static Marke markeVon(const binding::FfiClient& client);

  std::mutex mutex_;
  std::optional<Marke> marke_;
};

}  // namespace tavrin_app::e2e
