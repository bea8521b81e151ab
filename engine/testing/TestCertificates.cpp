/*
 * Builds a self-signed CA and a server certificate signed by it with OpenSSL, keeps both
 * certificates and the server key as PEM text, and writes the CA certificate to a file in a fresh
 * temporary folder. The CA key is dropped when the constructor ends, so no further certificate can
 * be signed. A failed check throws, while the smart pointers release the OpenSSL objects made so
 * far.
 */
#include "engine/testing/TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

namespace engine::testing {
namespace {

struct Free {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(BIO* p) const { BIO_free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Free>;
using CertPtr = std::unique_ptr<X509, Free>;
using BioPtr = std::unique_ptr<BIO, Free>;

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

KeyPtr NewKey() {
  KeyPtr key(EVP_EC_gen("P-256"));
  Check(key != nullptr, "key generation failed");
  return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Values such as "hash" and "keyid" are computed from these certificates, so the subject's
  // public key and the issuer's key identifier must already be set.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  Check(ext != nullptr, "bad extension");
  // Adds a copy at the end of the list, so the extension made here is still ours to free.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

CertPtr NewCertificate(EVP_PKEY* key, const char* commonName, long serial) {
  CertPtr cert(X509_new());
  Check(cert != nullptr, "X509_new failed");
  // The field counts from zero: 2 means X.509 version 3, which extensions need.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Starting 3600 seconds in the past tolerates small clock differences; the end lies 172800
  // seconds ahead.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 2 * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Zor Test"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  return cert;
}

std::string CertPem(X509* cert) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  Check(PEM_write_bio_X509(bio.get(), cert) == 1, "PEM write failed");
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &data);
  // The bytes belong to the BIO, so they are copied before it is freed.
  return std::string(data, static_cast<std::size_t>(n));
}

std::string KeyPem(EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  // With no cipher given, the key is written unencrypted and loads without a password.
  Check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "PEM write failed");
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(n));
}

}  // namespace

TestCertificates::TestCertificates() {
  KeyPtr caKey = NewKey();
  CertPtr ca = NewCertificate(caKey.get(), "Zor Test CA", 1);
  X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
  AddExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  AddExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
  // Signing comes after every field and extension, since the signature covers them all; it returns
  // the signature's length, or 0 on failure.
  Check(X509_sign(ca.get(), caKey.get(), EVP_sha256()) > 0, "CA signing failed");

  KeyPtr serverKey = NewKey();
  CertPtr server = NewCertificate(serverKey.get(), "localhost", 2);
  X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
  AddExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
  AddExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
  AddExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
  // Clients match the host they connect to against these names, so the numeric loopback addresses
  // are listed as IP entries beside the DNS name.
  AddExtension(server.get(), ca.get(), NID_subject_alt_name, "IP:127.0.0.1,IP:::1,DNS:localhost");
  AddExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
  Check(X509_sign(server.get(), caKey.get(), EVP_sha256()) > 0, "server signing failed");

  caPem_ = CertPem(ca.get());
  serverCertPem_ = CertPem(server.get());
  serverKeyPem_ = KeyPem(serverKey.get());

  std::string tmpl = (std::filesystem::temp_directory_path() / "zor-certs-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it gets a writable, null-terminated copy.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  Check(::mkdtemp(buf.data()) != nullptr, "no temporary folder");
  folder_ = buf.data();
  caFile_ = folder_ + "/test-ca.pem";
  // The temporary stream closes at the end of this statement, so the text is flushed before the
  // constructor returns.
  std::ofstream(caFile_, std::ios::binary) << caPem_;
}

TestCertificates::~TestCertificates() {
  std::error_code ec;
  // The error_code overload reports a failed removal through ec, which is ignored, instead of
  // throwing from the destructor.
  std::filesystem::remove_all(folder_, ec);
}

}  // namespace engine::testing
