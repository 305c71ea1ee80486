#include "secure/e2e_krypto_stand.hpp"

namespace tavrin_app::e2e {

std::shared_ptr<KryptoStand> KryptoRegister::fuer(const QString& namensraum) {
  std::erase_if(offen_, [](const auto& eintrag) { return eintrag.second.expired(); });
  if (const auto it = offen_.find(namensraum); it != offen_.end()) {
    if (auto stand = it->second.lock()) return stand;
  }
  auto stand = std::make_shared<KryptoStand>();
  offen_[namensraum] = stand;
  return stand;
}

}  // namespace tavrin_app::e2e
