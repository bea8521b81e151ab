/*
 * Turns the PEM text of a test certificate set, held in memory, into a server context that
 * negotiates TLS 1.2 or later.
 */
#include "engine/testing/LoopbackTls.h"

#include <boost/asio/buffer.hpp>

#include "engine/testing/TestCertificates.h"

namespace engine::testing {

boost::asio::ssl::context MakeServerTlsContext(const TestCertificates& certificates) {
  namespace ssl = boost::asio::ssl;
  ssl::context ctx(ssl::context::tls_server);
  ctx.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                  ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
  ctx.use_certificate_chain(boost::asio::buffer(certificates.serverCertificatePem()));
  // Loaded after the certificate, so OpenSSL can check that the two belong together.
  ctx.use_private_key(boost::asio::buffer(certificates.serverKeyPem()), ssl::context::pem);
  return ctx;
}

}  // namespace engine::testing
