#pragma once

#include "backend/service/HttpRouter.h"
#include "backend/service/HttpStream.h"

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include <chrono>
#include <memory>
#include <string_view>

namespace Zor::Backend::Service {

class HttpListener;

// One accepted connection, served by one coroutine on its io thread: TLS handshake, then requests one at a
// time (keep-alive, pipelined requests in order) under the listener's limits:
// - the header of a request must arrive within `headerTimeout` of its first byte (of the accept for the first
//   request), its body within `bodyTimeout`; a kept-alive connection waits `idleTimeout` for the next request;
//   a reply must be written within `writeTimeout`. When one passes the connection is closed.
// - strict framing: one Content-Length of digits only, never with Transfer-Encoding; Transfer-Encoding only
//   "chunked"; no control characters in the header; otherwise 400 (501 for a coding under chunked). A request
//   with neither Content-Length nor Transfer-Encoding has no body.
// - the body is limited to `maxBodyBytes` as it is read (413), the header to `maxHeaderBytes` (431); a
//   Content-Encoding other than identity is refused with 415 before the body is read.
// - "Expect: 100-continue" is answered before the body is read.
// A refusal closes the connection after the reply, reading and dropping what the client still sends for up to
// `lingerTimeout`. A client that half-closes after its request still gets the reply.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
public:
    // `overCap`: the connection only gets a 503 and is closed.
    HttpConnection(std::shared_ptr<HttpListener> listener, HttpStream stream, bool overCap);
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    // Starts serving on the stream's io thread.
    void Start();
    // Closes the connection now if no request is in flight, else after its reply. Thread-safe.
    void Stop();

private:
    using Steady = std::chrono::steady_clock;

    boost::asio::awaitable<void> Run();
    // Serves requests until the connection is to close.
    boost::asio::awaitable<void> Serve();
    // Answers a request the HTTP layer refuses and closes after lingering.
    boost::asio::awaitable<void> Refuse(int status, std::string_view method, std::string_view path,
                                        Steady::time_point started);
    boost::asio::awaitable<HttpResponse> Answer(const HttpRequest& request, const std::string& path);
    // Half-closes, drops what the client still sends for `lingerTimeout` (none when stopping), then closes.
    boost::asio::awaitable<void> Linger();
    void Close();
    void Release();
    void Log(std::string_view method, std::string_view path, unsigned status, Steady::time_point started) const;

    const std::shared_ptr<HttpListener> listener_;
    HttpStream stream_;
    // The stream's executor (its io thread), kept apart: the stream is moved out when handed over.
    const HttpStream::executor_type executor_;
    boost::beast::flat_buffer buffer_;
    const bool overCap_;
    bool counted_;
    // Between a complete request and its written reply.
    bool busy_ = false;
    bool stopping_ = false;
    bool handedOver_ = false;
};

} // namespace Zor::Backend::Service
