#pragma once

#include "backend/service/HttpListener.h"
#include "networking/relay/RelaySettings.h"

#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Zor::Networking::Relay {
class MatchRelay;
template <class Stream, class Request>
class RelaySocket;
} // namespace Zor::Networking::Relay

namespace Zor::Backend::Service {

class Clock;
class GameApi;
class RelayRoomDirectory;
class ServerCore;

// The match relay as a second listener of the server core: WebSocket upgrades of "/ws" are handed to the relay's
// sockets, each admitted on the store pool (the token and the room are the game API's, asked through
// RelayRoomDirectory), and the relay's timers run every 10 ms on the first io thread (they read the relay's own
// clock). A plain request of "/ws" is answered 400; other paths 404.
class RelayServer {
public:
    using LogSink = std::function<void(const std::string&)>;

    struct Options {
        // Where it listens; wss when both TLS files are set, plain ws otherwise.
        HttpListener::Options listener;
        Networking::Relay::RelaySettings settings;
        std::chrono::milliseconds tickInterval{10};
    };

    // Binds at once (throws std::runtime_error like HttpListener); serves once the core runs and Start was called.
    // Plain ws off a loopback address is logged as a warning (clients refuse it). Destroy it only once the core
    // has stopped (its timer and sockets live on the core's io threads).
    RelayServer(ServerCore& core, GameApi& api, const Clock& clock, Options options, LogSink log);
    ~RelayServer();
    RelayServer(const RelayServer&) = delete;
    RelayServer& operator=(const RelayServer&) = delete;

    // Starts the relay's timers; once.
    void Start();
    // Stops the timers, refuses further upgrades and drops every open relay connection (waiting, up to 2 s, for
    // the io threads to do so); idempotent. Call it while the core still runs, before it stops.
    void Stop();

    int Port() const;
    bool Secure() const;
    // "wss://ADDRESS:PORT/ws" ("ws://" without TLS).
    std::string Url() const;
    Networking::Relay::MatchRelay& Relay() { return *relay_; }

private:
    using Socket = Networking::Relay::RelaySocket<HttpStream, HttpRequest>;
    void Accept(WebSocketUpgrade upgrade);
    void ScheduleTick();

    ServerCore& core_;
    const Options options_;
    const LogSink log_;
    std::unique_ptr<RelayRoomDirectory> directory_;
    std::unique_ptr<Networking::Relay::MatchRelay> relay_;
    HttpListener* listener_ = nullptr;
    // On the first io thread; every tick and its cancel run there.
    boost::asio::steady_timer ticker_;

    std::mutex mutex_;
    bool started_ = false;
    bool stopped_ = false;
    // Every relay socket handed over so far (expired ones are swept on the next hand-over).
    std::vector<std::weak_ptr<Socket>> sockets_;
};

} // namespace Zor::Backend::Service
