#include "secure/e2e_empfang.hpp"

#include <map>
#include <utility>

#include "session/friendly_message.hpp"

namespace tavrin_app::e2e {

Abruf empfangen(const EmpfangsEingang& eingang) {
  // The kinds the storing step made, by message id; only this worker sees them.
  std::map<std::int64_t, E2EChatService::Msg::Kind> arten;
  DurchgangsEingang roh{.stand = eingang.stand,
                        .speichern = [&](std::string_view bytes, std::int64_t id) -> Speicherung {
                          auto ablage = eingang.ablegen(bytes, id);
                          if (const auto* platte = std::get_if<Platte>(&ablage))
                            return NichtGespeichert{platte->text.toStdString()};
                          auto& kind = std::get<Abgelegt>(ablage).kind;
                          if (!kind) return Gespeichert{false};
                          arten.insert_or_assign(id, std::move(*kind));
                          return Gespeichert{true};
                        }};
  auto abruf = durchgang(roh);
  if (const auto* fehler = std::get_if<AbholFehler>(&abruf))
    return AbrufFehler{friendlyMessage(fehler->fehler)};
  if (std::holds_alternative<InboxLeer>(abruf)) return Leer{};
  auto& d = std::get<Durchgang>(abruf);
  Runde runde{.neue = {},
              .unlesbar = std::move(d.unlesbar),
              .accountPickle = std::move(d.accountPickle),
              .sitzungen = std::move(d.sitzungen),
              .identitaeten = std::move(d.identitaeten),
              .fehlversuche = std::move(d.fehlversuche),
              .quittungFehler = std::nullopt,
              .ablageFehler = std::nullopt,
              .mehrWartet = d.mehrWartet};
  if (d.quittungFehler) {
    runde.quittungFehler = friendlyMessage(d.quittungFehler);
    return runde;
  }
  if (d.ablageFehler) runde.ablageFehler = QString::fromStdString(*d.ablageFehler);
  for (auto id : d.gezeigt) runde.neue.push_back({id, false, std::move(arten.at(id))});
  return runde;
}

}  // namespace tavrin_app::e2e
