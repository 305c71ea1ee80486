#pragma once
// The discovery document at "/mod-api/settings/config": plain JSON with the
// server's branding, no envelope, no token. A switch serves malformed variants
// that a strict client must refuse.
#include <nlohmann/json.hpp>

#include "server/server_state.hpp"

namespace tavrin_test {

inline constexpr const char* kDiscoveryPath = "/mod-api/settings/config";
// The logos the default document names.
inline constexpr const char* kLogoPath = "/media/branding/logo.png";
inline constexpr const char* kDarkLogoPath = "/media/branding/logo-dark.png";

enum class DiscoveryVariant {
  Normal,         // the document as set
  DuplicateKey,   // a key twice inside a nested palette
  ByteOrderMark,  // the document after a UTF-8 byte-order mark
  TrailingText,   // the document followed by a second one
  Html,           // an HTML page with status 200
};

struct DiscoveryData {
  nlohmann::json document = default_discovery_document();
  DiscoveryVariant variant = DiscoveryVariant::Normal;

  static nlohmann::json default_discovery_document();
};

void set_discovery_document(ServerState& state, nlohmann::json document);
void set_discovery_variant(ServerState& state, DiscoveryVariant variant);

}  // namespace tavrin_test
