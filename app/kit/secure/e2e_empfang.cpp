#include "secure/e2e_empfang.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "session/friendly_message.hpp"

namespace tavrin_app::e2e {
namespace {

namespace b = binding;

struct Arbeit {
  Runde runde;
  std::vector<std::int64_t> ackIds;
  std::set<std::int64_t> zurueckgehalten;
};

// Counts one decrypt failure; gives true when the message is given up.
bool zaehle(Fehlversuche& tabelle, std::int64_t id, double jetzt) {
  const auto eintrag = tabelle.find(id);
  if (eintrag != tabelle.end() && eintrag->second.naechsteZaehlungAb > jetzt) return false;
  const std::int64_t n = (eintrag == tabelle.end() ? 0 : eintrag->second.anzahl) + 1;
  if (n < kFehlerGrenze) {
    tabelle[id] = {n, jetzt + kZaehlAbstand};
    return false;
  }
  tabelle.erase(id);
  return true;
}

struct Entschluesselt {
  std::string sessionPickle;
  std::optional<std::string> accountPickle;  // a new inbound session
  std::vector<std::uint8_t> klartext;
};

std::optional<Entschluesselt> entschluessele(const EmpfangsEingang& eingang, const Arbeit& arbeit,
                                             const b::FfiE2eInboxMessage& m) {
  const b::FfiE2eMessage message{m.messageType, m.ciphertext};
  if (m.messageType == 0) {
    try {
      auto neu = b::e2eAcceptInboundSession(arbeit.runde.accountPickle, eingang.pickleKey,
                                            m.senderIdentityCurve25519, message);
      return Entschluesselt{std::move(neu.sessionPickle), std::move(neu.accountPickle),
                            std::move(neu.plaintext)};
    } catch (...) {
      // A key already used up: the stored session of the device may still read it.
    }
  }
  const auto sitzung = arbeit.runde.sitzungen.find(m.senderAccountId);
  if (sitzung == arbeit.runde.sitzungen.end()) return std::nullopt;
  try {
    auto klar = b::e2eSessionDecrypt(sitzung->second, eingang.pickleKey, message);
    return Entschluesselt{std::move(klar.sessionPickle), std::nullopt, std::move(klar.plaintext)};
  } catch (...) {
    return std::nullopt;
  }
}

void verarbeite(const EmpfangsEingang& eingang, Arbeit& arbeit, const b::FfiE2eInboxMessage& m) {
  if (arbeit.zurueckgehalten.count(m.senderAccountId)) return;
  auto& runde = arbeit.runde;
  const auto aufgeben = [&] {
    arbeit.ackIds.push_back(m.id);
    runde.unlesbar.push_back(m.id);
  };
  // Larger than anything a partner may send: never decrypted.
  if (m.ciphertext.size() > kChiffratGrenze) {
    runde.fehlversuche.erase(m.id);
    return aufgeben();
  }
  auto klar = entschluessele(eingang, arbeit, m);
  if (!klar) {
    if (zaehle(runde.fehlversuche, m.id, eingang.jetzt)) aufgeben();
    return;
  }
  const std::string_view bytes(reinterpret_cast<const char*>(klar->klartext.data()),
                               klar->klartext.size());
  auto ablage = eingang.ablegen(bytes, m.id);
  if (const auto* platte = std::get_if<Platte>(&ablage)) {
    arbeit.zurueckgehalten.insert(m.senderAccountId);
    if (!runde.ablageFehler) runde.ablageFehler = platte->text;
    return;
  }
  if (klar->accountPickle) runde.accountPickle = std::move(*klar->accountPickle);
  runde.sitzungen[m.senderAccountId] = std::move(klar->sessionPickle);
  runde.fehlversuche.erase(m.id);
  arbeit.ackIds.push_back(m.id);
  if (auto& kind = std::get<Abgelegt>(ablage).kind)
    runde.neue.push_back({m.id, false, std::move(*kind)});
}

bool gelistet(const std::vector<b::FfiE2eDeviceIdentity>& geraete, const b::FfiE2eInboxMessage& m) {
  return std::any_of(geraete.begin(), geraete.end(), [&](const auto& g) {
    return g.accountId == m.senderAccountId &&
           g.identityKeyCurve25519 == m.senderIdentityCurve25519;
  });
}

}  // namespace

Abruf empfangen(const EmpfangsEingang& eingang) {
  std::vector<b::FfiE2eInboxMessage> posteingang;
  try {
    posteingang = eingang.client->e2eMessages();
  } catch (...) {
    return AbrufFehler{friendlyMessage(std::current_exception())};
  }
  if (posteingang.empty()) return Leer{};

  std::vector<b::FfiE2eInboxMessage> vomPartner;
  for (auto& m : posteingang) {
    if (m.senderUserId != eingang.partnerId) continue;
    if (vomPartner.size() == kHoechstensJeDurchgang) break;
    vomPartner.push_back(std::move(m));
  }

  Arbeit arbeit;
  arbeit.runde.accountPickle = eingang.accountPickle;
  arbeit.runde.sitzungen = eingang.sitzungen;
  arbeit.runde.fehlversuche = eingang.fehlversuche;
  if (vomPartner.empty()) return std::move(arbeit.runde);

  // The server names the sender; only the partner's own list of devices
  // says whether that device and key are really the partner's.
  std::vector<b::FfiE2eDeviceIdentity> geraete;
  try {
    geraete = eingang.client->e2eGetIdentity(eingang.partnerId);
  } catch (...) {
    return AbrufFehler{friendlyMessage(std::current_exception())};
  }
  for (const auto& m : vomPartner) {
    // A forged sender is dropped for good, never decrypted or shown.
    if (!gelistet(geraete, m)) {
      arbeit.ackIds.push_back(m.id);
      continue;
    }
    verarbeite(eingang, arbeit, m);
  }

  if (!arbeit.ackIds.empty()) {
    try {
      eingang.client->e2eAck(arbeit.ackIds);
    } catch (...) {
      return Runde{.neue = {},
                   .unlesbar = {},
                   .accountPickle = eingang.accountPickle,
                   .sitzungen = eingang.sitzungen,
                   .fehlversuche = eingang.fehlversuche,
                   .quittungFehler = friendlyMessage(std::current_exception()),
                   .ablageFehler = std::nullopt};
    }
  }
  return std::move(arbeit.runde);
}

}  // namespace tavrin_app::e2e
