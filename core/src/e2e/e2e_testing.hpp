#pragma once
// Internal hooks for the interoperability tests; the product never creates
// version-1 sessions, so this is deliberately not part of e2e.hpp.
#include "e2e/e2e.hpp"

namespace tavrin_core::e2e::internal {

Result<E2eSessionEstablished, E2eError> start_outbound_session_with_version(
    std::string_view account_pickle, KeyBytes pickle_key, std::string_view peer_identity_key,
    std::string_view peer_otk, std::span<const std::uint8_t> plaintext, SessionVersion version);

}  // namespace tavrin_core::e2e::internal
