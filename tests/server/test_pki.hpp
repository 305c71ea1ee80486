#pragma once
// A throw-away certificate authority and server certificate, made at run time
// so no key material lives in the repository. P-256 keys, SHA-256 signatures.
#include <string>
#include <vector>

namespace tavrin_test {

struct TestPkiOptions {
  std::vector<std::string> dns_names{"localhost"};
  std::vector<std::string> ip_addresses{"127.0.0.1"};
  int valid_days = 2;
};

struct TestPki {
  std::string ca_cert_pem;  // trust this (e.g. CURLOPT_CAINFO_BLOB)
  std::string ca_key_pem;
  std::string server_cert_pem;  // leaf certificate, signed by the CA
  std::string server_key_pem;
  // Leaf followed by the CA: what ServerOptions::tls_cert_chain_pem takes.
  std::string server_chain_pem() const { return server_cert_pem + ca_cert_pem; }
};

// Throws std::runtime_error when OpenSSL fails.
TestPki make_test_pki(const TestPkiOptions& options = {});

}  // namespace tavrin_test
