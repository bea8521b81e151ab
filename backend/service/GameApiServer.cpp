#include "backend/service/GameApiServer.h"

#include "backend/service/GameApi.h"
#include "backend/service/Text.h"

#include <httplib.h>

#include <fmt/format.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <chrono>
#include <stdexcept>

namespace Zor::Backend::Service {

namespace {

using Steady = std::chrono::steady_clock;

// When the worker thread began the request it is handling (zero: unknown).
thread_local Steady::time_point requestStart{};

std::string BearerToken(const httplib::Request& request)
{
    const std::string header = request.get_header_value("Authorization");
    constexpr std::string_view kScheme = "bearer ";
    if (header.size() <= kScheme.size()) {
        return {};
    }
    for (std::size_t i = 0; i < kScheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(header[i])) != kScheme[i]) {
            return {};
        }
    }
    return Text::Trim(std::string_view(header).substr(kScheme.size()));
}

std::string ErrorCodeFor(int status)
{
    switch (status) {
    case 400: return "bad_request";
    case 404: return "not_found";
    case 413: return "body_too_large";
    case 414: return "uri_too_long";
    default: return status >= 500 ? "internal_error" : "request_refused";
    }
}

void WriteJson(httplib::Response& response, int status, const nlohmann::json& body)
{
    response.status = status;
    // Texts taken from the request path may hold invalid UTF-8; they are replaced, never a failure.
    response.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                         "application/json; charset=utf-8");
}

// The path as one log field: blanks and control characters (a decoded %0A, say) become '?'.
std::string LoggablePath(const std::string& path)
{
    std::string shown = path;
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) {
            c = '?';
        }
    }
    return shown;
}

} // namespace

GameApiServer::GameApiServer(GameApi& api, ServerOptions options, LogSink log)
    : api_(api), options_(std::move(options)), log_(std::move(log))
{
}

GameApiServer::~GameApiServer() { Stop(); }

bool GameApiServer::Secure() const { return !options_.tlsCertPath.empty() && !options_.tlsKeyPath.empty(); }

int GameApiServer::Start()
{
    if (server_) {
        return port_;
    }
    if (Secure()) {
        auto secure = std::make_unique<httplib::SSLServer>(options_.tlsCertPath.c_str(), options_.tlsKeyPath.c_str());
        if (!secure->is_valid()) {
            throw std::runtime_error("cannot load the TLS certificate or key");
        }
        server_ = std::move(secure);
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    httplib::Server& server = *server_;

    const auto threads = static_cast<std::size_t>(std::max(options_.threads, 2));
    // The server takes ownership of the queue it is handed.
    server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // Only SO_REUSEADDR (the library default also sets SO_REUSEPORT, which would let a second server share the
    // port). The listening socket is remembered so its backlog can be raised once it is bound.
    auto listening = std::make_shared<socket_t>(INVALID_SOCKET);
    server.set_socket_options([listening](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        *listening = sock;
    });
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(1000);
    server.set_keep_alive_timeout(5);
    server.set_read_timeout(10, 0);
    server.set_write_timeout(10, 0);
    server.set_payload_max_length(options_.maxBodyBytes);

    server.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        requestStart = Steady::now();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    const auto serve = [this](const httplib::Request& request, httplib::Response& response) {
        const std::string_view path = request.path;
        const std::string_view base = GameApi::kBasePath;
        if (path.substr(0, base.size()) != base || (path.size() > base.size() && path[base.size()] != '/')) {
            WriteJson(response, 404,
                      {{"ok", false}, {"error", "not_found"}, {"message", "Unknown path."}});
            return;
        }
        ApiRequest call{request.method, std::string(path.substr(base.size())), BearerToken(request), request.body};
        const ApiReply reply = api_.Handle(call);
        WriteJson(response, reply.status, reply.body);
    };
    for (const char* pattern : {".*"}) {
        server.Get(pattern, serve);
        server.Post(pattern, serve);
        server.Put(pattern, serve);
        server.Patch(pattern, serve);
        server.Delete(pattern, serve);
        server.Options(pattern, serve);
    }
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& response) {
        if (!response.body.empty()) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        WriteJson(response, response.status,
                  {{"ok", false}, {"error", ErrorCodeFor(response.status)}, {"message", "The request was refused."}});
        return httplib::Server::HandlerResponse::Handled;
    }));
    server.set_logger([this](const httplib::Request& request, const httplib::Response& response) {
        if (!log_) {
            return;
        }
        std::string took = "-";
        if (requestStart != Steady::time_point{}) {
            const std::chrono::duration<double, std::milli> elapsed = Steady::now() - requestStart;
            took = fmt::format("{:.2f}ms", elapsed.count());
            requestStart = {};
        }
        log_(fmt::format("{} {} {} {}", request.method, LoggablePath(request.path), response.status, took));
    });

    const int port = options_.port == 0 ? server.bind_to_any_port(options_.listenAddress)
                                        : (server.bind_to_port(options_.listenAddress, options_.port) ? options_.port
                                                                                                      : -1);
    if (port <= 0) {
        server_.reset();
        throw std::runtime_error(fmt::format("cannot listen on {}:{}", options_.listenAddress, options_.port));
    }
    // The library listens with a backlog of 5, which drops connections when many clients connect at once (each
    // dropped one then waits a second for the retry); listen() again on the bound socket raises it.
    if (*listening != INVALID_SOCKET) {
        ::listen(*listening, SOMAXCONN);
    }
    port_ = port;
    servingDone_ = false;
    thread_ = std::thread([this, &server] {
        server.listen_after_bind();
        servingDone_ = true;
    });
    return port_;
}

void GameApiServer::Stop()
{
    if (!server_) {
        return;
    }
    // stop() only reaches a server whose accept loop has begun.
    while (!server_->is_running() && !servingDone_) {
        std::this_thread::yield();
    }
    server_->stop();
    if (thread_.joinable()) {
        thread_.join();
    }
    server_.reset();
}

} // namespace Zor::Backend::Service
