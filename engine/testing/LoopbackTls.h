#pragma once
// The TLS server context the loopback servers share (internal to engine/testing).
#include <boost/asio/ssl/context.hpp>

namespace engine::testing {

class TestCertificates;

/// A TLS 1.2+ server context serving the test server certificate.
boost::asio::ssl::context MakeServerTlsContext(const TestCertificates& certificates);

}  // namespace engine::testing
