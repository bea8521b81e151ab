#pragma once

#include "backend/service/HttpLimits.h"

#include <functional>
#include <memory>
#include <string>

namespace Zor::Backend::Service {

class GameApi;
class ServerCore;

// How the HTTP server listens; defaults written at the field.
struct ServerOptions {
    std::string listenAddress = "127.0.0.1";
    // 0: a port chosen by the kernel (Start returns it).
    int port = 8080;
    // HTTPS when both are set (PEM files); plain HTTP otherwise.
    std::string tlsCertPath;
    std::string tlsKeyPath;
    // Io threads: they serve every connection; none waits on the store.
    int threads = 8;
    // Threads that run the route handlers and their store queries.
    int storeThreads = 4;
    // Time-outs, the connection cap and the body limit.
    HttpLimits limits;
};

// Serves the game API over HTTP(S) under "/api/v1" on a ServerCore (io threads for the connections, the store
// pool for the handlers), and writes one log line per request: method, path, status and time taken. Headers and
// bodies are never logged. Requests the HTTP layer refuses get the API's JSON error form.
class GameApiServer {
public:
    using LogSink = std::function<void(const std::string&)>;

    GameApiServer(GameApi& api, ServerOptions options, LogSink log);
    ~GameApiServer();
    GameApiServer(const GameApiServer&) = delete;
    GameApiServer& operator=(const GameApiServer&) = delete;

    // Binds the port and starts serving on the io threads; returns the bound port. Connections are accepted
    // from the moment it returns. Throws std::runtime_error when the port or TLS files are unusable.
    int Start();
    // Stops serving (requests in flight are answered) and waits for the threads; safe to call twice.
    void Stop();
    int Port() const { return port_; }
    bool Secure() const;

private:
    GameApi& api_;
    const ServerOptions options_;
    LogSink log_;
    std::unique_ptr<ServerCore> core_;
    int port_ = 0;
};

} // namespace Zor::Backend::Service
