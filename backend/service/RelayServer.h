#pragma once

#include "backend/service/BacklogBudget.h"
#include "backend/service/HttpListener.h"
#include "networking/relay/MatchRelay.h"
#include "networking/relay/RelaySettings.h"

#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Zor::Networking::Relay {
template <class Stream, class Request>
class RelaySocket;
} // namespace Zor::Networking::Relay

namespace Zor::Backend::Service {

class Clock;
class GameApi;
class RelayRoomDirectory;
class ServerCore;

// The match relay as a second listener of the server core: WebSocket upgrades of "/ws" are admitted on the store
// pool (the token and the room are the game API's, asked through RelayRoomDirectory) and handed to the relay's
// sockets. Every connection of a room is served from one io thread, so that what the room sends to its members
// needs no hand-over between threads: an admitted connection moves to its room's thread (a new room goes to the
// thread serving the fewest relay connections), and each io thread runs, every 10 ms, the timers of the rooms it
// serves (they read the relay's own clock; the first thread also those of rooms no thread serves any more). Every
// 100 ms the first thread adds up what the connections have not yet written: past the relay's bound
// (maxRelayBacklogBytes) the slowest readers are closed with 1008 at once, their queues discarded, as a lost
// connection. A plain request of "/ws" is answered
// 400; other paths 404.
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
    // The io thread serving the connections of a room, or -1 when none does (tests, logs).
    int ThreadOf(std::string_view matchId) const;

private:
    using Socket = Networking::Relay::RelaySocket<HttpStream, HttpRequest>;
    using Admission = Networking::Relay::MatchRelay::Admission;
    // Where a room's connections are served: their thread, the connections on their way there and those open.
    struct Placement {
        int thread = 0;
        int arriving = 0;
        std::vector<std::weak_ptr<Socket>> sockets;
    };

    void Accept(WebSocketUpgrade upgrade);
    // On the connection's thread, once admitted: moves it to its room's thread (when it can) and opens it there.
    void Place(WebSocketUpgrade upgrade, const Admission& admission);
    // On the thread that serves the connection: makes its relay socket.
    void Open(HttpStream stream, HttpRequest request, const Admission& admission, int thread);
    // The thread of `matchId`'s room, chosen for it when new; counts one connection arriving. Under `mutex_`.
    int Reserve(const std::string& matchId);
    void ScheduleTick(int thread);
    // Whether io thread `thread` runs the timers of `matchId`'s room.
    bool Ticks(int thread, std::string_view matchId) const;
    // Drops the connections with the most unsent bytes while all of them together hold more than the relay's bound.
    void ShedBacklog();

    ServerCore& core_;
    const Options options_;
    const LogSink log_;
    std::unique_ptr<RelayRoomDirectory> directory_;
    std::unique_ptr<Networking::Relay::MatchRelay> relay_;
    HttpListener* listener_ = nullptr;
    // One per io thread, each living there; every tick and its cancel run there.
    std::vector<std::unique_ptr<boost::asio::steady_timer>> tickers_;
    const BacklogBudget backlog_;
    // Ticks of the first io thread since the last look at the unsent bytes (there only).
    int ticksSinceShed_ = 0;

    mutable std::mutex mutex_;
    bool started_ = false;
    bool stopped_ = false;
    // Every relay socket handed over so far (expired ones are swept on the next hand-over).
    std::vector<std::weak_ptr<Socket>> sockets_;
    // By match id; a room's entry goes once no connection of it is open or arriving (swept on admissions).
    std::map<std::string, Placement, std::less<>> placements_;
};

} // namespace Zor::Backend::Service
