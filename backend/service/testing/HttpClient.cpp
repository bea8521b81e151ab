/*
 * Turns asynchronous Asio and Beast operations into blocking calls by running the client's own
 * io_context on the calling thread until each one finishes. Request builds a message, connects
 * when needed, writes it and leaves the reply to Receive; Send and Receive do the same for
 * hand-written bytes but need a connection opened earlier. A failed write or read in these three
 * ends in Close, so the next Request starts on a new connection. The stream, the read buffer and
 * the reusable flag carry the connection's state from call to call.
 */
#include "backend/service/testing/HttpClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http.hpp>

#include <optional>

namespace Zor::Backend::Service::Testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using boost::system::error_code;

std::string HttpClient::Reply::Header(std::string_view name) const
{
    for (const auto& [key, value] : headers) {
        if (beast::iequals(key, name)) {
            return value;
        }
    }
    return {};
}

HttpClient::HttpClient(std::string host, int port, Options options)
    : host_(std::move(host)), port_(port), options_(options), tls_(asio::ssl::context::tls_client)
{
    tls_.set_verify_mode(asio::ssl::verify_none);
}

HttpClient::HttpClient(std::string host, int port) : HttpClient(std::move(host), port, Options{}) {}

HttpClient::~HttpClient() = default;

// Starts one operation and runs handlers until its completion has stored a result. The handler
// refers to the local `result`, and drops further arguments such as byte counts.
template <class Start>
error_code HttpClient::Run(Start&& start)
{
    std::optional<error_code> result;
    // Set anew for each operation: the deadline belongs to the TCP stream, also when TLS runs on
    // top of it.
    stream_->Socket().expires_after(options_.timeout);
    start([&result](error_code ec, auto&&...) { result = ec; });
    // A context that ran out of work stays stopped, and run_one would return 0 at once without
    // this.
    io_.restart();
    while (!result && io_.run_one() > 0) {
    }
    return result.value_or(asio::error::timed_out);
}

bool HttpClient::Connect()
{
    Close();
    error_code ec;
    // Parses a numeric address only; a host name such as "localhost" fails here, as nothing is
    // resolved.
    const auto address = asio::ip::make_address(host_, ec);
    if (ec) {
        return false;
    }
    stream_.emplace(HttpStream::Tcp(io_));
    const asio::ip::tcp::endpoint endpoint(address, static_cast<unsigned short>(port_));
    ec = Run([&](auto done) { stream_->Socket().async_connect(endpoint, [done](error_code e) mutable { done(e); }); });
    if (!ec && options_.tls) {
        // Moved out first because emplace destroys the old stream before building the new one,
        // which would close the connected socket.
        HttpStream::Tcp tcp = std::move(stream_->Socket());
        stream_.emplace(std::move(tcp), tls_);
        ec = Run([&](auto done) { stream_->AsyncHandshake(asio::ssl::stream_base::client, done); });
    }
    if (ec) {
        Close();
        return false;
    }
    buffer_.clear();
    reusable_ = true;
    return true;
}

HttpClient::Reply HttpClient::Request(std::string_view method, std::string_view target, std::string_view body,
                                      const Headers& headers)
{
    http::request<http::string_body> request;
    request.method_string(method);
    request.target(target);
    request.version(11);
    request.set(http::field::host, host_);
    for (const auto& [name, value] : headers) {
        // insert keeps repeated names, so a caller can send the same header twice.
        request.insert(name, value);
    }
    // A POST without a body still states a length of 0; a GET or HEAD without one carries no
    // Content-Length.
    if (!body.empty() || (method != "GET" && method != "HEAD")) {
        request.content_length(body.size());
    }
    request.body() = std::string(body);
    if ((!IsOpen() || !reusable_) && !Connect()) {
        return {};
    }
    const error_code ec = Run([&](auto done) { http::async_write(*stream_, request, done); });
    if (ec) {
        Close();
        return {};
    }
    return Receive();
}

bool HttpClient::Send(std::string_view bytes)
{
    if (!IsOpen()) {
        return false;
    }
    const error_code ec = Run([&](auto done) { asio::async_write(*stream_, asio::buffer(bytes), done); });
    if (ec) {
        Close();
        return false;
    }
    return true;
}

HttpClient::Reply HttpClient::Receive()
{
    if (!IsOpen()) {
        return {};
    }
    http::response_parser<http::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
    // The read may take in bytes beyond this reply; they stay in buffer_ for the next Receive.
    const error_code ec = Run([&](auto done) { http::async_read(*stream_, buffer_, parser, done); });
    if (ec) {
        Close();
        return {};
    }
    const auto& response = parser.get();
    Reply reply;
    reply.status = static_cast<int>(response.result_int());
    reply.body = response.body();
    reply.keepAlive = response.keep_alive();
    for (const auto& field : response) {
        reply.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    // When the server closes after this reply, the next request opens a new connection.
    reusable_ = reply.keepAlive;
    return reply;
}

void HttpClient::CloseSend()
{
    if (IsOpen()) {
        error_code ignored;
        // Acts on the TCP socket below any TLS layer, so the server sees a bare end of stream.
        stream_->Socket().socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    }
}

bool HttpClient::WaitUntilClosed()
{
    if (!IsOpen()) {
        return true;
    }
    char scratch[4096];
    for (;;) {
        // The time-out bounds each read, so arriving data starts the wait again.
        const error_code ec = Run([&](auto done) { stream_->async_read_some(asio::buffer(scratch), done); });
        if (ec == beast::error::timeout || ec == asio::error::timed_out) {
            return false;
        }
        // A reset counts as closed just like an orderly end of stream.
        if (ec) {
            Close();
            return true;
        }
    }
}

void HttpClient::Close()
{
    if (!stream_) {
        return;
    }
    error_code ignored;
    stream_->Socket().socket().close(ignored);
    // Let the aborted operations and timers finish before the stream goes.
    io_.restart();
    io_.poll();
    stream_.reset();
    buffer_.clear();
}

std::string HttpClient::EncodeTarget(std::string_view target)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    static constexpr std::string_view kUnsafe = "\"<>\\^`{|}";
    std::string encoded;
    encoded.reserve(target.size());
    for (const char c : target) {
        // Unsigned, so that bytes from 0x80 up compare as large values and give table indexes from
        // 0 to 15.
        const auto byte = static_cast<unsigned char>(c);
        // A space (0x20) becomes "%20" and '|' (0x7C) becomes "%7C"; since '%' passes through, a
        // target that is already encoded is not encoded twice.
        if (byte <= 0x20 || byte >= 0x7f || kUnsafe.find(c) != std::string_view::npos) {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0xf];
        } else {
            encoded += c;
        }
    }
    return encoded;
}

} // namespace Zor::Backend::Service::Testing
