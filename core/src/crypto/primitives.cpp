/*
 * Wraps OpenSSL and libsodium primitives in functions that take byte views and return buffers they
 * own. Algorithm objects are fetched once and shared, while contexts belong to a single call, so
 * concurrent calls share no changing state. Failure takes two forms: the hash, MAC, HKDF and CBC
 * functions throw when the library fails or a key size is wrong, whereas the GCM pair returns an
 * empty optional for wrong sizes and cipher errors. Input too long for OpenSSL's int lengths
 * throws in both cipher modes.
 */
#include "crypto/primitives.hpp"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <sodium.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace tavrin_core::crypto {
namespace {

// Fetched algorithm objects are immutable after the fetch and safe to share
// across threads; fetching them per call would cost more than a short MAC.
EVP_MAC* hmac_algorithm() {
  // Held for the life of the process and never freed, so no destructor at exit can pull it away
  // from a thread still using it. The four fetches below follow the same pattern.
  static EVP_MAC* const mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  return mac;
}
EVP_KDF* hkdf_algorithm() {
  static EVP_KDF* const kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
  return kdf;
}
EVP_MD* sha256_algorithm() {
  static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return md;
}
EVP_CIPHER* cbc_algorithm() {
  static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
  return cipher;
}
EVP_CIPHER* gcm_algorithm() {
  static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
  return cipher;
}

struct MacCtxFree {
  void operator()(EVP_MAC_CTX* ctx) const { EVP_MAC_CTX_free(ctx); }
};
struct KdfCtxFree {
  void operator()(EVP_KDF_CTX* ctx) const { EVP_KDF_CTX_free(ctx); }
};
// Freeing the context also clears the key schedule it holds, on early returns and exceptions too.
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// A failure of these calls with valid arguments means the library is broken
// (e.g. out of memory); there is no sound way to go on computing keys.
[[noreturn]] void library_failure(const char* what) { throw std::runtime_error(what); }

// Use it for input parameters only: OpenSSL reads those and does not write through the pointer.
void* mutable_ptr(const std::uint8_t* p) {
  return const_cast<std::uint8_t*>(p);  // OpenSSL params take non-const pointers
}

// OpenSSL's update calls take int lengths. 2147483647 still passes; one more would turn negative
// in the cast, so it throws.
int as_int(std::size_t n) {
  if (n > 0x7fffffffU) library_failure("input too large for the cipher");
  return static_cast<int>(n);
}

}  // namespace

void ensure_sodium() {
  // sodium_init gives 0 the first time, 1 when already initialised and -1 on failure, so both
  // non-negative results count as ready. The outcome is kept, and after a failure each later call
  // throws again.
  static const bool ready = sodium_init() >= 0;
  if (!ready) library_failure("libsodium could not be initialised");
}

// The view borrows the text's memory and must not outlive it.
ByteView as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void random_fill(std::span<std::uint8_t> out) {
  ensure_sodium();
  if (!out.empty()) randombytes_buf(out.data(), out.size());
}

// A length difference returns at once, so the lengths are not hidden, only the content. Two empty
// views are equal and are settled before their possibly null pointers reach libsodium.
bool constant_time_equal(ByteView a, ByteView b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::array<std::uint8_t, kSha256Size> sha256(ByteView data) {
  std::array<std::uint8_t, kSha256Size> digest{};
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), digest.data(), &length, sha256_algorithm(), nullptr) !=
      1)
    library_failure("SHA-256 failed");
  return digest;
}

SecretArray<kSha256Size> hmac_sha256(ByteView key, ByteView data) {
  std::unique_ptr<EVP_MAC_CTX, MacCtxFree> ctx(EVP_MAC_CTX_new(hmac_algorithm()));
  if (!ctx) library_failure("HMAC context");
  // An array and not a literal, because the parameter constructor takes a non-const char pointer.
  // The size 0 given with it tells OpenSSL to measure the string itself.
  char digest_name[] = "SHA256";
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest_name, 0),
      OSSL_PARAM_construct_end()};
  // A null key pointer tells EVP_MAC_init that no key is being set. An empty key therefore passes
  // the address of this byte with length 0.
  static const std::uint8_t empty_key = 0;
  const std::uint8_t* key_ptr = key.empty() ? &empty_key : key.data();
  SecretArray<kSha256Size> out;
  std::size_t length = 0;
  if (EVP_MAC_init(ctx.get(), key_ptr, key.size(), params) != 1 ||
      EVP_MAC_update(ctx.get(), data.data(), data.size()) != 1 ||
      EVP_MAC_final(ctx.get(), out.data(), &length, out.size()) != 1 || length != out.size())
    library_failure("HMAC-SHA-256 failed");
  return out;
}

