/*
 * Serves one accepted connection as a coroutine: an optional TLS handshake, then a loop that reads
 * a request, checks its framing, has the router's handler answer it and writes the reply. The loop
 * ends on an error, a refusal, a stop or a request that doesn't keep the connection alive, or when
 * a WebSocket handler takes over the stream. Flags steer the end: one defers a stop until the
 * reply is written, one returns the listener's slot once, and one keeps a handed-over stream from
 * being closed. Deadlines are reset at each phase.
 */
#include "backend/service/HttpConnection.h"

#include "backend/service/HttpListener.h"
#include "backend/service/StorePool.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <fmt/format.h>

namespace Zor::Backend::Service {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using boost::system::error_code;

namespace {

// Makes awaited operations return their error code as a value instead of throwing, so each call
// site can choose between a refusal and a silent close.
constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
constexpr std::size_t kReadChunk = 4096;
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Empty text is refused too, as are signs and inner blanks: "+5" and "1 2" both fail.
bool AllDigits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The refusal a complete header earns by its framing and coding, or 0 when it is acceptable.
unsigned FramingRefusal(const http::request_parser<http::string_body>::value_type& header)
{
    int lengths = 0;
    for (const auto& field : header) {
        const std::string_view value = Trim(field.value());
        if (field.name() == http::field::content_length) {
            ++lengths;
            if (!AllDigits(value)) {
                return 400;
            }
        } else if (field.name() == http::field::transfer_encoding) {
            // Only "chunked" is read: a coding under it is not implemented, and without it last the body's
            // length is unknown.
            const auto comma = value.rfind(',');
            // Looks at the last coding only. "gzip" alone earns 400; "gzip, chunked" passes here
            // but earns 501 below because of its comma; plain "chunked" passes both.
            if (!beast::iequals(Trim(comma == std::string_view::npos ? value : value.substr(comma + 1)), "chunked")) {
                return 400;
            }
            if (comma != std::string_view::npos) {
                return 501;
            }
        }
    }
    // Repeated length fields are refused even when they agree, so there is never a choice of which
    // one frames the body.
    if (lengths > 1) {
        return 400;
    }
    for (const auto& field : header) {
        const std::string_view value = Trim(field.value());
        if (field.name() == http::field::content_encoding && !value.empty() && !beast::iequals(value, "identity")) {
            return 415;
        }
    }
    return 0;
}

// The refusal a failed read earns, or 0 when the connection just ends (closed, reset, timed out, stopped).
unsigned StatusFor(const error_code& ec)
{
    if (ec == http::error::header_limit) {
        return 431;
    }
    if (ec == http::error::body_limit) {
        return 413;
    }
    // These two belong to the HTTP error category as well, so they must be sorted out before the
    // category test below would turn them into 400.
    if (ec == http::error::end_of_stream || ec == http::error::partial_message) {
        return 0;
    }
    // Beast's HTTP errors share one category object, so any of them serves to obtain its address.
    // Other parse errors thus become 400, while socket and timeout errors have another category
    // and give 0.
    return &ec.category() == &http::make_error_code(http::error::bad_method).category() ? 400 : 0;
}

// One field of a log line: blanks, control characters (C0, DEL, C1) and bytes that are not UTF-8 become '?',
// so a field can neither break the line nor hold a terminal escape.
std::string LogField(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            // The space is replaced as well, since spaces separate the fields of the log line.
            shown += byte <= 0x20 || byte == 0x7f ? '?' : static_cast<char>(byte);
            ++i;
            continue;
        }
        // The lead byte gives the sequence length. Continuation bytes, 0xc0, 0xc1 and anything
        // from 0xf5 up can't start a character and give 0.
        const std::size_t length =
            byte >= 0xf0 && byte < 0xf5 ? 4 : byte >= 0xe0 && byte < 0xf0 ? 3 : byte >= 0xc2 && byte < 0xe0 ? 2 : 0;
        // Keeps the lead byte's payload bits, and the loop adds six per following byte: C3 A9
        // gives 3, then 3 * 64 + 0x29 = 0xE9.
        std::uint32_t code = length == 4 ? byte & 0x07u : length == 3 ? byte & 0x0fu : byte & 0x1fu;
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xc0) == 0x80;
            code = (code << 6) | (next & 0x3fu);
        }
        // Rejects overlong forms, surrogates and values past 0x10ffff. For example E0 80 AF
        // decodes to 0x2f, which is below 0x800 and so not valid in three bytes.
        valid = valid && !(length == 3 && (code < 0x800 || (code >= 0xd800 && code < 0xe000))) &&
                !(length == 4 && (code < 0x10000 || code > 0x10ffff));
        if (!valid || (code >= 0x80 && code < 0xa0)) {
            shown += '?';
            // A valid C1 control is skipped whole and shows as one '?'. After an invalid byte only
            // that byte is skipped, so a good character right behind it is still found.
            i += valid ? length : 1;
            continue;
        }
        shown.append(text.substr(i, length));
        i += length;
    }
    return shown;
}

} // namespace

