/*
 * Finds the handler for a path by scanning the registered routes, and builds the reply for refused
 * requests. DecodePath produces the form that the lookups compare byte for byte, so case matters
 * and a decoded slash separates segments. Lookups return pointers into the route vectors, which
 * adding another route can invalidate.
 */
#include "backend/service/HttpRouter.h"

#include <boost/beast/http/status.hpp>

namespace Zor::Backend::Service {

namespace http = boost::beast::http;

namespace {

bool Covers(std::string_view prefix, std::string_view path)
{
    if (path.substr(0, prefix.size()) != prefix) {
        return false;
    }
    // Equal lengths are accepted first, which keeps path[prefix.size()] in range; the slash test
    // is what stops "/api/v1" from taking "/api/v1x".
    return path.size() == prefix.size() || prefix.empty() || prefix.back() == '/' || path[prefix.size()] == '/';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

void HttpRouter::Add(std::string prefix, Runs runs, Handler handler)
{
    routes_.push_back(Route{std::move(prefix), runs, std::move(handler)});
}

void HttpRouter::AddWebSocket(std::string path, WebSocketHandler handler)
{
    webSockets_.push_back(WebSocketRoute{std::move(path), std::move(handler)});
}

const HttpRouter::Route* HttpRouter::Find(std::string_view path) const
{
    const Route* best = nullptr;
    for (const Route& route : routes_) {
        // The comparison is strict, so of two equal prefixes the one added first wins.
        if (Covers(route.prefix, path) && (!best || route.prefix.size() > best->prefix.size())) {
            best = &route;
        }
    }
    return best;
}

const HttpRouter::WebSocketHandler* HttpRouter::FindWebSocket(std::string_view path) const
{
    for (const WebSocketRoute& route : webSockets_) {
        if (route.path == path) {
            return &route.handler;
        }
    }
    return nullptr;
}

HttpResponse HttpRouter::Refuse(int status) const
{
    if (refusal_) {
        HttpResponse response = refusal_(status);
        // Set after the callback returns, so the requested status replaces whatever the callback
        // chose.
        response.result(static_cast<unsigned>(status));
        return response;
    }
    HttpResponse response;
    response.result(static_cast<unsigned>(status));
    response.set(http::field::content_type, "text/plain; charset=utf-8");
    response.body() = std::string(http::obsolete_reason(response.result())) + "\n";
    return response;
}

std::string HttpRouter::DecodePath(std::string_view target)
{
    const std::string_view path = target.substr(0, target.find('?'));
    std::string decoded;
    decoded.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        // Both digits must lie inside the path: in "/bad%2" the percent sign is at index 4, and 4
        // + 2 is not below 6, so it is copied as written.
        if (path[i] == '%' && i + 2 < path.size() && HexValue(path[i + 1]) >= 0 && HexValue(path[i + 2]) >= 0) {
            decoded += static_cast<char>(HexValue(path[i + 1]) * 16 + HexValue(path[i + 2]));
            // Decoded output is not scanned again, so "%2541" becomes "%41", not "A".
            i += 2;
        } else {
            decoded += path[i];
        }
    }
    return decoded;
}

} // namespace Zor::Backend::Service
