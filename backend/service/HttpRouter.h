#pragma once

#include "backend/service/HttpStream.h"

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Zor::Backend::Service {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;

// A connection handed over to a WebSocket route: TLS already negotiated, the upgrade request read (not yet
// answered: websocket::stream<HttpStream>(std::move(stream)).async_accept(request)), time-outs off, no longer
// counted by its listener nor closed by its Stop; its owner applies its own limits and closes it. Whatever it
// still has pending when the io threads end is dropped with them.
struct WebSocketUpgrade {
    HttpStream stream;
    HttpRequest request;
};

// Which handler answers a request, by the request's path (percent-decoded, without the query).
// - Add(prefix, ...): the path equal to `prefix` or below it ("/api/v1" takes "/api/v1" and "/api/v1/me", not
//   "/api/v1x"); the longest matching prefix wins; "" takes every path. No match: Refuse(404).
//   A handler marked OnStorePool runs on the store pool (it may wait on the store) and its reply is written from
//   the connection's io thread; one marked OnIoThread runs on the io thread and must not block.
// - AddWebSocket(path, ...): an upgrade request ("Connection: Upgrade", "Upgrade: websocket") for exactly `path`
//   hands the connection to the handler, on the connection's io thread (it must not block: store work, such as
//   checking a token, goes through StorePool::Post and comes back by posting to stream.get_executor()). An
//   upgrade request for another path is routed as HTTP.
// - SetRefusal: the reply the HTTP layer gives when it refuses a request itself (400, 404, 413, 415, 431, 500,
//   501, 503); the default is a plain-text status line.
class HttpRouter {
public:
    enum class Runs { OnIoThread, OnStorePool };
    // Answers one request. A thrown exception becomes Refuse(500).
    using Handler = std::function<HttpResponse(const HttpRequest& request, const std::string& path)>;
    using WebSocketHandler = std::function<void(WebSocketUpgrade upgrade)>;
    using Refusal = std::function<HttpResponse(int status)>;

    struct Route {
        std::string prefix;
        Runs runs;
        Handler handler;
    };

    void Add(std::string prefix, Runs runs, Handler handler);
    void AddWebSocket(std::string path, WebSocketHandler handler);
    void SetRefusal(Refusal refusal) { refusal_ = std::move(refusal); }

    // The route for a path, or null.
    const Route* Find(std::string_view path) const;
    // The WebSocket handler for exactly this path, or null.
    const WebSocketHandler* FindWebSocket(std::string_view path) const;
    // The refusal reply for a status (headers other than the content type are the connection's to set).
    HttpResponse Refuse(int status) const;

    // A request target's path: the query cut off, %XX sequences decoded (others kept as written).
    static std::string DecodePath(std::string_view target);

private:
    struct WebSocketRoute {
        std::string path;
        WebSocketHandler handler;
    };
    std::vector<Route> routes_;
    std::vector<WebSocketRoute> webSockets_;
    Refusal refusal_;
};

} // namespace Zor::Backend::Service
