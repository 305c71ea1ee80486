#pragma once
// Delivery of one secure message to every device of the partner, in two
// worker steps around the commit on the main thread: the first fetches the
// devices, claims keys and encrypts once per device; the main thread commits
// every new session state in device order and stops at the first that does
// not stick; the second posts only the committed ciphertexts. No ciphertext
// leaves before its session state is stored.
#include <cstdint>
#include <exception>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "secure/e2e_anmeldung.hpp"
#include "xbind/app_proxies.hpp"
#include "xbind/app_types.hpp"

namespace tavrin_app::e2e {

using Sitzungen = std::map<std::int64_t, std::string>;
// The partner device's Curve25519 identity key each session was made with.
using SitzungsIdentitaeten = std::map<std::int64_t, std::string>;

struct Ziele {
  std::vector<binding::FfiE2eDeviceIdentity> ziele;
  std::vector<std::int64_t> tot;
};

// The devices to send to (a session or a claimed key), in input order, and
// the unreachable ones not locked yet; each device once.
Ziele sendeZiele(const std::vector<binding::FfiE2eDeviceIdentity>& geraete,
                 const Sitzungen& sitzungen, const std::set<std::int64_t>& mitPaket,
                 const std::set<std::int64_t>& gesperrt);
// The devices a key claim leaves out, ascending.
std::vector<std::int64_t> ohneSchluessel(const Sitzungen& sitzungen,
                                         const std::set<std::int64_t>& gesperrt);

// The sessions a device can still read: a device the list shows with another
// identity key than its session was made with (a new account under an old
// id) loses its session and gets a new one. A session without a known key,
// or of a device not listed, stays.
Sitzungen lesbareSitzungen(const Sitzungen& sitzungen, const SitzungsIdentitaeten& identitaeten,
                           const std::vector<binding::FfiE2eDeviceIdentity>& geraete);

// The claimed bundles worth trusting: only those whose (device, Curve25519
// key) the partner's identity list names; a later bundle of a device wins.
std::map<std::int64_t, binding::FfiE2eBundle> gepruefteBundles(
    const std::vector<binding::FfiE2eDeviceIdentity>& geraete,
    const std::vector<binding::FfiE2eBundle>& bundles);

struct SendeEingang {
  std::shared_ptr<const binding::FfiClient> client;
  std::int64_t partnerId = 0;
  std::set<std::int64_t> gesperrt;
  std::vector<std::uint8_t> klartext;
  std::vector<std::uint8_t> pickleKey;
  std::string accountPickle;
  Sitzungen sitzungen;
  SitzungsIdentitaeten identitaeten;
};

struct Verschluesselt {
  std::int64_t geraet = 0;
  std::string sessionPickle;
  binding::FfiE2eMessage message;
  // The device's identity key as the list showed it.
  std::string identitaet;
};

struct Vorbereitet {
  std::vector<Verschluesselt> ziele;
  std::vector<std::int64_t> tot;
  std::exception_ptr letzterFehler;
};
struct SendeFehler {
  std::exception_ptr fehler;
};
struct KeinGeraet {};
using Vorbereitung = std::variant<Vorbereitet, SendeFehler, KeinGeraet>;

// Off the main thread: devices, key claim, one encryption per device.
Vorbereitung vorbereiten(const SendeEingang& eingang);

struct SendeErgebnis {
  std::int64_t ersteKennung = 0;
  int zugestellt = 0;
  std::exception_ptr letzterFehler;
};

// Off the main thread: posts the committed ciphertexts in order. A post the
// server refuses for want of this device's account goes again once
// `anmeldung` (when given) has made sure of the account.
SendeErgebnis zustellen(const Konto& konto, KontoAnmeldung* anmeldung,
                        const std::vector<Verschluesselt>& ziele, std::exception_ptr letzterFehler);

}  // namespace tavrin_app::e2e
