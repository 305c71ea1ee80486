#include "secure/e2e_durchgang.hpp"

#include <algorithm>
#include <set>
#include <utility>

namespace tavrin_app::e2e {
namespace {

namespace b = binding;

struct Arbeit {
  Durchgang runde;
  std::vector<std::int64_t> ackIds;
  // New messages read and stored: the pass got somewhere.
  int gelesen = 0;
  std::set<std::int64_t> zurueckgehalten;
  // Came without their ciphertext: longer than any a partner may send.
  std::set<std::int64_t> zuLang;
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

std::optional<Entschluesselt> entschluessele(const DurchgangsEingang& eingang, const Arbeit& arbeit,
                                             const b::FfiE2eInboxMessage& m) {
  const b::FfiE2eMessage message{m.messageType, m.ciphertext};
  if (m.messageType == 0) {
    try {
      auto neu = b::e2eAcceptInboundSession(arbeit.runde.accountPickle, eingang.stand.pickleKey,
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
    auto klar = b::e2eSessionDecrypt(sitzung->second, eingang.stand.pickleKey, message);
    return Entschluesselt{std::move(klar.sessionPickle), std::nullopt, std::move(klar.plaintext)};
  } catch (...) {
    return std::nullopt;
  }
}

void uebernimmSitzung(Arbeit& arbeit, const b::FfiE2eInboxMessage& m, Entschluesselt& klar) {
  auto& runde = arbeit.runde;
  if (klar.accountPickle) runde.accountPickle = std::move(*klar.accountPickle);
  runde.sitzungen[m.senderAccountId] = std::move(klar.sessionPickle);
  runde.identitaeten[m.senderAccountId] = m.senderIdentityCurve25519;
  runde.fehlversuche.erase(m.id);
}

// Stored before, acknowledged never: read again only to bring a session
// state back that did not reach the disk (it then still decrypts).
void wiederhole(const DurchgangsEingang& eingang, Arbeit& arbeit, const b::FfiE2eInboxMessage& m) {
  if (m.ciphertext.size() <= kChiffratGrenze) {
    if (auto klar = entschluessele(eingang, arbeit, m)) uebernimmSitzung(arbeit, m, *klar);
  }
  arbeit.runde.fehlversuche.erase(m.id);
  arbeit.ackIds.push_back(m.id);
}

void verarbeite(const DurchgangsEingang& eingang, Arbeit& arbeit, const b::FfiE2eInboxMessage& m) {
  if (arbeit.zurueckgehalten.count(m.senderAccountId)) return;
  if (eingang.stand.bekannt.count(m.id)) return wiederhole(eingang, arbeit, m);
  auto& runde = arbeit.runde;
  const auto aufgeben = [&] {
    arbeit.ackIds.push_back(m.id);
    runde.unlesbar.push_back(m.id);
  };
  // Larger than anything a partner may send: never decrypted.
  if (arbeit.zuLang.count(m.id) || m.ciphertext.size() > kChiffratGrenze) {
    runde.fehlversuche.erase(m.id);
    return aufgeben();
  }
  auto klar = entschluessele(eingang, arbeit, m);
  if (!klar) {
    if (zaehle(runde.fehlversuche, m.id, eingang.stand.jetzt)) aufgeben();
    return;
  }
  const std::string_view bytes(reinterpret_cast<const char*>(klar->klartext.data()),
                               klar->klartext.size());
  const auto speicherung = eingang.speichern(bytes, m.id);
  if (const auto* nicht = std::get_if<NichtGespeichert>(&speicherung)) {
    arbeit.zurueckgehalten.insert(m.senderAccountId);
    if (!runde.ablageFehler) runde.ablageFehler = nicht->grund;
    return;
  }
  uebernimmSitzung(arbeit, m, *klar);
  arbeit.ackIds.push_back(m.id);
  ++arbeit.gelesen;
  if (std::get<Gespeichert>(speicherung).zeigen) {
    runde.gezeigt.push_back(m.id);
  } else {
    runde.ohneAnzeige.push_back(m.id);
  }
}

bool geaendert(const Durchgang& runde, const Schnappschuss& stand) {
  return !runde.gezeigt.empty() || !runde.unlesbar.empty() ||
         runde.accountPickle != stand.accountPickle || runde.sitzungen != stand.sitzungen ||
         runde.fehlversuche != stand.fehlversuche;
}

bool gelistet(const std::vector<b::FfiE2eDeviceIdentity>& geraete, const b::FfiE2eInboxMessage& m) {
  return std::any_of(geraete.begin(), geraete.end(), [&](const auto& g) {
    return g.accountId == m.senderAccountId &&
           g.identityKeyCurve25519 == m.senderIdentityCurve25519;
  });
}

}  // namespace

DurchgangsAbruf durchgang(const DurchgangsEingang& eingang) {
  const auto& stand = eingang.stand;
  const Konto konto{*stand.client, stand.accountPickle, stand.pickleKey};
  // A new sign-in may not know the account yet: the inbox and the
  // acknowledgement make sure of it and go on.
  const auto amKonto = [&](auto&& schritt) {
    return stand.anmeldung ? stand.anmeldung->mitKonto(konto, schritt) : schritt();
  };
  // Read as it arrives: messages for other chats wait on the server and are
  // only counted, so no size of the inbox keeps this chat from receiving.
  b::FfiE2eInboxPass posteingang;
  try {
    if (stand.anmeldung) stand.anmeldung->sichern(konto);
    posteingang = amKonto([&] {
      return stand.client->e2eMessagesFrom(stand.partnerId,
                                           static_cast<std::uint32_t>(kHoechstensJeDurchgang),
                                           static_cast<std::uint32_t>(kChiffratGrenze));
    });
  } catch (...) {
    return AbholFehler{std::current_exception()};
  }
  if (posteingang.waiting == 0) return InboxLeer{};
  const std::vector<b::FfiE2eInboxMessage>& vomPartner = posteingang.messages;

  Arbeit arbeit;
  arbeit.zuLang.insert(posteingang.tooLong.begin(), posteingang.tooLong.end());
  arbeit.runde.accountPickle = eingang.stand.accountPickle;
  arbeit.runde.sitzungen = eingang.stand.sitzungen;
  arbeit.runde.fehlversuche = eingang.stand.fehlversuche;
  if (vomPartner.empty()) return std::move(arbeit.runde);

  // The server names the sender; only the partner's own list of devices
  // says whether that device and key are really the partner's.
  std::vector<b::FfiE2eDeviceIdentity> geraete;
  try {
    geraete = eingang.stand.client->e2eGetIdentity(eingang.stand.partnerId);
  } catch (...) {
    return AbholFehler{std::current_exception()};
  }
  for (const auto& m : vomPartner) {
    // A forged sender is dropped for good, never decrypted or shown.
    if (!gelistet(geraete, m)) {
      arbeit.ackIds.push_back(m.id);
      continue;
    }
    verarbeite(eingang, arbeit, m);
  }

  // Stored first: once the server has let a message go, it is on disk with
  // the key state that read it.
  if (geaendert(arbeit.runde, stand) && eingang.sichern) {
    if (auto fehler = eingang.sichern(arbeit.runde)) {
      Durchgang verworfen;
      verworfen.accountPickle = stand.accountPickle;
      verworfen.sitzungen = stand.sitzungen;
      verworfen.fehlversuche = stand.fehlversuche;
      verworfen.sicherungsFehler = std::move(fehler);
      return verworfen;
    }
  }
  if (!arbeit.ackIds.empty()) {
    try {
      amKonto([&] { return stand.client->e2eAck(arbeit.ackIds); });
    } catch (...) {
      arbeit.runde.quittungFehler = std::current_exception();
      return std::move(arbeit.runde);
    }
  }
  // Only a pass that read new messages may call for the next at once:
  // forged, unreadable or known ones taken off the server are no progress.
  arbeit.runde.mehrWartet = posteingang.senderHasMore && arbeit.gelesen > 0;
  return std::move(arbeit.runde);
}

}  // namespace tavrin_app::e2e
