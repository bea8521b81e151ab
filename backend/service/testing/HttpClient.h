#pragma once

// A small blocking HTTP/1.1 client for tests and benchmarks: one keep-alive connection (plain or TLS, the server's
// certificate not checked), well-formed requests or raw bytes, and every wait bounded by a time-out.

#include "backend/service/HttpStream.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Zor::Backend::Service::Testing {

class HttpClient {
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;

    struct Options {
        bool tls = false;
        // Bound on each connect, send and receive.
        std::chrono::milliseconds timeout{10'000};
    };

    struct Reply {
        int status = 0; // 0: no reply (refused, closed, timed out or malformed)
        std::string body;
        Headers headers;
        bool keepAlive = false;
        // The first header of that name (ignoring case), or empty.
        std::string Header(std::string_view name) const;
    };

    HttpClient(std::string host, int port, Options options);
    HttpClient(std::string host, int port);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Opens a new connection (after the TLS handshake when asked), closing any open one; false when it failed.
    bool Connect();
    bool IsOpen() const { return stream_.has_value(); }
    // Sends one request with Content-Length (and Host) set and reads the reply, on the open connection unless
    // there is none or the server's last reply said it closes ("Connection: close"): then on a new one.
    Reply Request(std::string_view method, std::string_view target, std::string_view body = {},
                  const Headers& headers = {});
    // Writes bytes as they are; false when the connection is gone.
    bool Send(std::string_view bytes);
    // Reads one reply from the open connection.
    Reply Receive();
    // Half-closes: the server reads end of stream, the connection still receives.
    void CloseSend();
    // Reads and drops whatever arrives until the server closes the connection (true) or the time-out passes.
    bool WaitUntilClosed();
    void Close();

    // A path as a client puts it on the request line: blanks, control characters and bytes above 0x7f
    // percent-encoded; '%' and the URL delimiters kept.
    static std::string EncodeTarget(std::string_view target);

private:
    template <class Start>
    boost::system::error_code Run(Start&& start);

    const std::string host_;
    const int port_;
    const Options options_;
    boost::asio::io_context io_;
    boost::asio::ssl::context tls_;
    std::optional<HttpStream> stream_;
    boost::beast::flat_buffer buffer_;
    bool reusable_ = false;
};

} // namespace Zor::Backend::Service::Testing
