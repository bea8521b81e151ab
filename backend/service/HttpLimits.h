#pragma once

#include <chrono>
#include <cstddef>

namespace Zor::Backend::Service {

// What one HTTP listener allows a client; defaults written at the field.
struct HttpLimits {
    // Open connections; one more is answered 503 and closed.
    std::size_t maxConnections = 4096;
    // A request body, measured as it is read whatever its framing (Content-Length or chunked): 413 beyond it.
    std::size_t maxBodyBytes = 64 * 1024;
    // The request line and header fields together: 431 beyond it.
    std::size_t maxHeaderBytes = 16 * 1024;
    // From a request's first byte (for a new connection: from the accept, TLS handshake included) to the end of
    // its header; the connection is closed when it passes.
    std::chrono::milliseconds headerTimeout{10'000};
    // From the end of the header to the end of the body.
    std::chrono::milliseconds bodyTimeout{10'000};
    // A kept-alive connection waiting for its next request.
    std::chrono::milliseconds idleTimeout{30'000};
    // Writing one reply to a client that does not read.
    std::chrono::milliseconds writeTimeout{10'000};
    // After a refusal that closes the connection: how long what the client still sends is read and dropped, so
    // the refusal reaches it before the close.
    std::chrono::milliseconds lingerTimeout{2'000};
};

} // namespace Zor::Backend::Service
