#pragma once
// Throw-away TLS credentials for test servers: a CA made at test time and a server
// certificate it signed, so real clients can verify a local server as they would any
// other once the CA is trusted (for OpenSSL clients, through SSL_CERT_FILE).
#include <filesystem>
#include <string>
#include <vector>

namespace velmor::testing {

struct TestCertificates {
  std::string ca_certificate_pem;
  std::string server_certificate_pem;  // signed by the CA
  std::string server_key_pem;
};

// A fresh CA and a server certificate for `dns_names` (subject alternative names).
TestCertificates make_test_certificates(const std::vector<std::string>& dns_names);

// Makes OpenSSL's default trust store of this process the CA in `ca_file` alone.
void trust_only(const std::filesystem::path& ca_file);

}  // namespace velmor::testing
