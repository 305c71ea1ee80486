// The keychain's front: the secret store's module is loaded the first time a
// secret is asked for, never at start. A module that cannot be loaded is a
// store that cannot be read: nothing is concluded from it.
#include "session/keychain.hpp"

#include "media/on_demand_library.hpp"
#include "session/secret_store_entries.hpp"

namespace tavrin_app::keychain {
namespace {

// Loaded once for the life of the process: GIO's types cannot be unloaded.
const SecretStoreEntries* entries() {
  static const SecretStoreEntries* const loaded = []() -> const SecretStoreEntries* {
    void* module = on_demand::openOwnModule(kSecretStoreModule, TAVRIN_SECRET_STORE_IN_BUILD);
    if (module == nullptr) return nullptr;
    using Entry = const SecretStoreEntries* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(module, kSecretStoreEntriesSymbol));
    return entry != nullptr ? entry() : nullptr;
  }();
  return loaded;
}

}  // namespace

Lesung lies(std::string_view key) {
  const auto* store = entries();
  return store != nullptr ? store->lies(key) : Lesung{Gesperrt{}};
}

bool set(std::string_view value, std::string_view key) {
  const auto* store = entries();
  return store != nullptr && store->set(value, key);
}

Auskunft auskunft(std::string_view key) {
  const auto* store = entries();
  return store != nullptr ? store->auskunft(key) : Auskunft::fehler;
}

bool legeAnWennFrei(std::string_view value, std::string_view key) {
  const auto* store = entries();
  return store != nullptr && store->legeAnWennFrei(value, key);
}

std::optional<std::vector<std::string>> kontenMitPraefix(std::string_view prefix) {
  const auto* store = entries();
  return store != nullptr ? store->kontenMitPraefix(prefix) : std::nullopt;
}

void loesche(std::string_view key) {
  if (const auto* store = entries()) store->loesche(key);
}

}  // namespace tavrin_app::keychain
