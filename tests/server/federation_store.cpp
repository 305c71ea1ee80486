/*
 * Stores identities, invites and contacts in vectors and assigns their ids, and turns invites into
 * URIs and back. The lookups return a pointer to the first match, or null; pointers and references
 * into a vector hold only until something is added to it. It also builds the JSON form of an
 * identity with its fingerprint words, and seeds two identities of other servers, which the key
 * lookup finds beside the local ones.
 */
#include "server/federation_store.hpp"

#include <algorithm>
#include <array>

#include "server/json_values.hpp"
#include "server/message_store.hpp"
#include "server/state_codec.hpp"

namespace tavrin_test {

using nlohmann::json;

namespace {

constexpr const char* kInviteScheme = "tavrin-fed://";
constexpr const char* kInvitePath = "/invite/";

template <class T>
T* find_by(std::vector<T>& items, auto matches) {
  auto it = std::find_if(items.begin(), items.end(), matches);
  return it == items.end() ? nullptr : &*it;
}

}  // namespace

// Ids come from a counter that only goes up, which keeps the vector in ascending order; an id set
// by the caller is overwritten.
FedIdentity& FederationData::add_identity(FedIdentity identity) {
  identity.id = next_identity_id++;
  identities.push_back(std::move(identity));
  return identities.back();
}

// Identities of other servers carry user_id 0, so the home server is tested as well and only local
// ones can match.
FedIdentity* FederationData::identity_of_user(std::int64_t user_id) {
  return find_by(identities,
                 [&](const FedIdentity& i) { return i.user_id == user_id && !i.home_server_id; });
}

FedIdentity* FederationData::identity_by_id(std::int64_t id) {
  return find_by(identities, [&](const FedIdentity& i) { return i.id == id; });
}

// Searches every server's identities, so a key held by a remote user cannot be registered here.
FedIdentity* FederationData::identity_by_key(const std::string& public_key) {
  return find_by(identities, [&](const FedIdentity& i) { return i.public_key == public_key; });
}

FedInvite& FederationData::add_invite(FedInvite invite) {
  invite.id = next_invite_id++;
  invites.push_back(std::move(invite));
  return invites.back();
}

FedInvite* FederationData::invite_by_token(const std::string& token) {
  return find_by(invites, [&](const FedInvite& i) { return i.token == token; });
}

// Looks in one direction only: the entry in this user's list, not the one in the peer's.
FedContact* FederationData::contact_of(std::int64_t user_id, std::int64_t peer_identity_id) {
  return find_by(contacts, [&](const FedContact& c) {
    return c.user_id == user_id && c.peer_identity_id == peer_identity_id;
  });
}

FedContact& FederationData::add_contact(FedContact contact) {
  contact.contact_id = next_contact_id++;
  contacts.push_back(std::move(contact));
  return contacts.back();
}

std::string FederationData::invite_uri(const FedInvite& invite) const {
  return kInviteScheme + settings.host + kInvitePath + invite.token;
}

std::optional<std::string> FederationData::invite_token_of(const std::string& uri) const {
  const std::string prefix = kInviteScheme + settings.host + kInvitePath;
  // Equal length means the prefix with no token after it, which is refused too.
  if (uri.size() <= prefix.size() || uri.compare(0, prefix.size(), prefix) != 0)
    return std::nullopt;
  std::string token = uri.substr(prefix.size());
  const bool plain = std::all_of(token.begin(), token.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  });
  if (!plain) return std::nullopt;
  return token;
}

json fingerprint_words(const std::string& key_text) {
  static constexpr std::array<const char*, 16> kWords = {
      "Ahorn",  "Birke",  "Dachs", "Eiche", "Falke", "Ginster", "Hafen", "Igel",
      "Kiefer", "Lerche", "Moos",  "Nebel", "Otter", "Quelle",  "Rabe",  "Tanne"};
  // FNV-1a: stable across runs, unlike std::hash.
  std::uint64_t hash = 1469598103934665603ULL;
  // The bytes are taken as unsigned so that values above 127 do not sign-extend into the upper
  // bits. The product wraps at 64 bits, which is well defined for an unsigned type.
  for (unsigned char c : key_text) hash = (hash ^ c) * 1099511628211ULL;
  json words = json::array();
  // Takes the lowest 16 bits, four per word, lowest first. If they are 0x1234, the indexes are 4,
  // 3, 2, 1 and the words Falke, Eiche, Dachs, Birke. A word can occur more than once.
  for (int i = 0; i < 4; ++i) words.push_back(kWords[(hash >> (i * 4)) & 0xF]);
  return words;
}

json identity_json(const FedIdentity& identity, bool lenient) {
  json home = optional_json(identity.home_server_id);
  // Home server 2 becomes "2"; a local identity keeps null in both forms.
  if (lenient && identity.home_server_id) home = std::to_string(*identity.home_server_id);
  return {{lenient ? "identity_id" : "id", identity.id},
          {"public_key", identity.public_key},
          {"signing_public_key", optional_json(identity.signing_public_key)},
          {"display_name", identity.display_name},
          {"status", identity.status},
          {"home_server_id", home},
          {"fingerprint_words", fingerprint_words(identity.public_key)},
          {"created_at", identity.created_at}};
}

// Nothing checks for existing entries, so a second call would add both again under new ids. One
// identity is suspended, so lookups can also return a status other than "active".
void seed_federation_directory(ServerState& state) {
  state.with([](StateData& data) {
    auto& federation = data.area<FederationData>();
    federation.add_identity({.public_key = "BHJlbW90ZS1pZGVudGl0eS1kb3JhLWF0LXNlcnZlci0y",
                             .display_name = "Dora Lindner",
                             .home_server_id = 2,
                             .created_at = "2024-04-02 08:00:00"});
    federation.add_identity({.public_key = "BHJlbW90ZS1pZGVudGl0eS1lbWlsLWF0LXNlcnZlci0z",
                             .display_name = "Emil Hartmann",
                             .status = "suspended",
                             .home_server_id = 3,
                             .created_at = "2024-04-03 08:00:00"});
  });
}

TAVRIN_STATE_FIELDS(FederationSettings, role, enabled, is_directory, host, public_key)
TAVRIN_STATE_FIELDS(FedIdentity, id, user_id, public_key, signing_public_key, display_name, status,
                    home_server_id, created_at, last_rotation)
TAVRIN_STATE_FIELDS(FedInvite, id, owner_user_id, token, max_uses, used_count, expires, created_at,
                    burnt)
TAVRIN_STATE_FIELDS(FedContact, contact_id, user_id, peer_identity_id, established_at, blocked_at)
TAVRIN_STATE_FIELDS(FedReport, id, reporter_id, message_id, reason, description)
TAVRIN_STATE_AREA(FederationData, settings, identities, next_identity_id, invites, next_invite_id,
                  contacts, next_contact_id, reports, next_report_id)

}  // namespace tavrin_test
