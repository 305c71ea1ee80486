// The federation operations of the facade. Keys, signatures, fingerprints and
// invite URIs pass through as opaque texts; the server makes and checks them.
#include <string>
#include <utility>

#include "api/federation.hpp"
#include "api/federation_contacts.hpp"
#include "api/federation_invites.hpp"
#include "ffi/server_call.hpp"
#include "xbind/core_operations.hpp"

namespace tavrin_core::ffi {
namespace {

using net::api_client::ApiClient;
namespace wire = api::responses;
using Words = std::vector<std::string>;

// Whether an identity is local is derived from the missing home server id: without one `is_local`
// is true, with one, say 7, it is false. Missing fingerprint words become an empty list, so the
// application need not handle an absent value but also cannot tell the two apart.
FfiFederationIdentity to_ffi(wire::FederationIdentity identity) {
  return FfiFederationIdentity{
      .id = identity.id,
      .public_key = std::move(identity.public_key),
      .display_name = std::move(identity.display_name),
      .status = std::move(identity.status),
      .is_local = !identity.home_server_id.has_value(),
      .fingerprint_words = std::move(identity.fingerprint_words).value_or(Words{})};
}

// "has_identity" is not consulted: the identity itself decides.
std::optional<FfiFederationIdentity> identity_of(wire::FederationIdentityResponse answer) {
  // No identity is an ordinary answer and becomes an empty optional; the error side of the result
  // stays reserved for failed calls.
  if (!answer.identity) return std::nullopt;
  return to_ffi(std::move(*answer.identity));
}

// Two flags of the server are folded into one: an invite is active only if it is neither burnt nor
// expired, so a burnt invite that has not expired yet is inactive. The use counts do not enter
// into it; they are passed on for the application to show or compare.
FfiFederationInvite to_ffi(wire::FederationInvite invite) {
  return FfiFederationInvite{
      .id = invite.id,
      .token = std::move(invite.token),
      .invite_uri = std::move(invite.invite_uri),
      .max_uses = invite.max_uses,
      .used_count = invite.used_count,
      .expires_at = std::move(invite.expires_at),
      .is_active = !invite.is_burnt && !invite.is_expired,
      .fingerprint_words = std::move(invite.fingerprint_words).value_or(Words{})};
}

// A contact counts as blocked as soon as `blocked_at` is present; the time itself is not passed
// on. `is_local` follows the same rule as for identities, applied to the peer's home server.
FfiFederationContact to_ffi(wire::FederationContact contact) {
  return FfiFederationContact{.contact_id = contact.contact_id,
                              .peer_identity_id = contact.peer_identity_id,
                              .peer_display_name = std::move(contact.peer_display_name),
                              .peer_status = std::move(contact.peer_status),
                              .is_local = !contact.peer_home_server_id.has_value(),
                              .is_blocked = contact.blocked_at.has_value()};
}

// An answer without the field counts as false, so success is reported only when the server says
// so.
bool ok_of(wire::FederationOkResponse answer) { return answer.ok.value_or(false); }

}  // namespace

Result<FfiFederationStatus, FfiApiError> fficlient::fed_status(FfiClient& self) {
  return server_call(
      self, [](const ApiClient& client) { return api::fed_status(client); },
      [](wire::FederationStatus status) {
        // Filled by position, so the order must match the record's fields: the two flags stand
        // side by side, as do the two texts, and a swap would compile. Missing fingerprint words
        // become an empty list here too.
        return FfiFederationStatus{status.federation_enabled, status.is_directory,
                                   std::move(status.role), std::move(status.server_host),
                                   std::move(status.fingerprint_words).value_or(Words{})};
      });
}

Result<std::optional<FfiFederationIdentity>, FfiApiError> fficlient::fed_identity_me(
    FfiClient& self) {
  // A user without an identity gets a successful result holding an empty optional, so callers
  // check first for an error and then for the identity.
  return server_call(
      self, [](const ApiClient& client) { return api::fed_identity_me(client); }, identity_of);
}

Result<std::optional<FfiFederationIdentity>, FfiApiError> fficlient::fed_identity_register(
    FfiClient& self, std::string public_key, std::string display_name) {
  // The answer takes the same path as the query for the user's own identity, so the caller can use
  // the returned record directly instead of asking again.
  return server_call(
      self,
      [&](const ApiClient& client) {
        return api::fed_identity_register(client, public_key, display_name);
      },
      identity_of);
}

Result<std::optional<FfiFederationIdentity>, FfiApiError> fficlient::fed_identity_rotate(
    FfiClient& self, std::string new_public_key, std::string rotation_signature,
    std::int64_t timestamp, std::optional<std::string> new_signing_pubkey,
    std::optional<std::string> new_display_name) {
  // The signature and the timestamp come from the caller and go on unchanged; no clock is read
  // here. The two optional values are also passed on as optionals, which keeps "not given"
  // distinct from an empty text.
  return server_call(
      self,
      [&](const ApiClient& client) {
        return api::fed_identity_rotate(client, new_public_key, rotation_signature, timestamp,
                                        new_signing_pubkey, new_display_name);
      },
      identity_of);
}

Result<FfiFederationDirectory, FfiApiError> fficlient::fed_directory_lookup(
    FfiClient& self, std::string public_key) {
  return server_call(
      self, [&](const ApiClient& client) { return api::fed_directory_lookup(client, public_key); },
      [](wire::FederationDirectoryResponse answer) {
        // `found` is copied from the answer while the identity depends on whether a result is
        // present. The two are not compared, so a caller should test the identity itself before
        // using it.
        FfiFederationDirectory directory{answer.found, std::nullopt};
        if (answer.result) directory.identity = to_ffi(std::move(*answer.result));
        return directory;
      });
}

Result<FfiFederationInvite, FfiApiError> fficlient::fed_invite_create(
    FfiClient& self, std::int64_t max_uses, std::optional<std::int64_t> expires_seconds) {
  // An absent expiry is handed on as absent and not replaced by a default here. The new invite is
  // unwrapped from its answer and converted like those in the list, so both show the same
  // `is_active` rule.
  return server_call(
      self,
      [&](const ApiClient& client) {
        return api::fed_invite_create(client, max_uses, expires_seconds);
      },
      [](wire::FederationInviteResponse answer) { return to_ffi(std::move(answer.invite)); });
}

Result<std::vector<FfiFederationInvite>, FfiApiError> fficlient::fed_invite_list(FfiClient& self) {
  return server_call(
      self, [](const ApiClient& client) { return api::fed_invite_list(client); },
      [](wire::FederationInvitesResponse answer) {
        // Nothing is filtered out: burnt and expired invites stay in the list, in the server's
        // order, with `is_active` false.
        std::vector<FfiFederationInvite> invites;
        invites.reserve(answer.invites.size());
        for (auto& invite : answer.invites) invites.push_back(to_ffi(std::move(invite)));
        return invites;
      });
}

Result<bool, FfiApiError> fficlient::fed_invite_accept(FfiClient& self, std::string invite_uri) {
  // Here the flag lies one level deeper, inside the answer's `result`, so ok_of does not fit. The
  // rule is the same: a missing flag means false.
  return server_call(
      self, [&](const ApiClient& client) { return api::fed_invite_accept(client, invite_uri); },
      [](wire::FederationAcceptResponse answer) { return answer.result.ok.value_or(false); });
}

Result<bool, FfiApiError> fficlient::fed_invite_burn(FfiClient& self, std::int64_t invite_id) {
  // There are two ways not to succeed: an error when the call fails, and a plain false when the
  // answer's flag is false or missing. Callers have to look at both.
  return server_call(
      self, [&](const ApiClient& client) { return api::fed_invite_burn(client, invite_id); },
      ok_of);
}

Result<std::vector<FfiFederationContact>, FfiApiError> fficlient::fed_contacts(FfiClient& self) {
  return server_call(
      self, [](const ApiClient& client) { return api::fed_contacts(client); },
      [](wire::FederationContactsResponse answer) {
        // Blocked contacts are kept in the list and marked by `is_blocked`, so an application that
        // wants to hide them does so itself.
        std::vector<FfiFederationContact> contacts;
        contacts.reserve(answer.contacts.size());
        for (auto& contact : answer.contacts) contacts.push_back(to_ffi(std::move(contact)));
        return contacts;
      });
}

Result<bool, FfiApiError> fficlient::fed_contact_block(FfiClient& self,
                                                       std::int64_t peer_identity_id) {
  // This takes the contact's `peer_identity_id`, not its `contact_id`. Both are numbers in the
  // contact record, so the compiler would not notice the wrong one.
  return server_call(
      self,
      [&](const ApiClient& client) { return api::fed_contact_block(client, peer_identity_id); },
      ok_of);
}

Result<bool, FfiApiError> fficlient::fed_contact_unblock(FfiClient& self,
                                                         std::int64_t peer_identity_id) {
  // The counterpart of blocking, with the same id and the same reading of the answer. No updated
  // contact comes back; `is_blocked` has its new value only in a list fetched afterwards.
  return server_call(
      self,
      [&](const ApiClient& client) { return api::fed_contact_unblock(client, peer_identity_id); },
      ok_of);
}

Result<Unit, FfiApiError> fficlient::fed_report_message(FfiClient& self, std::int64_t message_id,
                                                        std::string reason,
                                                        std::string description) {
  // No conversion is passed because there is no record to build: the result is either an empty
  // Unit or the error.
  return server_call(self, [&](const ApiClient& client) {
    return api::fed_report_message(client, message_id, reason, description);
  });
}

}  // namespace tavrin_core::ffi
