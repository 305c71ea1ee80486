#pragma once
// One receive pass's work off the main thread: fetch the inbox, keep the
// partner's messages from devices the partner's identity list names, open or
// continue each device's session, store, count failures and acknowledge. It
// works on copies; the main thread commits the result only when the
// acknowledgement went through.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "secure/e2e_ablage.hpp"
#include "secure/e2e_ablegen.hpp"
#include "secure/e2e_payload.hpp"
#include "secure/e2e_senden.hpp"

namespace tavrin_app::e2e {

// At most this many of the partner's messages per pass; the rest wait for
// the next one.
inline constexpr std::size_t kHoechstensJeDurchgang = 200;
// No ciphertext of an allowed plaintext is longer: base64 of the plaintext
// limit plus room for the Olm framing.
inline constexpr std::size_t kChiffratGrenze = (kKlartextGrenze + 2) / 3 * 4 + 4096;
inline constexpr std::int64_t kFehlerGrenze = 5;
inline constexpr double kZaehlAbstand = 30.0;

struct EmpfangsEingang {
  std::shared_ptr<const binding::FfiClient> client;
  std::int64_t partnerId = 0;
  std::string accountPickle;
  Sitzungen sitzungen;
  Fehlversuche fehlversuche;
  std::vector<std::uint8_t> pickleKey;
  // Seconds since 2001-01-01 00:00:00 UTC, read once per pass.
  double jetzt = 0;
  std::function<Ablegung(std::string_view bytes, std::int64_t id)> ablegen;
};

struct Runde {
  std::vector<E2EChatService::Msg> neue;
  std::vector<std::int64_t> unlesbar;
  std::string accountPickle;
  Sitzungen sitzungen;
  Fehlversuche fehlversuche;
  std::optional<QString> quittungFehler;
  std::optional<QString> ablageFehler;
};
struct AbrufFehler {
  QString text;
};
struct Leer {};
using Abruf = std::variant<AbrufFehler, Runde, Leer>;

Abruf empfangen(const EmpfangsEingang& eingang);

}  // namespace tavrin_app::e2e
