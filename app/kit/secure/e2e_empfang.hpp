#pragma once
// One receive pass's work off the main thread, as the chat needs it: the
// Qt-free pass of e2e_durchgang.hpp with the storing step of received
// attachments, its kinds of message and the user's texts of errors. It works
// on copies; the main thread commits the result only when the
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
#include "secure/e2e_durchgang.hpp"

namespace tavrin_app::e2e {

struct EmpfangsEingang {
  Schnappschuss stand;
  std::function<Ablegung(std::string_view bytes, std::int64_t id)> ablegen;
};

struct Runde {
  std::vector<E2EChatService::Msg> neue;
  std::vector<std::int64_t> unlesbar;
  std::string accountPickle;
  Sitzungen sitzungen;
  SitzungsIdentitaeten identitaeten;
  Fehlversuche fehlversuche;
  std::optional<QString> quittungFehler;
  std::optional<QString> ablageFehler;
  // More of the partner's messages wait than the pass took.
  bool mehrWartet = false;
};
struct AbrufFehler {
  QString text;
};
struct Leer {};
using Abruf = std::variant<AbrufFehler, Runde, Leer>;

Abruf empfangen(const EmpfangsEingang& eingang);

}  // namespace tavrin_app::e2e
