/*
 * Keeps the device accounts and the message queue in vectors, and turns a request's bearer token
 * into a user and session. The lookups scan from the front and give a pointer into the vector, or
 * null when nothing matches; such a pointer, like the references the add methods return, holds
 * only until that vector grows. The session token links the parts: signed_in_device yields it, and
 * account_of_session finds the account bound to it.
 */
#include "server/e2e_store.hpp"
#include "server/state_codec.hpp"

#include <algorithm>

namespace tavrin_test {

DeviceAccount* E2eData::account_of_session(const std::string& token) {
  auto it = std::find_if(accounts.begin(), accounts.end(),
                         [&](const DeviceAccount& account) { return account.token == token; });
  return it == accounts.end() ? nullptr : &*it;
}

DeviceAccount* E2eData::account_of_identity(const std::string& curve25519) {
  auto it = std::find_if(accounts.begin(), accounts.end(), [&](const DeviceAccount& account) {
    return account.identity_key_curve25519 == curve25519;
  });
  return it == accounts.end() ? nullptr : &*it;
}

// The account must be an element of accounts, since it is told apart from the others by address.
// Clearing the other holder keeps account_of_session, which stops at the first match, from finding
// the old one.
void E2eData::bind_to_session(DeviceAccount& account, const std::string& token) {
  for (auto& other : accounts)
    if (&other != &account && other.token == token) other.token.clear();
  account.token = token;
}

DeviceAccount* E2eData::account_by_id(std::int64_t account_id) {
  auto it = std::find_if(accounts.begin(), accounts.end(), [&](const DeviceAccount& account) {
    return account.account_id == account_id;
  });
  return it == accounts.end() ? nullptr : &*it;
}

// An id set by the caller is overwritten.
DeviceAccount& E2eData::add_account(DeviceAccount account) {
  account.account_id = next_account_id++;
  accounts.push_back(std::move(account));
  return accounts.back();
}

RelayedMessage& E2eData::add_message(RelayedMessage message) {
  message.id = next_message_id++;
  inbox.push_back(std::move(message));
  return inbox.back();
}

std::optional<SignedInDevice> signed_in_device(const ActionContext& ctx, StateData& data) {
  const auto token = bearer_token(ctx.request);
  if (!token || token->empty()) return std::nullopt;
  // A user already on the request wins; device_tokens is searched only without one.
  if (ctx.user) return SignedInDevice{ctx.user->id, *token};
  const auto& extra = data.area<E2eData>().device_tokens;
  const auto it = extra.find(*token);
  if (it == extra.end()) return std::nullopt;
  return SignedInDevice{it->second, *token};
}

TAVRIN_STATE_FIELDS(StoredOtk, key_id, public_key)
TAVRIN_STATE_FIELDS(DeviceAccount, account_id, user_id, token, identity_key_ed25519,
                    identity_key_curve25519, otks)
TAVRIN_STATE_FIELDS(RelayedMessage, id, recipient_account_id, sender_account_id, sender_user_id,
                    sender_identity_curve25519, message_type, ciphertext, created_at)
TAVRIN_STATE_AREA(E2eData, accounts, next_account_id, inbox, next_message_id, device_tokens)

}  // namespace tavrin_test
