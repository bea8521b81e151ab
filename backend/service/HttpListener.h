#pragma once

#include "backend/service/HttpLimits.h"
#include "backend/service/HttpRouter.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace Zor::Backend::Service {

class HttpConnection;
class IoPool;
class StorePool;

// One HTTP(S) port: accepts connections, serves each as an HttpConnection on the next io thread through its router,
// and refuses the connections beyond `maxConnections` with 503. Made by ServerCore::AddHttpListener.
class HttpListener : public std::enable_shared_from_this<HttpListener> {
public:
    using LogSink = std::function<void(const std::string&)>;

    struct Options {
        std::string address = "127.0.0.1";
        // 0: a port chosen by the kernel (Port() tells it).
        int port = 0;
        // TLS when both are set (PEM files); plain HTTP otherwise.
        std::string tlsCertPath;
        std::string tlsKeyPath;
        HttpLimits limits;
    };

    // Binds at once; throws std::runtime_error when the address, the port or the TLS files are unusable.
    // `log` (may be empty) receives one line per answered request (method, path, status, time taken), from the io
    // threads, possibly several at once.
    HttpListener(IoPool& io, StorePool& store, Options options, HttpRouter router, LogSink log);
    ~HttpListener();
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    int Port() const { return port_; }
    bool Secure() const { return tls_.has_value(); }
    // Starts accepting (once the io threads run).
    void Start();
    // Stops accepting, closes the connections waiting for a request and lets the others finish the request in
    // flight, then close. Thread-safe; idempotent.
    void Stop();
    // Waits until accepting has ended and every connection has closed, or `deadline` passes; true when done.
    bool WaitClosed(std::chrono::steady_clock::time_point deadline);
    // Connections counted against the cap.
    std::size_t OpenConnections() const;

    // What the connections read.
    const HttpLimits& Limits() const { return options_.limits; }
    const HttpRouter& Router() const { return router_; }
    StorePool& Store() { return store_; }
    void Log(const std::string& line) const;
    // A counted connection gives its place back, once: when it starts closing or is handed over.
    void Release();
    // A connection leaves the listener's list (from its destructor).
    void Forget(HttpConnection& connection);

private:
    boost::asio::awaitable<void> Accept();

    IoPool& io_;
    StorePool& store_;
    const Options options_;
    const HttpRouter router_;
    const LogSink log_;
    std::optional<boost::asio::ssl::context> tls_;
    // The first io thread's executor: the acceptor lives and is closed there.
    const boost::asio::any_io_executor acceptorExecutor_;
    // Destroyed when the accept loop ends, so that no io object of the listener outlives the io threads'
    // contexts (connections keep the listener itself alive).
    std::unique_ptr<boost::asio::ip::tcp::acceptor> acceptor_;
    int port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable closed_;
    bool stopping_ = false;
    bool accepting_ = false;
    std::size_t counted_ = 0;
    // Every live connection, counted or not; weak so that a connection being destroyed is skipped.
    std::unordered_map<HttpConnection*, std::weak_ptr<HttpConnection>> connections_;
};

} // namespace Zor::Backend::Service
