/*
 * Builds a two-level certificate chain in memory: a self-signed CA and a server certificate signed
 * by it, both returned with their private keys as PEM text. make_certificate fills in what the two
 * have in common; make_test_pki then sets the issuer and extensions and signs last, because a
 * signature covers the contents present at that moment. Keys, certificates, BIOs and extensions
 * are held by unique_ptrs with matching deleters, so they are released when check() turns a failed
 * call into an exception.
 */
#include "server/test_pki.hpp"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace tavrin_test {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct ExtFree {
  void operator()(X509_EXTENSION* ext) const { X509_EXTENSION_free(ext); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test PKI: ") + what + " failed");
}

Key make_key() {
  Key key(EVP_EC_gen("P-256"));
  check(key != nullptr, "EVP_EC_gen");
  return key;
}

// The writer borrows the BIO and must return 1 on success, as the PEM_write_bio functions do.
template <class Writer>
std::string to_pem(const Writer& write) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  check(bio != nullptr, "BIO_new");
  check(write(bio.get()) == 1, "PEM write");
  char* data = nullptr;
  // The data pointer refers to the BIO's own buffer, so the text is copied out before the BIO is
  // freed.
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

// The context gives OpenSSL both certificates, because values such as "hash" and "keyid" are
// computed from their contents. For the CA itself, issuer and subject are the same object.
void add_extension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  std::unique_ptr<X509_EXTENSION, ExtFree> ext(
      X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str()));
  check(ext != nullptr, "X509V3_EXT_conf_nid");
  // X509_add_ext stores a copy, so `ext` still owns its object and frees it. The position -1
  // appends.
  check(X509_add_ext(cert, ext.get(), -1) == 1, "X509_add_ext");
}

// A certificate for `key` named `common_name`, not yet signed; issuer set later.
Cert make_certificate(EVP_PKEY* key, const std::string& common_name, int valid_days) {
  Cert cert(X509_new());
  check(cert != nullptr, "X509_new");
  // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
  check(X509_set_version(cert.get(), 2) == 1, "X509_set_version");
  unsigned char serial_bytes[16];
  check(RAND_bytes(serial_bytes, sizeof serial_bytes) == 1, "RAND_bytes");
  // With the top bit clear, 0xff becomes 0x7f and the DER form needs no extra leading zero byte.
  serial_bytes[0] &= 0x7f;  // serial numbers are positive
  BIGNUM* serial = BN_bin2bn(serial_bytes, sizeof serial_bytes, nullptr);
  check(serial != nullptr && BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert.get())),
        "serial");
  BN_free(serial);
  // Validity starts an hour in the past, so a peer whose clock runs slightly behind still accepts
  // the certificate. The end counts from now: 2 days are 172,800 seconds.
  check(X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) != nullptr, "notBefore");
  check(X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400L * valid_days) != nullptr,
        "notAfter");
  // This name belongs to the certificate and is edited in place, so it must not be freed here.
  X509_NAME* name = X509_get_subject_name(cert.get());
  const std::string organisation = "Tavrin Test";
  check(X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(organisation.c_str()), -1,
                                   -1, 0) == 1 &&
            X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                       reinterpret_cast<const unsigned char*>(common_name.c_str()),
                                       -1, -1, 0) == 1,
        "subject name");
  check(X509_set_pubkey(cert.get(), key) == 1, "X509_set_pubkey");
  return cert;
}

std::string subject_alt_names(const TestPkiOptions& options) {
  std::string names;
  for (const auto& dns : options.dns_names) names += (names.empty() ? "" : ",") + ("DNS:" + dns);
  for (const auto& ip : options.ip_addresses) names += (names.empty() ? "" : ",") + ("IP:" + ip);
  return names;
}

}  // namespace

TestPki make_test_pki(const TestPkiOptions& options) {
  const Key ca_key = make_key();
  const Cert ca = make_certificate(ca_key.get(), "Tavrin Test CA", options.valid_days);
  // A self-signed certificate names itself as issuer, so its own subject is copied.
  check(X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get())) == 1, "CA issuer");
  add_extension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
  add_extension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  // This must come before the server certificate's "keyid" extension, which takes its value from
  // the CA's key identifier.
  add_extension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
  // X509_sign returns the signature's size, not 1, hence the comparison with zero.
  check(X509_sign(ca.get(), ca_key.get(), EVP_sha256()) > 0, "CA signature");

  const Key server_key = make_key();
  const std::string common_name =
      options.dns_names.empty() ? std::string("server") : options.dns_names.front();
  const Cert server = make_certificate(server_key.get(), common_name, options.valid_days);
  // Verifiers find the CA by matching this name with the CA's subject, so the two must stay equal.
  check(X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get())) == 1, "issuer");
  add_extension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
  add_extension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
  add_extension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
  add_extension(server.get(), ca.get(), NID_authority_key_identifier, "keyid");
  // With no names at all the extension is left out instead of being built from an empty value.
  if (const std::string names = subject_alt_names(options); !names.empty()) {
    add_extension(server.get(), ca.get(), NID_subject_alt_name, names);
  }
  // The CA's key signs here, not the server's own; that is what links the leaf to the trust
  // anchor.
  check(X509_sign(server.get(), ca_key.get(), EVP_sha256()) > 0, "server signature");

  TestPki pki;
  pki.ca_cert_pem = to_pem([&](BIO* bio) { return PEM_write_bio_X509(bio, ca.get()); });
  // No cipher and no passphrase are given, so the key is written as unencrypted PEM.
  pki.ca_key_pem = to_pem([&](BIO* bio) {
    return PEM_write_bio_PrivateKey(bio, ca_key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  });
  pki.server_cert_pem = to_pem([&](BIO* bio) { return PEM_write_bio_X509(bio, server.get()); });
  pki.server_key_pem = to_pem([&](BIO* bio) {
    return PEM_write_bio_PrivateKey(bio, server_key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  });
  return pki;
}

}  // namespace tavrin_test
