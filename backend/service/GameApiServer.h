#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace Zor::Backend::Service {

class GameApi;

// How the HTTP server listens; defaults written at the field.
struct ServerOptions {
    std::string listenAddress = "127.0.0.1";
    // 0: a port chosen by the kernel (Start returns it).
    int port = 8080;
    // HTTPS when both are set (PEM files); plain HTTP otherwise.
    std::string tlsCertPath;
    std::string tlsKeyPath;
    // Worker threads; an idle keep-alive connection holds one, so keep this above the expected open connections.
    int threads = 128;
    std::size_t maxBodyBytes = 64 * 1024;
};

// Serves the game API over HTTP(S) under "/api/v1" on a pool of worker threads, and writes one log line per
// request: method, path, status and time taken. Headers and bodies are never logged.
class GameApiServer {
public:
    using LogSink = std::function<void(const std::string&)>;

    GameApiServer(GameApi& api, ServerOptions options, LogSink log);
    ~GameApiServer();
    GameApiServer(const GameApiServer&) = delete;
    GameApiServer& operator=(const GameApiServer&) = delete;

    // Binds the port and starts serving on a background thread; returns the bound port. Connections are
    // accepted from the moment it returns. Throws std::runtime_error when the port or TLS files are unusable.
    int Start();
    // Stops serving and waits for the worker threads; safe to call twice.
    void Stop();
    int Port() const { return port_; }
    bool Secure() const;

private:
    GameApi& api_;
    const ServerOptions options_;
    LogSink log_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::atomic<bool> servingDone_{false};
    int port_ = 0;
};

} // namespace Zor::Backend::Service
