#pragma once
// The entries of the secret store's module (libtavrin_secret_store.so), which
// the keychain loads on first use: libsecret brings GIO and gcrypt along, and
// nothing needs them before the first frame. Both sides are built together,
// so the entries speak the keychain's own C++ types.
#include "session/keychain.hpp"

namespace tavrin_app::keychain {

struct SecretStoreEntries {
  Lesung (*lies)(std::string_view key);
  bool (*set)(std::string_view value, std::string_view key);
  Auskunft (*auskunft)(std::string_view key);
  bool (*legeAnWennFrei)(std::string_view value, std::string_view key);
  std::optional<std::vector<std::string>> (*kontenMitPraefix)(std::string_view prefix);
  void (*loesche)(std::string_view key);
};

inline constexpr const char* kSecretStoreModule = "libtavrin_secret_store.so";
inline constexpr const char* kSecretStoreEntriesSymbol = "tavrin_secret_store_entries";

}  // namespace tavrin_app::keychain

extern "C" const tavrin_app::keychain::SecretStoreEntries* tavrin_secret_store_entries();
