/*
 * Turns outside bytes into checked P-256 scalars and points, and does the curve arithmetic on them
 * through OpenSSL. Input enters by read_scalar or read_point, which yield a fixed-size value only
 * after the range or curve checks; public_point and ecdh take those values and do not repeat the
 * checks. The checks and the public point use low-level EC calls on one shared group, while ecdh
 * works on EVP keys assembled by key_from. Refused input gives an empty optional.
 */
#include "crypto/p256.hpp"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>

#include <memory>
#include <stdexcept>

namespace tavrin_core::crypto::p256 {
namespace {

// One deleter serves each OpenSSL type used here; overload resolution picks the matching free
// call. BIGNUM and EC_POINT use the clearing variants because they may hold a private scalar or a
// value derived from one.
struct Free {
  void operator()(BIGNUM* p) const { BN_clear_free(p); }
  void operator()(BN_CTX* p) const { BN_CTX_free(p); }
  void operator()(EC_GROUP* p) const { EC_GROUP_free(p); }
  void operator()(EC_POINT* p) const { EC_POINT_clear_free(p); }
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
  void operator()(OSSL_PARAM_BLD* p) const { OSSL_PARAM_BLD_free(p); }
  void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, Free>;

// Must name the same curve as the NID in p256_group, since points checked against that group go
// into keys built under this name.
constexpr char kGroupName[] = "prime256v1";

[[noreturn]] void library_failure(const char* what) { throw std::runtime_error(what); }

// Built once: the group is never changed after creation, so threads share it.
const EC_GROUP* p256_group() {
  // Concurrent first calls wait for one initialisation. If it throws, the static stays unset and
  // the next call tries again.
  static const Owned<EC_GROUP> group = [] {
    Owned<EC_GROUP> built(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1));
    if (!built) library_failure("P-256 group");
    return built;
  }();
  return group.get();
}

// Reads the bytes as big-endian. Failure throws instead of returning null, so callers use the
// result without a test.
Owned<BIGNUM> to_bignum(const Scalar& scalar) {
  Owned<BIGNUM> bn(BN_secure_new());
  if (!bn || !BN_bin2bn(scalar.data(), static_cast<int>(scalar.size()), bn.get()))
    library_failure("P-256 scalar");
  return bn;
}

bool in_range(const Scalar& scalar) {
  const EC_GROUP* const group = p256_group();
  const Owned<BIGNUM> value = to_bignum(scalar);
  // n - 1 passes and n does not. Zero has to go because it would give the point at infinity as
  // public key.
  return !BN_is_zero(value.get()) && BN_cmp(value.get(), EC_GROUP_get0_order(group)) < 0;
}

Owned<EVP_PKEY> key_from(const Scalar* scalar, const UncompressedPoint& point) {
  Owned<OSSL_PARAM_BLD> builder(OSSL_PARAM_BLD_new());
  // Has to live until OSSL_PARAM_BLD_to_param has run: the builder keeps only a pointer to the
  // pushed number. A null scalar leaves this empty and the result is a public key only.
  Owned<BIGNUM> secret = scalar ? to_bignum(*scalar) : nullptr;
  if (!builder ||
      !OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, kGroupName, 0) ||
      !OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(),
                                        point.size()) ||
      (secret && !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, secret.get())))
    return nullptr;
  Owned<OSSL_PARAM> params(OSSL_PARAM_BLD_to_param(builder.get()));
  Owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  EVP_PKEY* key = nullptr;
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &key, scalar ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY,
                        params.get()) != 1)
    return nullptr;
  return Owned<EVP_PKEY>(key);
}

}  // namespace

std::optional<Scalar> read_scalar(ByteView bytes) {
  if (bytes.size() < 24 || bytes.size() > kScalarSize) return std::nullopt;
  Scalar scalar;
  // Right-aligns the value. The scalar starts as zeros, so 30 input bytes land at offsets 2 to 31
  // and the first two stay zero.
  std::copy(bytes.begin(), bytes.end(), scalar.data() + (kScalarSize - bytes.size()));
  if (!in_range(scalar)) return std::nullopt;
  return scalar;
}

std::optional<UncompressedPoint> read_point(ByteView bytes) {
  // The size is compared first, so an empty view never has its first byte read.
  const bool uncompressed = bytes.size() == kUncompressedPointSize && bytes[0] == 0x04;
  const bool compressed =
      bytes.size() == kCompressedPointSize && (bytes[0] == 0x02 || bytes[0] == 0x03);
  if (!uncompressed && !compressed) return std::nullopt;
  const EC_GROUP* const group = p256_group();
  Owned<EC_POINT> point(EC_POINT_new(group));
  Owned<BN_CTX> bn_ctx(BN_CTX_new());
  if (!point || !bn_ctx) library_failure("P-256 point");
  // oct2point rejects coordinates >= p and points off the curve; both are
  // checked again below so that the guarantee does not rest on one version.
  if (EC_POINT_oct2point(group, point.get(), bytes.data(), bytes.size(), bn_ctx.get()) != 1)
    return std::nullopt;
  if (EC_POINT_is_at_infinity(group, point.get()) ||
      EC_POINT_is_on_curve(group, point.get(), bn_ctx.get()) != 1)
    return std::nullopt;
  UncompressedPoint out{};
  if (EC_POINT_point2oct(group, point.get(), POINT_CONVERSION_UNCOMPRESSED, out.data(), out.size(),
                         bn_ctx.get()) != out.size())
    return std::nullopt;
  return out;
}

Scalar random_scalar() {
  // Rejection sampling keeps the distribution uniform; n is close to 2^256,
  // so a retry is almost never needed.
  for (;;) {
    Scalar candidate;
    // A refused candidate wipes itself at the end of its loop pass.
    random_fill(candidate.span());
    if (in_range(candidate)) return candidate;
  }
}

// With the scalar in the generator's place and no second point, EC_POINT_mul computes scalar * G.
// The scalar must already be in range: zero would give infinity, whose encoding is one byte, and
// the size comparison would then throw.
UncompressedPoint public_point(const Scalar& scalar) {
  const EC_GROUP* const group = p256_group();
  Owned<EC_POINT> point(EC_POINT_new(group));
  Owned<BN_CTX> bn_ctx(BN_CTX_new());
  const Owned<BIGNUM> secret = to_bignum(scalar);
  UncompressedPoint out{};
  if (!point || !bn_ctx ||
      EC_POINT_mul(group, point.get(), secret.get(), nullptr, nullptr, bn_ctx.get()) != 1 ||
      EC_POINT_point2oct(group, point.get(), POINT_CONVERSION_UNCOMPRESSED, out.data(), out.size(),
                         bn_ctx.get()) != out.size())
    library_failure("P-256 public point");
  return out;
}

// The public half of the own key is recomputed from the scalar, so the two always match. The peer
// point is expected to come from read_point.
std::optional<SecretArray<32>> ecdh(const Scalar& scalar, const UncompressedPoint& point) {
  const Owned<EVP_PKEY> own = key_from(&scalar, public_point(scalar));
  const Owned<EVP_PKEY> peer = key_from(nullptr, point);
  if (!own || !peer) return std::nullopt;
  Owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, own.get(), nullptr));
  SecretArray<32> shared;
  // Goes in as the buffer's capacity and comes back as the number of bytes written, hence the
  // comparison after the derivation.
  std::size_t length = shared.size();
  if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 ||
      EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) != 1 ||
      EVP_PKEY_derive(ctx.get(), shared.data(), &length) != 1 || length != shared.size())
    return std::nullopt;
  return shared;
}

}  // namespace tavrin_core::crypto::p256