// No mode is given, so OpenSSL runs extract and expand in one call. The size of out sets how much
// is derived; more than 255 * 32 = 8160 bytes makes the derivation fail and this function throw.
void hkdf_sha256(ByteView salt, ByteView ikm, ByteView info, std::span<std::uint8_t> out) {
  std::unique_ptr<EVP_KDF_CTX, KdfCtxFree> ctx(EVP_KDF_CTX_new(hkdf_algorithm()));
  if (!ctx) library_failure("HKDF context");
  char digest_name[] = "SHA256";
  static const std::uint8_t nothing = 0;
  // Room for digest, key, salt, info and the end mark. Without a salt the rest moves up and the
  // end mark sits at index 3, so n must be counted and not assumed.
  OSSL_PARAM params[5];
  std::size_t n = 0;
  params[n++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest_name, 0);
  params[n++] = OSSL_PARAM_construct_octet_string(
      OSSL_KDF_PARAM_KEY, mutable_ptr(ikm.empty() ? &nothing : ikm.data()), ikm.size());
  // No salt parameter is the RFC's "not provided": HashLen zero bytes.
  if (!salt.empty())
    params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, mutable_ptr(salt.data()),
                                                    salt.size());
  params[n++] = OSSL_PARAM_construct_octet_string(
      OSSL_KDF_PARAM_INFO, mutable_ptr(info.empty() ? &nothing : info.data()), info.size());
  params[n] = OSSL_PARAM_construct_end();
  if (EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) != 1)
    library_failure("HKDF-SHA-256 failed");
}

SecretBytes aes256_cbc_encrypt(ByteView key, ByteView iv, ByteView plaintext) {
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  // PKCS#7 always adds 1 to 16 bytes, so 15 bytes become 16 and 16 become 32. The size is exact
  // and the result needs no shrinking.
  SecretBytes out((plaintext.size() / kAesBlockSize + 1) * kAesBlockSize);
  int written = 0;
  int tail = 0;
  // The sizes are tested before the init call because OpenSSL gets bare pointers and would read 32
  // and 16 bytes whatever the views hold. For 20 bytes of plaintext the update writes 16 and the
  // final call 16 more behind them.
  if (!ctx || key.size() != kAesKeySize || iv.size() != kAesBlockSize ||
      EVP_EncryptInit_ex2(ctx.get(), cbc_algorithm(), key.data(), iv.data(), nullptr) != 1 ||
      EVP_EncryptUpdate(ctx.get(), out.data(), &written, plaintext.data(),
                        as_int(plaintext.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), out.data() + written, &tail) != 1)
    library_failure("AES-256-CBC encryption failed");
  return out;
}

// A bad ciphertext length or bad padding is a fault of the data and gives an empty optional; a
// wrong key or IV size is a caller's error and throws.
std::optional<SecretBytes> aes256_cbc_decrypt(ByteView key, ByteView iv, ByteView ciphertext) {
  if (ciphertext.empty() || ciphertext.size() % kAesBlockSize != 0) return std::nullopt;
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  SecretBytes out(ciphertext.size());
  int written = 0;
  int tail = 0;
  if (!ctx || key.size() != kAesKeySize || iv.size() != kAesBlockSize ||
      EVP_DecryptInit_ex2(ctx.get(), cbc_algorithm(), key.data(), iv.data(), nullptr) != 1 ||
      EVP_DecryptUpdate(ctx.get(), out.data(), &written, ciphertext.data(),
                        as_int(ciphertext.size())) != 1)
    library_failure("AES-256-CBC decryption failed");
  // The last block is held back until this call, which is where the padding is checked. Success
  // shows that the padding was well formed, not that the data is authentic.
  if (EVP_DecryptFinal_ex(ctx.get(), out.data() + written, &tail) != 1) return std::nullopt;
  // For 32 bytes holding 20 of text, written is 16 and tail is 4; the 12 bytes behind them are
  // wiped.
  out.shrink_to(static_cast<std::size_t>(written) + static_cast<std::size_t>(tail));
  return out;
}

