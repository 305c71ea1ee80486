/*
 * Turns an E2eError into a sentence for display; only the DecryptFailed text includes the stored
 * reason, the others being fixed.
 */
#include "e2e/e2e_error.hpp"

namespace tavrin_core::e2e {

std::string E2eError::display_text() const {
  switch (kind_) {
    case Case::InvalidPickleKey: return "invalid pickle key (must be exactly 32 bytes)";
    case Case::UnpickleFailed:
      return "failed to unpickle account or session \u2014 wrong key or corrupted state";
    case Case::InvalidBase64: return "invalid base64 payload";
    case Case::InvalidIdentityKey:
      return "invalid identity key (curve25519 must be 32-byte base64)";
    case Case::InvalidOtk: return "invalid one-time key";
    case Case::InvalidMessage: return "invalid olm message";
    case Case::DecryptFailed: return "decryption failed: " + reason_;
  }
  // Reached only if kind_ holds a value outside the enum, since every enumerator returns above.
  return {};
}

}  // namespace tavrin_core::e2e
