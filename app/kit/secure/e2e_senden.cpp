/*
 * Encrypts one message for each reachable device of a partner and sends the results. vorbereiten
 * fetches the device list, claims key bundles if a device needs one, and lets sendeZiele pick the
 * devices to serve; it encrypts on copies of the session pickles and returns the advanced pickles
 * with the messages. zustellen then posts such messages one by one. A failure at one device is
 * recorded and the loop goes on, whereas a failed list or claim request ends the preparation.
 */
#include "secure/e2e_senden.hpp"

#include <algorithm>
#include <stdexcept>

namespace tavrin_app::e2e {

namespace b = binding;

// Keeps the order of the list. With devices 1, 2 and 3, a session for 1, no bundles and 3 in
// gesperrt, ziele holds 1, tot holds 2, and 3 appears in neither. A device in gesperrt is still
// served if it has a session or a bundle.
Ziele sendeZiele(const std::vector<b::FfiE2eDeviceIdentity>& geraete, const Sitzungen& sitzungen,
                 const std::set<std::int64_t>& mitPaket, const std::set<std::int64_t>& gesperrt) {
  Ziele ergebnis;
  // A device the list names twice is served once: a second encryption would
  // open a second session for it, or spend a message key twice.
  std::set<std::int64_t> gesehen;
  for (const auto& geraet : geraete) {
    const auto id = geraet.accountId;
    if (!gesehen.insert(id).second) continue;
    if (sitzungen.count(id) || mitPaket.count(id)) {
      ergebnis.ziele.push_back(geraet);
    } else if (!gesperrt.count(id)) {
      ergebnis.tot.push_back(id);
    }
  }
  return ergebnis;
}

// The union of both id sets, ascending and without duplicates, passed to the claim request.
std::vector<std::int64_t> ohneSchluessel(const Sitzungen& sitzungen,
                                         const std::set<std::int64_t>& gesperrt) {
  std::set<std::int64_t> alle(gesperrt);
  for (const auto& [id, pickle] : sitzungen) alle.insert(id);
  return {alle.begin(), alle.end()};
}

Sitzungen lesbareSitzungen(const Sitzungen& sitzungen, const SitzungsIdentitaeten& identitaeten,
                           const std::vector<b::FfiE2eDeviceIdentity>& geraete) {
  // A session is dropped only if the listed identity key differs from the recorded one. It stays
  // if no key was recorded for it or the device is not listed.
  Sitzungen lesbar = sitzungen;
  for (const auto& [id, schluessel] : identitaeten) {
    // The first record of a device is the one sent to (sendeZiele).
    const auto geraet = std::find_if(geraete.begin(), geraete.end(),
                                     [id = id](const auto& g) { return g.accountId == id; });
    if (geraet != geraete.end() && geraet->identityKeyCurve25519 != schluessel) lesbar.erase(id);
  }
  return lesbar;
}

std::map<std::int64_t, b::FfiE2eBundle> gepruefteBundles(
    const std::vector<b::FfiE2eDeviceIdentity>& geraete,
    const std::vector<b::FfiE2eBundle>& bundles) {
  std::map<std::int64_t, b::FfiE2eBundle> index;
  for (const auto& bundle : bundles) {
    // Account id and identity key must both match one listed device, so a bundle under a different
    // key is left out and cannot start a session.
    const bool gelistet = std::any_of(geraete.begin(), geraete.end(), [&](const auto& g) {
      return g.accountId == bundle.accountId &&
             g.identityKeyCurve25519 == bundle.identityKeyCurve25519;
    });
    // If several matching bundles name one account, the last one wins.
    if (gelistet) index.insert_or_assign(bundle.accountId, bundle);
  }
  return index;
}

Vorbereitung vorbereiten(const SendeEingang& eingang) {
  std::vector<b::FfiE2eDeviceIdentity> geraete;
  try {
    geraete = eingang.client->e2eGetIdentity(eingang.partnerId);
  } catch (...) {
    return SendeFehler{std::current_exception()};
  }
  if (geraete.empty()) return KeinGeraet{};

  // Each device's step starts from the copy the step before it left.
  Sitzungen sitzungen = lesbareSitzungen(eingang.sitzungen, eingang.identitaeten, geraete);
  // Uses the filtered sessions, so a device whose identity key changed counts as having none. No
  // claim is made when each device has a session or is in gesperrt.
  const bool brauchtPaket = std::any_of(geraete.begin(), geraete.end(), [&](const auto& g) {
    return !sitzungen.count(g.accountId) && !eingang.gesperrt.count(g.accountId);
  });
  std::map<std::int64_t, b::FfiE2eBundle> bundles;
  if (brauchtPaket) {
    try {
      const auto claim = eingang.client->e2eClaimPrekey(
          eingang.partnerId, ohneSchluessel(sitzungen, eingang.gesperrt));
      bundles = gepruefteBundles(geraete, claim.bundles);
    } catch (...) {
      return SendeFehler{std::current_exception()};
    }
  }
  std::set<std::int64_t> mitPaket;
  for (const auto& [id, bundle] : bundles) mitPaket.insert(id);
  auto [ziele, tot] = sendeZiele(geraete, sitzungen, mitPaket, eingang.gesperrt);

  Vorbereitet ergebnis;
  ergebnis.tot = std::move(tot);
  for (const auto& ziel : ziele) {
    const auto id = ziel.accountId;
    try {
      if (const auto sitzung = sitzungen.find(id); sitzung != sitzungen.end()) {
        auto rund = b::e2eSessionEncrypt(sitzung->second, eingang.pickleKey, eingang.klartext);
        // Copied before the next statement moves the pickle away. The input's own sessions stay
        // unchanged, so the new state reaches the caller only through the result.
        sitzung->second = rund.sessionPickle;
        ergebnis.ziele.push_back({id, std::move(rund.sessionPickle), std::move(rund.message),
                                  ziel.identityKeyCurve25519});
      } else {
        // The lookup cannot miss: without a session, sendeZiele accepts only ids from mitPaket,
        // which holds exactly the keys of bundles.
        const auto& bundle = bundles.at(id);
        auto neu = b::e2eStartOutboundSession(eingang.accountPickle, eingang.pickleKey,
                                              bundle.identityKeyCurve25519, bundle.otkPublicKey,
                                              eingang.klartext);
        // Overrides the type the binding returned; zustellen passes this value on to the server
        // call.
        neu.message.messageType = 0;
        sitzungen[id] = neu.sessionPickle;
        ergebnis.ziele.push_back(
            {id, std::move(neu.sessionPickle), std::move(neu.message), ziel.identityKeyCurve25519});
      }
    } catch (...) {
      // One device failing never stops the others, and does not lock it.
      ergebnis.letzterFehler = std::current_exception();
    }
  }
  return ergebnis;
}

SendeErgebnis zustellen(const Konto& konto, KontoAnmeldung* anmeldung,
                        const std::vector<Verschluesselt>& ziele,
                        std::exception_ptr letzterFehler) {
  // Starts with the error handed in, which a later failure replaces. An error therefore does not
  // mean that nothing arrived: if the second of three sends fails, zugestellt is 2 and
  // letzterFehler is set.
  SendeErgebnis ergebnis{.letzterFehler = std::move(letzterFehler)};
  for (const auto& ziel : ziele) {
    try {
      const auto posten = [&] {
        return konto.client.e2eSend(ziel.geraet, ziel.message.messageType, ziel.message.ciphertext);
      };
      const auto id = anmeldung ? anmeldung->mitKonto(konto, posten) : posten();
      ++ergebnis.zugestellt;
      // 0 marks that no id is stored yet, so later deliveries do not replace the first one's id.
      if (ergebnis.ersteKennung == 0) ergebnis.ersteKennung = id;
    } catch (...) {
      ergebnis.letzterFehler = std::current_exception();
    }
  }
  return ergebnis;
}

}  // namespace tavrin_app::e2e
