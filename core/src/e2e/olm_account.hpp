#pragma once
// An Olm account: the Ed25519 and Curve25519 identity key pairs and a bounded
// store of one-time keys, each published or not.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/olm_keys.hpp"
#include "e2e/pickle.hpp"

namespace tavrin_core::e2e {

// Keys beyond this are discarded oldest first; claimed keys that a peer never
// used would otherwise pile up for ever.
inline constexpr std::size_t kMaxOneTimeKeys = 100;

struct OneTimeKey {
  std::uint64_t id = 0;
  bool published = false;
  Curve25519KeyPair key;
};

class Account {
 public:
  static Account create();

  const Ed25519KeyPair& signing_key() const { return signing_key_; }
  const Curve25519KeyPair& identity_key() const { return identity_key_; }

  // Generates min(count, kMaxOneTimeKeys) keys.
  void generate_one_time_keys(std::uint32_t count);
  std::vector<const OneTimeKey*> unpublished_one_time_keys() const;
  void mark_one_time_keys_published();
  // Every key whose private part is still held, published or not.
  std::size_t one_time_key_count() const { return one_time_keys_.size(); }

  const OneTimeKey* find_one_time_key(const PublicKey& public_key) const;
  void remove_one_time_key(const PublicKey& public_key);

  std::string pickle(PickleKey key) const;
  static std::optional<Account> unpickle(std::string_view text, PickleKey key);

 private:
  Account() = default;

  Ed25519KeyPair signing_key_;
  Curve25519KeyPair identity_key_;
  std::vector<OneTimeKey> one_time_keys_;  // oldest first
  std::uint64_t next_one_time_key_id_ = 1;
};

// A key id as 8 bytes, most significant first, in unpadded standard base64.
std::string key_id_text(std::uint64_t id);

}  // namespace tavrin_core::e2e
