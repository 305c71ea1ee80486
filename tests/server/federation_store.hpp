#pragma once
// Federation: this server's federation state, the identities it knows (its
// own users' and, as the directory, other servers'), invites, contacts and
// message reports. Reached through `StateData::area<FederationData>()`.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/server_state.hpp"

namespace tavrin_test {

struct FederationSettings {
  std::string role = "directory";
  bool enabled = true;
  bool is_directory = true;
  std::string host = "127.0.0.1";
  std::string public_key = "BFRzdGFuZC1pbiBzZXJ2ZXIga2V5IGZvciB0ZXN0cyBvbmx5";
};

struct FedIdentity {
  std::int64_t id = 0;
  std::int64_t user_id = 0;  // 0: a user of another server
  std::string public_key;
  std::optional<std::string> signing_public_key{};
  std::string display_name{};
  std::string status = "active";
  std::optional<std::int64_t> home_server_id{};  // none: this server
  std::string created_at{};
  std::int64_t last_rotation = 0;  // timestamp of the newest accepted rotation
};

struct FedInvite {
  std::int64_t id = 0;
  std::int64_t owner_user_id = 0;
  std::string token;
  std::int64_t max_uses = 1;
  std::int64_t used_count = 0;
  std::optional<std::time_t> expires{};
  std::string created_at{};
  bool burnt = false;

  bool expired(std::time_t now) const { return expires && now >= *expires; }
};

struct FedContact {
  std::int64_t contact_id = 0;
  std::int64_t user_id = 0;  // whose contact list it is in
  std::int64_t peer_identity_id = 0;
  std::string established_at{};
  std::optional<std::string> blocked_at{};
};

struct FedReport {
  std::int64_t id = 0;
  std::int64_t reporter_id = 0;
  std::int64_t message_id = 0;
  std::string reason;
  std::string description;
};

struct FederationData {
  FederationSettings settings;
  std::vector<FedIdentity> identities;  // ascending id
  std::int64_t next_identity_id = 1;
  std::vector<FedInvite> invites;  // ascending id
  std::int64_t next_invite_id = 1;
  std::vector<FedContact> contacts;  // ascending id
  std::int64_t next_contact_id = 1;
  std::vector<FedReport> reports;
  std::int64_t next_report_id = 1;

  FedIdentity& add_identity(FedIdentity identity);
  FedIdentity* identity_of_user(std::int64_t user_id);
  FedIdentity* identity_by_id(std::int64_t id);
  FedIdentity* identity_by_key(const std::string& public_key);
  FedInvite& add_invite(FedInvite invite);
  FedInvite* invite_by_token(const std::string& token);
  FedContact* contact_of(std::int64_t user_id, std::int64_t peer_identity_id);
  FedContact& add_contact(FedContact contact);

  // What the server hands out to be pasted on another server.
  std::string invite_uri(const FedInvite& invite) const;
  // The token of an invite URI of this server; none for another form or host.
  std::optional<std::string> invite_token_of(const std::string& uri) const;
};

// Four words derived from a key text, the same for the same text.
nlohmann::json fingerprint_words(const std::string& key_text);
// An identity as the answers show it; `lenient` writes "identity_id" for "id"
// and the home server as text.
nlohmann::json identity_json(const FedIdentity& identity, bool lenient = false);

// Two identities on other servers that the directory knows.
void seed_federation_directory(ServerState& state);

}  // namespace tavrin_test
