/*
 * Creates accounts, manages their one-time keys and converts the whole state to a sealed pickle
 * and back. New one-time keys join the end of the vector unpublished, are listed until marked, and
 * can be found by public key until they are removed or pushed out by newer ones. The pickle body
 * has no field names, so pickle and unpickle must handle the same fields in the same order, and a
 * change of layout needs a new kContentVersion.
 */
#include "e2e/olm_account.hpp"

#include <algorithm>
#include <array>

#include "base64.hpp"

namespace tavrin_core::e2e {
namespace {

constexpr std::uint32_t kContentVersion = 1;

}  // namespace

Account Account::create() {
  Account account;
  account.signing_key_ = Ed25519KeyPair::generate();
  account.identity_key_ = Curve25519KeyPair::generate();
  return account;
}

void Account::generate_one_time_keys(std::uint32_t count) {
  // Capped before the loop, so a request for 5000 makes 100 keys instead of making thousands only
  // to discard them.
  const std::size_t generated = std::min<std::size_t>(count, kMaxOneTimeKeys);
  for (std::size_t i = 0; i < generated; ++i)
    one_time_keys_.push_back(
        OneTimeKey{next_one_time_key_id_++, false, Curve25519KeyPair::generate()});
  // The front holds the oldest keys: 80 held plus 50 new makes 130, so the first 30 go, whether
  // published or not.
  if (one_time_keys_.size() > kMaxOneTimeKeys)
    one_time_keys_.erase(one_time_keys_.begin(),
                         one_time_keys_.begin() +
                             static_cast<std::ptrdiff_t>(one_time_keys_.size() - kMaxOneTimeKeys));
}

// The pointers lead into one_time_keys_, so adding or removing keys invalidates them; use them up
// before changing the account.
std::vector<const OneTimeKey*> Account::unpublished_one_time_keys() const {
  std::vector<const OneTimeKey*> keys;
  for (const auto& key : one_time_keys_)
    if (!key.published) keys.push_back(&key);
  return keys;
}

void Account::mark_one_time_keys_published() {
  for (auto& key : one_time_keys_) key.published = true;
}

const OneTimeKey* Account::find_one_time_key(const PublicKey& public_key) const {
  const auto found =
      std::find_if(one_time_keys_.begin(), one_time_keys_.end(),
                   [&](const auto& key) { return key.key.public_key == public_key; });
  return found == one_time_keys_.end() ? nullptr : &*found;
}

void Account::remove_one_time_key(const PublicKey& public_key) {
  // Does nothing when no key matches.
  std::erase_if(one_time_keys_, [&](const auto& key) { return key.key.public_key == public_key; });
}

std::string Account::pickle(PickleKey key) const {
  PickleWriter out;
  out.u32(kContentVersion);
  out.bytes(signing_key_.public_key);
  out.bytes(signing_key_.secret_key.span());
  out.bytes(identity_key_.public_key);
  out.bytes(identity_key_.private_key.span());
  // The counter is saved so that a restored account does not give new keys the ids of earlier
  // ones.
  out.u64(next_one_time_key_id_);
  out.u32(static_cast<std::uint32_t>(one_time_keys_.size()));
  for (const auto& one_time_key : one_time_keys_) {
    out.u64(one_time_key.id);
    out.u8(one_time_key.published ? 1 : 0);
    out.bytes(one_time_key.key.public_key);
    out.bytes(one_time_key.key.private_key.span());
  }
  return seal_pickle(PickleKind::Account, out.view(), key);
}

std::optional<Account> Account::unpickle(std::string_view text, PickleKey key) {
  const auto body = open_pickle(PickleKind::Account, text, key);
  if (!body) return std::nullopt;
  PickleReader in(body->span());
  if (in.u32() != kContentVersion) return std::nullopt;
  Account account;
  if (!in.bytes(account.signing_key_.public_key) ||
      !in.bytes(account.signing_key_.secret_key.span()) ||
      !in.bytes(account.identity_key_.public_key) ||
      !in.bytes(account.identity_key_.private_key.span()))
    return std::nullopt;
  const auto next_id = in.u64();
  const auto count = in.u32();
  // Checked before the loop, so a damaged count can neither drive a long read nor restore more
  // keys than the store allows.
  if (!next_id || !count || *count > kMaxOneTimeKeys) return std::nullopt;
  account.next_one_time_key_id_ = *next_id;
  for (std::uint32_t i = 0; i < *count; ++i) {
    OneTimeKey one_time_key;
    const auto id = in.u64();
    const auto published = in.flag();
    if (!id || !published || !in.bytes(one_time_key.key.public_key) ||
        !in.bytes(one_time_key.key.private_key.span()))
      return std::nullopt;
    one_time_key.id = *id;
    one_time_key.published = *published;
    account.one_time_keys_.push_back(std::move(one_time_key));
  }
  // Leftover bytes mean the body does not match this layout, so the whole account is refused.
  if (!in.at_end()) return std::nullopt;
  return account;
}

std::string key_id_text(std::uint64_t id) {
  std::array<std::uint8_t, 8> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(id >> (8 * (bytes.size() - 1 - i)));
  return base64::encode(bytes, base64::Form::StandardUnpadded);
}

}  // namespace tavrin_core::e2e
