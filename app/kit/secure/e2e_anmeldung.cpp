/*
 * Keeps a digest of the sign-in last confirmed, so that sichern can skip the server call while
 * server and token stay the same. sicherstellen records it after the server's answer, bestaetigt
 * without asking. The mutex guards only the record and is not held during the request.
 */
#include "secure/e2e_anmeldung.hpp"

#include <sodium.h>

namespace tavrin_app::e2e {

KontoAnmeldung::Marke KontoAnmeldung::markeVon(const binding::FfiClient& client) {
  // Picks the fastest implementation once; the digest is the same either way.
  [[maybe_unused]] const int eingerichtet = sodium_init();
  const std::string server = client.baseUrl();
  const std::string token = client.token().value_or(std::string());
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, sizeof(Marke));
  const auto teil = [&](const std::string& text) {
    // The length first, so that no two pairs of texts run together alike.
    const auto laenge = static_cast<std::uint64_t>(text.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(&laenge),
                              sizeof(laenge));
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(text.data()),
                              text.size());
  };
  // "ab" and "c" go in as 2, ab, 1, c, but "a" and "bc" as 1, a, 2, bc.
  teil(server);
  teil(token);
  Marke marke{};
  crypto_generichash_final(&state, marke.data(), marke.size());
  return marke;
}

binding::FfiE2eEnsureResult KontoAnmeldung::sicherstellen(const Konto& konto) {
  // Taken before the request; if that throws, the earlier record stays.
  const Marke marke = markeVon(konto.client);
  auto ergebnis = konto.client.e2eEnsurePublished(konto.accountPickle, konto.pickleKey);
  const std::lock_guard lock(mutex_);
  marke_ = marke;
  return ergebnis;
}

void KontoAnmeldung::sichern(const Konto& konto) {
  {
    // This block must end before sicherstellen locks the same non-recursive mutex. An empty marke_
    // equals no digest, so the first call asks the server.
    const std::lock_guard lock(mutex_);
    if (marke_ == markeVon(konto.client)) return;
  }
  sicherstellen(konto);
}

void KontoAnmeldung::bestaetigt(const binding::FfiClient& client) {
  const Marke marke = markeVon(client);
  const std::lock_guard lock(mutex_);
  marke_ = marke;
}

}  // namespace tavrin_app::e2e