// A connection over the cap never holds a slot, so it has none to return. The executor is copied
// from the member stream, which must therefore be declared before it; the copy stays usable after
// the stream is moved to a WebSocket.
HttpConnection::HttpConnection(std::shared_ptr<HttpListener> listener, HttpStream stream, bool overCap)
    : listener_(std::move(listener)),
      stream_(std::move(stream)),
      executor_(stream_.get_executor()),
      overCap_(overCap),
      counted_(!overCap)
{
}

HttpConnection::~HttpConnection()
{
    Release();
    listener_->Forget(*this);
}

void HttpConnection::Start()
{
    // The lambda owns a reference to the connection, and co_spawn keeps the lambda until the
    // coroutine ends, so the object outlives every step of Run.
    asio::co_spawn(executor_, [self = shared_from_this()] { return self->Run(); }, asio::detached);
}

void HttpConnection::Stop()
{
    // Moves the work to the connection's executor, where the coroutine also uses these flags. With
    // a request in progress only the flag is set, and the loop closes after the reply; otherwise
    // closing the socket makes the pending read fail.
    asio::dispatch(executor_, [self = shared_from_this()] {
        self->stopping_ = true;
        if (!self->busy_) {
            self->Close();
        }
    });
}

asio::awaitable<void> HttpConnection::Run()
{
    try {
        // The header deadline of the first request runs from the accept and covers the TLS handshake.
        stream_.Socket().expires_after(listener_->Limits().headerTimeout);
        if (stream_.Secure()) {
            const auto [ec] = co_await stream_.AsyncHandshake(asio::ssl::stream_base::server, kTuple);
            if (ec) {
                Close();
                co_return;
            }
        }
        // Decided only after the handshake, so that a TLS client can read the 503. No request has
        // been read, hence the "-" placeholders.
        if (overCap_) {
            co_await Refuse(503, "-", "-", Steady::now());
        } else {
            co_await Serve();
        }
    } catch (...) {
        // Nobody awaits this detached coroutine, so an exception ends here by closing the
        // connection.
        Close();
    }
}

asio::awaitable<void> HttpConnection::Serve()
{
    const HttpLimits& limits = listener_->Limits();
    HttpStream::Tcp& tcp = stream_.Socket();
    for (bool first = true; !stopping_; first = false) {
        // Bytes left from the previous read mean the next request has already begun, so there is
        // no idle wait. Otherwise the first byte is awaited separately, which keeps idle time out
        // of the header deadline.
        if (buffer_.size() == 0) {
            if (!first) {
                tcp.expires_after(limits.idleTimeout);
            }
            const auto [ec, read] = co_await stream_.async_read_some(buffer_.prepare(kReadChunk), kTuple);
            if (ec) {
                break;
            }
            buffer_.commit(read);
        }
        if (!first) {
            tcp.expires_after(limits.headerTimeout);
        }

        http::request_parser<http::string_body> parser;
        parser.header_limit(static_cast<std::uint32_t>(limits.maxHeaderBytes));
        parser.body_limit(limits.maxBodyBytes);
        const auto [headerError, headerBytes] = co_await http::async_read_header(stream_, buffer_, parser, kTuple);
        const Steady::time_point started = Steady::now();
        const auto& header = parser.get();
        // May point into the parser's header, so it is used only until the message is released;
        // the later log line takes the method from the request instead.
        const std::string_view method = header.method_string().empty() ? "-" : header.method_string();
        const std::string path = header.target().empty() ? "-" : HttpRouter::DecodePath(header.target());
        const unsigned refusal = headerError ? StatusFor(headerError) : FramingRefusal(header);
        if (headerError && refusal == 0) {
            break;
        }
        if (refusal != 0) {
            co_await Refuse(refusal, method, path, started);
            co_return;
        }
        // Only a request with a body still to come gets this far. The framing check has already
        // passed, so a client whose header is refused is never told to continue.
        if (!parser.is_done()) {
            if (beast::iequals(Trim(header[http::field::expect]), "100-continue")) {
                tcp.expires_after(limits.writeTimeout);
                const auto [ec, written] = co_await asio::async_write(stream_, asio::buffer(kContinue), kTuple);
                if (ec) {
                    break;
                }
            }
            // One deadline covers the whole body and isn't renewed by each arriving piece.
            tcp.expires_after(limits.bodyTimeout);
            const auto [ec, read] = co_await http::async_read(stream_, buffer_, parser, kTuple);
            if (ec) {
                if (const unsigned status = StatusFor(ec)) {
                    co_await Refuse(status, method, path, started);
                    co_return;
                }
                break;
            }
        }

        HttpRequest request = parser.release();
        busy_ = true;
        if (beast::websocket::is_upgrade(request)) {
            if (const auto* webSocket = listener_->Router().FindWebSocket(path)) {
                // The stream's deadline would otherwise move along with it. The slot is returned
                // and the flag set before the move, so that a throwing handler leads to a Close
                // that leaves the moved stream alone.
                tcp.expires_never();
                Release();
                handedOver_ = true;
                (*webSocket)(WebSocketUpgrade{std::move(stream_), std::move(request)});
                co_return;
            }
        }
        HttpResponse response = co_await Answer(request, path);
        // Evaluated after the answer, because a stop may have arrived while the handler was
        // running.
        const bool keepAlive = request.keep_alive() && !stopping_;
        response.version(request.version());
        response.keep_alive(keepAlive);
        if (request.method() == http::verb::head) {
            // A HEAD reply carries the length the body would have had but not the body;
            // prepare_payload after the clear would announce 0.
            const std::size_t size = response.body().size();
            response.body().clear();
            response.content_length(size);
        } else {
            response.prepare_payload();
        }
        tcp.expires_after(limits.writeTimeout);
        const auto [writeError, written] = co_await http::async_write(stream_, response, kTuple);
        busy_ = false;
        Log(request.method_string(), path, response.result_int(), started);
        if (writeError) {
            break;
        }
        if (!keepAlive) {
            co_await Linger();
            co_return;
        }
    }
    Close();
}

