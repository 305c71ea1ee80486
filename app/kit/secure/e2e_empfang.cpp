/*
 * Runs one receive pass for the chat and translates between its Qt types and the Qt-free
 * durchgang. empfangen wraps the caller's ablegen and sichern into the callbacks durchgang
 * expects, runs it, and turns its result into AbrufFehler, Leer or Runde. The pass itself carries
 * only message ids, so the content made while storing waits in a local map and is joined to the
 * ids again, first for the disk and last for the chat.
 */
#include "secure/e2e_empfang.hpp"

#include <map>
#include <utility>

#include "session/friendly_message.hpp"

namespace tavrin_app::e2e {

namespace {

using Msg = E2EChatService::Msg;

// The pass's new messages as the chat shows them, in inbox order.
std::vector<Msg> gezeigt(const Durchgang& d, std::map<std::int64_t, Msg::Kind>& arten) {
  std::vector<Msg> neue;
  for (auto id : d.gezeigt) neue.push_back({id, false, std::move(arten.at(id))});
  // Given-up messages follow all the read ones: an inbox of 7, 8, 9 with 8 unreadable gives 7, 9,
  // 8. The entries handed to sichern are built in the same order.
  for (auto id : d.unlesbar) neue.push_back({id, false, Msg::Unlesbar{}});
  return neue;
}

}  // namespace

Abruf empfangen(const EmpfangsEingang& eingang) {
  // The kinds the storing step made, by message id; only this worker sees them.
  std::map<std::int64_t, Msg::Kind> arten;
  DurchgangsEingang roh{.stand = eingang.stand,
                        .speichern = [&](std::string_view bytes, std::int64_t id) -> Speicherung {
                          auto ablage = eingang.ablegen(bytes, id);
                          if (const auto* platte = std::get_if<Platte>(&ablage))
                            return NichtGespeichert{platte->text.toStdString()};
                          auto& kind = std::get<Abgelegt>(ablage).kind;
                          // Stored, but nothing to show: the id ends up in ohneAnzeige and gets no
                          // entry in arten.
                          if (!kind) return Gespeichert{false};
                          arten.insert_or_assign(id, std::move(*kind));
                          return Gespeichert{true};
                        },
                        .sichern = {}};
  if (eingang.sichern) {
    roh.sichern = [&](const Durchgang& d) -> std::optional<std::string> {
      PassStand stand{.neue = {},
                      .accountPickle = d.accountPickle,
                      .sitzungen = d.sitzungen,
                      .identitaeten = d.identitaeten,
                      .fehlversuche = d.fehlversuche};
      // Copies the kind, since gezeigt still needs it after the pass; at() finds one for each id,
      // as the storing step fills arten before it reports true.
      for (auto id : d.gezeigt)
        stand.neue.push_back(E2EChatService::verlaufsEintrag({id, false, arten.at(id)}));
      for (auto id : d.unlesbar) stand.neue.push_back({id, false, QString(), true, std::nullopt});
      auto fehler = eingang.sichern(stand);
      if (!fehler) return std::nullopt;
      return fehler->toStdString();
    };
  }
  auto abruf = durchgang(roh);
  if (const auto* fehler = std::get_if<AbholFehler>(&abruf))
    return AbrufFehler{friendlyMessage(fehler->fehler), fehler->fehler};
  if (std::holds_alternative<InboxLeer>(abruf)) return Leer{};
  auto& d = std::get<Durchgang>(abruf);
  Runde runde{.neue = {},
              .ohneAnzeige = std::move(d.ohneAnzeige),
              .accountPickle = std::move(d.accountPickle),
              .sitzungen = std::move(d.sitzungen),
              .identitaeten = std::move(d.identitaeten),
              .fehlversuche = std::move(d.fehlversuche),
              .quittungFehler = std::nullopt,
              .quittungUrsache = nullptr,
              .ablageFehler = std::nullopt,
              .sicherungsFehler = std::nullopt,
              .mehrWartet = d.mehrWartet};
  // Here the pass fell back to the snapshot's key state and acknowledged nothing, so neue stays
  // empty and the messages come again.
  if (d.sicherungsFehler) {
    runde.sicherungsFehler = QString::fromStdString(*d.sicherungsFehler);
    return runde;
  }
  if (d.quittungFehler) {
    runde.quittungFehler = friendlyMessage(d.quittungFehler);
    runde.quittungUrsache = d.quittungFehler;
  }
  if (d.ablageFehler) runde.ablageFehler = QString::fromStdString(*d.ablageFehler);
  runde.neue = gezeigt(d, arten);
  return runde;
}

}  // namespace tavrin_app::e2e
