/*
 * Makes a self-signed CA and a server certificate signed by it with OpenSSL, and hands both back
 * as PEM text with the server's key. Each certificate is filled in, given its extensions and
 * signed last, because the signature covers all that came before. The CA must be complete first,
 * as the server certificate takes its issuer name and key identifier from it. Failed checks throw,
 * and the owning pointers free whatever was built by then.
 */
#include "support/test_tls.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace velmor::testing {
namespace {

// Deleters that let unique_ptr call OpenSSL's own free functions, also when `check` throws.
struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

Key make_key() {
  Key key(EVP_EC_gen("P-256"));
  check(key != nullptr, "key generation");
  return key;
}

// The context gives OpenSSL both certificates: "hash" is computed from the key of `cert`, and
// "keyid:always" copies the identifier of `issuer`. Both must therefore be set beforehand.
void add_extension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  check(extension != nullptr, "extension");
  // Adds a copy at the end (-1), so the original is still ours to free.
  X509_add_ext(cert, extension, -1);
  X509_EXTENSION_free(extension);
}

// Returns the certificate unsigned. A null `issuer` makes it name itself as issuer, as a root
// does.
Cert make_certificate(EVP_PKEY* key, const std::string& common_name, X509* issuer, long serial) {
  Cert cert(X509_new());
  check(cert != nullptr, "allocation");
  // Versions count from zero: 2 means X.509 v3, which extensions need.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Valid from an hour ago, which tolerates small clock differences, until seven days from now.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name.c_str()),
                             -1, -1, 0);
  X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
  return cert;
}

std::string certificate_pem(X509* cert) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  check(PEM_write_bio_X509(bio.get(), cert) == 1, "PEM writing");
  char* data = nullptr;
  long size = BIO_get_mem_data(bio.get(), &data);
  // The data belongs to the BIO, so it is copied before the BIO is freed.
  return std::string(data, static_cast<std::size_t>(size));
}

std::string key_pem(EVP_PKEY* key) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  // No cipher and no passphrase: the key is written unencrypted.
  check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "PEM writing");
  char* data = nullptr;
  long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

TestCertificates make_test_certificates(const std::vector<std::string>& dns_names) {
  Key ca_key = make_key();
  Cert ca = make_certificate(ca_key.get(), "Velmor Test CA", nullptr, 1);
  add_extension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
  add_extension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  add_extension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
  check(X509_sign(ca.get(), ca_key.get(), EVP_sha256()) > 0, "CA signature");

  Key server_key = make_key();
  // The serials 1 and 2 differ because both certificates have the same issuer. Without names the
  // subject is "server" and the alternative names are left out.
  Cert server = make_certificate(server_key.get(), dns_names.empty() ? "server" : dns_names.front(), ca.get(), 2);
  std::string names;
  // "localhost" and "a.test" become "DNS:localhost,DNS:a.test".
  for (const auto& dns_name : dns_names) names += (names.empty() ? "DNS:" : ",DNS:") + dns_name;
  add_extension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
  add_extension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
  add_extension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
  if (!names.empty()) add_extension(server.get(), ca.get(), NID_subject_alt_name, names);
  add_extension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
  check(X509_sign(server.get(), ca_key.get(), EVP_sha256()) > 0, "server signature");

  return TestCertificates{certificate_pem(ca.get()), certificate_pem(server.get()), key_pem(server_key.get())};
}

// Changes the environment of the whole process, and of children started later. Call it before a
// client loads its default trust store.
void trust_only(const std::filesystem::path& ca_file) {
  setenv("SSL_CERT_FILE", ca_file.c_str(), 1);
  // An empty directory, so the machine's own CAs do not count.
  setenv("SSL_CERT_DIR", ca_file.parent_path().c_str(), 1);
}

}  // namespace velmor::testing
