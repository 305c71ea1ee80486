/*
 * Hands out shared key states and history writers by name and holds the chats that outlive their
 * window. The maps of states and writers hold weak pointers: a lookup returns the living object or
 * registers a new one, and the callers' shared pointers decide how long it lives. Lingering chats
 * are owned here: they come in through verweilen and leave through zuruecknehmen, through beenden
 * or with the register.
 */
#include "secure/e2e_krypto_stand.hpp"

#include <algorithm>

#include "secure/e2e_chat_service.hpp"

namespace tavrin_app::e2e {

KryptoRegister::KryptoRegister() = default;
KryptoRegister::~KryptoRegister() = default;

std::shared_ptr<KryptoStand> KryptoRegister::fuer(const QString& namensraum) {
  std::erase_if(offen_, [](const auto& eintrag) { return eintrag.second.expired(); });
  if (const auto it = offen_.find(namensraum); it != offen_.end()) {
    if (auto stand = it->second.lock()) return stand;
  }
  auto stand = std::make_shared<KryptoStand>();
  // The map holds only a weak reference, so a caller that drops the returned pointer at once gets
  // a fresh, empty state next time.
  offen_[namensraum] = stand;
  return stand;
}

std::shared_ptr<VerlaufSchreiber> KryptoRegister::verlaufSchreiber(const QString& namensraum,
                                                                   std::int64_t conversationId) {
  // Keyed by the file, so calls that lead to the same file share one writer.
  const QString datei = verlauf::datei(namensraum, conversationId);
  std::erase_if(schreiber_, [](const auto& eintrag) { return eintrag.second.expired(); });
  if (const auto it = schreiber_.find(datei); it != schreiber_.end()) {
    if (auto schreiber = it->second.lock()) return schreiber;
  }
  auto schreiber = std::make_shared<VerlaufSchreiber>(namensraum, conversationId);
  schreiber_[datei] = schreiber;
  return schreiber;
}

std::shared_ptr<const VerlaufSchreiber::Stand> KryptoRegister::ausstehenderVerlauf(
    const QString& namensraum, std::int64_t conversationId) {
  // Looks only: it neither creates a writer nor prunes dead entries.
  const auto it = schreiber_.find(verlauf::datei(namensraum, conversationId));
  const auto schreiber = it != schreiber_.end() ? it->second.lock() : nullptr;
  return schreiber ? schreiber->ausstehend() : nullptr;
}

void KryptoRegister::verweilen(const QString& chat, std::unique_ptr<E2EChatService> dienst) {
  verweilend_.emplace(chat, std::move(dienst));
}

std::unique_ptr<E2EChatService> KryptoRegister::zuruecknehmen(const QString& chat) {
  const auto it = verweilend_.find(chat);
  if (it == verweilend_.end()) return nullptr;
  auto dienst = std::move(it->second);
  verweilend_.erase(it);
  return dienst;
}

void KryptoRegister::serverEntfernt(const QString& server) {
  // Collected first, because beenden erases from the map this loop walks.
  std::vector<const E2EChatService*> frei;
  for (auto& [schluessel, dienst] : verweilend_) {
    if (dienst->server() != server) continue;
    dienst->serverEntferntLoslassen();
    if (!dienst->arbeitet()) frei.push_back(dienst.get());
  }
  for (const auto* dienst : frei) beenden(dienst);
}

void KryptoRegister::beenden(const E2EChatService* dienst) {
  const auto it =
      std::find_if(verweilend_.begin(), verweilend_.end(),
                   [dienst](const auto& eintrag) { return eintrag.second.get() == dienst; });
  if (it == verweilend_.end()) return;
  // Ownership is released before the erase, which would otherwise delete the chat at once instead
  // of from the event loop.
  it->second.release()->deleteLater();
  verweilend_.erase(it);
}

}  // namespace tavrin_app::e2e
