// The base64 helpers of the key-agreement family.
#include "base64.hpp"
#include "xbind/core_operations.hpp"

namespace tavrin_core::ffi {

std::string func::crypto_base64url_encode(std::vector<std::uint8_t> data) {
  return base64::encode(data, base64::Form::UrlUnpadded);
}

Result<std::vector<std::uint8_t>, FfiCryptoError> func::crypto_base64url_decode(std::string s) {
  auto bytes = base64::decode(s, base64::Form::UrlUnpadded);
  if (!bytes) return fail(FfiCryptoError{FfiCryptoError::InvalidPayload{}});
  return std::move(*bytes);
}

}  // namespace tavrin_core::ffi