asio::awaitable<HttpResponse> HttpConnection::Answer(const HttpRequest& request, const std::string& path)
{
    const HttpRouter& router = listener_->Router();
    const HttpRouter::Route* route = router.Find(path);
    if (!route) {
        co_return router.Refuse(404);
    }
    // Turns a handler's exception into a 500 on whichever thread it runs, so none escapes into the
    // store pool.
    const auto call = [&]() -> HttpResponse {
        try {
            return route->handler(request, path);
        } catch (...) {
            return router.Refuse(500);
        }
    };
    if (route->runs == HttpRouter::Runs::OnIoThread) {
        co_return call();
    }
    // The handler runs on the store pool; the reply is posted back to this connection's io thread, where the
    // coroutine resumes.
    co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(HttpResponse)>(
        [&call](auto resume, StorePool& store) {
            // The completion handler can only be moved, so a shared pointer lets both nested
            // lambdas hold it. Capturing call by reference works because this coroutine stays
            // suspended, with its frame intact, until the handler is invoked.
            auto pending = std::make_shared<decltype(resume)>(std::move(resume));
            store.Post([&call, pending] {
                HttpResponse response = call();
                const auto home = asio::get_associated_executor(*pending);
                asio::post(home, [pending, response = std::move(response)]() mutable {
                    std::move(*pending)(std::move(response));
                });
            });
        },
        asio::use_awaitable, std::ref(listener_->Store()));
}

asio::awaitable<void> HttpConnection::Refuse(int status, std::string_view method, std::string_view path,
                                             Steady::time_point started)
{
    HttpResponse response = listener_->Router().Refuse(status);
    // The version is fixed at 1.1 because the request may have failed to parse or never been read.
    response.version(11);
    response.keep_alive(false);
    if (status == 503) {
        response.set(http::field::retry_after, "1");
    }
    response.prepare_payload();
    stream_.Socket().expires_after(listener_->Limits().writeTimeout);
    const auto [ec, written] = co_await http::async_write(stream_, response, kTuple);
    Log(method, path, static_cast<unsigned>(status), started);
    if (ec) {
        Close();
        co_return;
    }
    co_await Linger();
}

// Ends the sending side, then reads and discards until the peer closes or the deadline passes.
// Closing with unread input can make TCP send a reset, which may destroy the reply before the
// client has read it.
asio::awaitable<void> HttpConnection::Linger()
{
    // The slot is returned before the wait, so a slow client doesn't keep a new one out.
    Release();
    HttpStream::Tcp& tcp = stream_.Socket();
    error_code ignored;
    tcp.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    if (!stopping_) {
        tcp.expires_after(listener_->Limits().lingerTimeout);
        char scratch[kReadChunk];
        for (;;) {
            // Reads below the TLS layer, since the bytes are thrown away and needn't be decrypted.
            const auto [ec, read] = co_await tcp.async_read_some(asio::buffer(scratch), kTuple);
            if (ec) {
                break;
            }
        }
    }
    Close();
}

void HttpConnection::Close()
{
    Release();
    // The stream now belongs to the WebSocket handler, so neither shutdown nor close may touch it
    // here.
    if (handedOver_) {
        return;
    }
    error_code ignored;
    stream_.Socket().socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    stream_.Socket().close();
}

void HttpConnection::Release()
{
    // Close, Linger, the hand-over and the destructor all come here; clearing the flag first makes
    // the listener count one release per connection.
    if (counted_) {
        counted_ = false;
        listener_->Release();
    }
}

void HttpConnection::Log(std::string_view method, std::string_view path, unsigned status,
                         Steady::time_point started) const
{
    const std::chrono::duration<double, std::milli> took = Steady::now() - started;
    // Method and path come from the client and are masked; a decoded path "/a b" is logged as
    // "/a?b".
    listener_->Log(fmt::format("{} {} {} {:.2f}ms", LogField(method), LogField(path), status, took.count()));
}

} // namespace Zor::Backend::Service
