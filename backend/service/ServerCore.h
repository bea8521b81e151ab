#pragma once

#include "backend/service/HttpListener.h"
#include "backend/service/HttpRouter.h"
#include "backend/service/IoPool.h"
#include "backend/service/StorePool.h"

#include <chrono>
#include <memory>
#include <vector>

namespace Zor::Backend::Service {

// The server the service's listeners share: the io threads (IoPool: every socket and timer lives there), one
// store pool for blocking store work (StorePool), and the listeners, each with its own port, limits and router.
// A later listener (a WebSocket port through HttpRouter::AddWebSocket, a second HTTPS port) is one more
// AddHttpListener on the same core.
// Stop is graceful: accepting ends, waiting connections close, requests in flight are answered (for up to
// `stopGrace`), then the io threads and the store pool end.
class ServerCore {
public:
    struct Options {
        int ioThreads = 8;
        int storeThreads = 4;
        std::chrono::milliseconds stopGrace{5'000};
    };

    explicit ServerCore(Options options);
    ~ServerCore();
    ServerCore(const ServerCore&) = delete;
    ServerCore& operator=(const ServerCore&) = delete;

    // Binds a listener at once (throws std::runtime_error when its address, port or TLS files are unusable); it
    // accepts from Start, or at once when the core already runs.
    HttpListener& AddHttpListener(HttpListener::Options options, HttpRouter router, HttpListener::LogSink log);
    // Starts the io threads and every listener added so far; once.
    void Start();
    // Stops gracefully and waits for every thread; idempotent.
    void Stop();

    IoPool& Io() { return io_; }
    StorePool& Store() { return store_; }

private:
    const Options options_;
    // Declared before the pool and the listeners: destroyed after them (its pending handlers own connections).
    IoPool io_;
    StorePool store_;
    std::vector<std::shared_ptr<HttpListener>> listeners_;
    bool started_ = false;
    bool stopped_ = false;
};

} // namespace Zor::Backend::Service