// The caller supplies the nonce and must never repeat one under the same key, as GCM loses its
// secrecy and authenticity guarantees when that happens.
std::optional<Bytes> aes256_gcm_seal(ByteView key, ByteView nonce, ByteView aad,
                                     ByteView plaintext) {
  if (key.size() != kAesKeySize || nonce.size() != kGcmNonceSize) return std::nullopt;
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  // The tag goes directly behind the ciphertext: 5 bytes of plaintext give 21 bytes.
  Bytes out(plaintext.size() + kGcmTagSize);
  int written = 0;
  int tail = 0;
  if (!ctx ||
      EVP_EncryptInit_ex2(ctx.get(), gcm_algorithm(), key.data(), nonce.data(), nullptr) != 1)
    return std::nullopt;
  // A null output marks the bytes as additional data, authenticated but not encrypted. It has to
  // come before any plaintext, and it leaves its own length in written.
  if (!aad.empty() &&
      EVP_EncryptUpdate(ctx.get(), nullptr, &written, aad.data(), as_int(aad.size())) != 1)
    return std::nullopt;
  if (!plaintext.empty() && EVP_EncryptUpdate(ctx.get(), out.data(), &written, plaintext.data(),
                                              as_int(plaintext.size())) != 1)
    return std::nullopt;
  // With no plaintext, written may still hold the length of the additional data, which would shift
  // the final call's output and fail the size comparison.
  if (plaintext.empty()) written = 0;
  // The tag exists only once the final call has run, so it is fetched last.
  if (EVP_EncryptFinal_ex(ctx.get(), out.data() + written, &tail) != 1 ||
      static_cast<std::size_t>(written + tail) != plaintext.size() ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kGcmTagSize),
                          out.data() + plaintext.size()) != 1)
    return std::nullopt;
  return out;
}

std::optional<SecretBytes> aes256_gcm_open(ByteView key, ByteView nonce, ByteView aad,
                                           ByteView sealed) {
  if (key.size() != kAesKeySize || nonce.size() != kGcmNonceSize || sealed.size() < kGcmTagSize)
    return std::nullopt;
  // The size test above keeps this from wrapping below zero. Exactly 16 bytes is valid and means
  // an empty body.
  const std::size_t body_size = sealed.size() - kGcmTagSize;
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  SecretBytes out(body_size);
  // Copied out because the control call that sets the tag takes a non-const pointer.
  std::array<std::uint8_t, kGcmTagSize> tag{};
  std::copy(sealed.begin() + static_cast<std::ptrdiff_t>(body_size), sealed.end(), tag.begin());
  int written = 0;
  int tail = 0;
  if (!ctx ||
      EVP_DecryptInit_ex2(ctx.get(), gcm_algorithm(), key.data(), nonce.data(), nullptr) != 1)
    return std::nullopt;
  if (!aad.empty() &&
      EVP_DecryptUpdate(ctx.get(), nullptr, &written, aad.data(), as_int(aad.size())) != 1)
    return std::nullopt;
  written = 0;
  // The plaintext is in out before the tag has been checked. It must not be used until the final
  // call succeeds; on failure out wipes itself.
  if (body_size != 0 &&
      EVP_DecryptUpdate(ctx.get(), out.data(), &written, sealed.data(), as_int(body_size)) != 1)
    return std::nullopt;
  // The tag is compared inside OpenSSL with CRYPTO_memcmp (constant time).
  std::uint8_t final_block[kAesBlockSize];
  // The tag has to be set before the final call, which makes the comparison. GCM has no trailing
  // block, so tail must stay 0; the separate buffer avoids pointing past out, or at null for an
  // empty body.
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kGcmTagSize),
                          tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), final_block, &tail) != 1 || tail != 0)
    return std::nullopt;
  return out;
}

}  // namespace tavrin_core::crypto
