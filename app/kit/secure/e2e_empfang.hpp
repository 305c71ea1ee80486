#pragma once
// One receive pass's work off the main thread, as the chat needs it: the
// Qt-free pass of e2e_durchgang.hpp with the storing step of received
// attachments, its kinds of message and the user's texts of errors. It works
// on copies and stores what it produced before it acknowledges; the main
// thread then takes the stored state over.
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "secure/e2e_ablage.hpp"
#include "secure/e2e_ablegen.hpp"
#include "secure/e2e_durchgang.hpp"

namespace tavrin_app::e2e {

// What a pass puts on disk before it acknowledges: the history entries it
// adds and the key state it leaves.
struct PassStand {
  Verlauf neue;
  std::string accountPickle;
  Sitzungen sitzungen;
  SitzungsIdentitaeten identitaeten;
  Fehlversuche fehlversuche;
};

struct EmpfangsEingang {
  Schnappschuss stand;
  std::function<Ablegung(std::string_view bytes, std::int64_t id)> ablegen;
  // The reason when it could not all be stored.
  std::function<std::optional<QString>(const PassStand&)> sichern;
};

struct Runde {
  // Read and given up ones alike, in inbox order.
  std::vector<E2EChatService::Msg> neue;
  std::vector<std::int64_t> ohneAnzeige;
  std::string accountPickle;
  Sitzungen sitzungen;
  SitzungsIdentitaeten identitaeten;
  Fehlversuche fehlversuche;
  std::optional<QString> quittungFehler;
  std::exception_ptr quittungUrsache;
  std::optional<QString> ablageFehler;
  std::optional<QString> sicherungsFehler;
  // More of the partner's messages wait than the pass took.
  bool mehrWartet = false;
};
struct AbrufFehler {
  QString text;
  std::exception_ptr ursache;
};
struct Leer {};
using Abruf = std::variant<AbrufFehler, Runde, Leer>;

Abruf empfangen(const EmpfangsEingang& eingang);

}  // namespace tavrin_app::e2e
