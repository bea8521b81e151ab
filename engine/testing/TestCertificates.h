#pragma once
// engine::testing::TestCertificates: a throw-away certificate authority and a server certificate it signed, made at
// run time (EC P-256, valid from an hour ago for two days) for loopback TLS servers. The server certificate names
// 127.0.0.1, ::1 and "localhost". The CA certificate is also written to a PEM file in a private temporary folder
// (removed with the object) for clients that take a CA file.
#include <string>

namespace engine::testing {

class TestCertificates {
 public:
  TestCertificates();
  ~TestCertificates();
  TestCertificates(const TestCertificates&) = delete;
  TestCertificates& operator=(const TestCertificates&) = delete;

  /// PEM text of the CA certificate, the server certificate and the server's private key.
  const std::string& caCertificatePem() const { return caPem_; }
  const std::string& serverCertificatePem() const { return serverCertPem_; }
  const std::string& serverKeyPem() const { return serverKeyPem_; }
  /// Path of a file holding the CA certificate in PEM form.
  const std::string& caFile() const { return caFile_; }

 private:
  std::string caPem_, serverCertPem_, serverKeyPem_;
  std::string folder_, caFile_;
};

}  // namespace engine::testing
