/*
 * Serves the match relay on the core's io threads and steers the connections of one room to one
 * thread. An upgrade goes from Accept to a store job that decides on admission, back to Place on
 * the connection's own thread, and on to Open, which creates and starts the socket. Alongside,
 * each io thread has a timer that re-arms itself and ticks the rooms placed there; the first also
 * checks the unsent bytes. These paths share the stop flag, the socket list and the placements,
 * all guarded by `mutex_`. Once Stop has set its flag, new upgrades are let go and the timers run
 * out.
 */
#include "backend/service/RelayServer.h"

#include <stdexcept>

#include "backend/service/GameApi.h"
#include "backend/service/RelayRoomDirectory.h"
#include "backend/service/ServerCore.h"
#include "networking/relay/MatchRelay.h"
#include "networking/relay/RelaySocket.h"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/http/field.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <condition_variable>

namespace Zor::Backend::Service {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using Networking::Relay::MatchRelay;

namespace {

// How long Stop waits for the io threads to drop the open relay connections.
constexpr auto kDropWait = std::chrono::seconds(2);
// How often the unsent bytes of all connections are added up.
constexpr auto kShedInterval = std::chrono::milliseconds(100);

// Text that does not parse as an IP address, such as the host name "localhost", counts as not
// loopback.
bool IsLoopback(const std::string& address)
{
    boost::system::error_code ec;
    const auto parsed = asio::ip::make_address(address, ec);
    return !ec && parsed.is_loopback();
}

HttpRouter RelayRouter(std::function<void(WebSocketUpgrade)> accept)
{
    HttpRouter router;
    // "/relay/ws" is what a client given the game host's "/relay" address connects to: the same handler.
    for (const std::string_view path : {MatchRelay::kPath, MatchRelay::kPrefixedPath}) {
        // Passed on without a move, because the second path needs the same handler.
        router.AddWebSocket(std::string(path), accept);
        router.Add(std::string(path), HttpRouter::Runs::OnIoThread, [](const HttpRequest&, const std::string&) {
            HttpResponse response;
            response.result(http::status::bad_request);
            response.set(http::field::content_type, "text/plain");
            response.body() = "a WebSocket upgrade is required\n";
            return response;
        });
    }
    return router;
}

} // namespace

RelayServer::RelayServer(ServerCore& core, GameApi& api, const Clock& clock, Options options, LogSink log)
    : core_(core),
      options_(std::move(options)),
      log_(std::move(log)),
      directory_(std::make_unique<RelayRoomDirectory>(api)),
      relay_(std::make_unique<MatchRelay>(*directory_, clock, options_.settings, log_)),
      backlog_(options_.settings.maxRelayBacklogBytes)
{
    // A ticker's index is its io thread's index; the tick code uses one number for both.
    for (int t = 0; t < core_.Io().Threads(); ++t) {
        tickers_.push_back(std::make_unique<asio::steady_timer>(core_.Io().At(t)));
    }
    const std::string& address = options_.listener.address;
    // Checked before the listener is added, so a refused configuration never gets as far as
    // opening a port.
    if (options_.settings.localTest && !IsLoopback(address)) {
        throw std::invalid_argument("the relay's local test mode lets connections in without a token: it is refused "
                                    "unless the relay listens on a loopback address");
    }
    if (options_.settings.localTest && log_) {
        log_(fmt::format("warning: the relay on {} runs in local test mode (connections without a token)", address));
    }
    listener_ = &core_.AddHttpListener(options_.listener,
                                       RelayRouter([this](WebSocketUpgrade upgrade) { Accept(std::move(upgrade)); }),
                                       log_);
    if (!listener_->Secure() && !IsLoopback(address) && log_) {
        log_(fmt::format("warning: the relay on {} has no TLS certificate and serves plain ws, which clients refuse",
                         address));
    }
}

RelayServer::~RelayServer() { Stop(); }

void RelayServer::Start()
{
    const std::lock_guard lock(mutex_);
    if (started_ || stopped_) {
        return;
    }
    started_ = true;
    for (int t = 0; t < static_cast<int>(tickers_.size()); ++t) {
        // Posted so that the timer is first armed on its own io thread: an asio timer must not be
        // used from two threads at once.
        asio::post(tickers_[t]->get_executor(), [this, t] { ScheduleTick(t); });
    }
}

// Arms a single wait and arms the next only after the tick's work is done, so the ticks of one
// thread never overlap. The interval counts from the end of that work, which makes the real period
// slightly longer than `tickInterval`.
void RelayServer::ScheduleTick(int thread)
{
    asio::steady_timer& ticker = *tickers_[thread];
    ticker.expires_after(options_.tickInterval);
    ticker.async_wait([this, thread](boost::system::error_code ec) {
        if (ec) {
            return;
        }
        {
            // Held only for this check: the predicate given to Tick below locks `mutex_` again
            // through Ticks, and a std::mutex cannot be locked twice by one thread.
            const std::lock_guard lock(mutex_);
            if (stopped_) {
                return;
            }
        }
        relay_->Tick([this, thread](std::string_view matchId) { return Ticks(thread, matchId); });
        // The thread test comes first, so the other threads never touch the counter and it needs
        // no lock. With 10 ms ticks the tenth one reaches 100 ms and sheds.
        if (thread == 0 && ++ticksSinceShed_ * options_.tickInterval >= kShedInterval) {
            ticksSinceShed_ = 0;
            ShedBacklog();
        }
        ScheduleTick(thread);
    });
}

void RelayServer::ShedBacklog()
{
    std::vector<std::shared_ptr<Socket>> open;
    std::vector<std::size_t> queued;
    {
        const std::lock_guard lock(mutex_);
        open.reserve(sockets_.size());
        queued.reserve(sockets_.size());
        for (const auto& weak : sockets_) {
            if (auto socket = weak.lock()) {
                // Both vectors grow together, so an index into `queued` names the same connection
                // in `open`. The strong pointers keep the sockets alive until they are closed
                // below, after the lock is released.
                queued.push_back(socket->QueuedBytes());
                open.push_back(std::move(socket));
            }
        }
    }
    for (const std::size_t i : backlog_.Over(queued)) {
        if (log_) {
            log_(fmt::format("relay dropped a connection with {} unsent bytes: its connections together held more than {}",
                             queued[i], backlog_.MaxBytes()));
        }
        open[i]->CloseNow(1008, "relay backlog");
    }
}

bool RelayServer::Ticks(int thread, std::string_view matchId) const
{
    const std::lock_guard lock(mutex_);
    const auto it = placements_.find(matchId);
    // A room without a placement falls to thread 0, so at any moment exactly one thread ticks a
    // given room.
    return it == placements_.end() ? thread == 0 : it->second.thread == thread;
}

int RelayServer::ThreadOf(std::string_view matchId) const
{
    const std::lock_guard lock(mutex_);
    const auto it = placements_.find(matchId);
    return it == placements_.end() ? -1 : it->second.thread;
}

int RelayServer::Reserve(const std::string& matchId)
{
    // Rooms whose connections have all ended are forgotten; what is left tells each thread's load.
    std::vector<std::size_t> load(tickers_.size(), 0);
    for (auto it = placements_.begin(); it != placements_.end();) {
        auto& placement = it->second;
        std::erase_if(placement.sockets, [](const std::weak_ptr<Socket>& s) { return s.expired(); });
        // Arriving connections keep the entry alive: they have no socket yet, and without the
        // count a room could be forgotten while its first connection is still moving.
        if (placement.arriving == 0 && placement.sockets.empty()) {
            it = placements_.erase(it);
            continue;
        }
        // Counting arrivals too keeps a burst of new rooms from all picking the same thread before
        // their sockets open.
        load[placement.thread] += placement.sockets.size() + static_cast<std::size_t>(placement.arriving);
        ++it;
    }
    auto [it, made] = placements_.try_emplace(matchId);
    if (made) {
        // Ties go to the lowest index: loads of 2, 0 and 0 choose thread 1. A known room keeps its
        // thread whatever the load.
        it->second.thread = static_cast<int>(std::min_element(load.begin(), load.end()) - load.begin());
    }
    // Open takes this back, so every successful Reserve has to be followed by an Open with the
    // returned thread.
    ++it->second.arriving;
    return it->second.thread;
}

void RelayServer::Accept(WebSocketUpgrade upgrade)
{
    {
        const std::lock_guard lock(mutex_);
        if (stopped_) {
            return; // the connection closes with the stream
        }
    }
    // Shared so that the store job and the handler it posts afterwards can hold the same upgrade.
    auto handed = std::make_shared<WebSocketUpgrade>(std::move(upgrade));
    std::string target(handed->request.target());
    std::string authorization(handed->request[http::field::authorization]);
    // Admission may query the store and block, so it runs on the store pool. The job gets its own
    // copies of the target and the authorization header.
    core_.Store().Post([this, handed, target = std::move(target), authorization = std::move(authorization)] {
        auto admission = std::make_shared<const Admission>(relay_->Admit(target, authorization));
        // Back to the stream's own thread, so that the stream is moved and served there and not on
        // a store thread.
        asio::post(handed->stream.get_executor(),
                   [this, handed, admission] { Place(std::move(*handed), *admission); });
    });
}

void RelayServer::Place(WebSocketUpgrade upgrade, const Admission& admission)
{
    int thread = -1;
    // 101 means admitted. With any other status `thread` stays -1: no placement is made, and Open
    // passes the refusal to the socket on the current thread.
    if (admission.status == 101) {
        const std::lock_guard lock(mutex_);
        if (stopped_) {
            return;
        }
        thread = Reserve(admission.room.matchId);
    }
    if (thread >= 0) {
        asio::io_context& io = core_.Io().At(thread);
        // Compares the addresses of the two execution contexts; a stream already on the target
        // thread needs no move.
        if (&upgrade.stream.get_executor().context() != &static_cast<asio::execution_context&>(io)) {
            if (auto moved = upgrade.stream.MoveTo(io)) {
                // `admission` is captured by copy, since the reference belongs to a handler that
                // may be gone when this one runs.
                asio::post(io, [this, stream = std::move(*moved), request = std::move(upgrade.request), admission,
                                thread]() mutable { Open(std::move(stream), std::move(request), admission, thread); });
                return;
            }
        }
    }
    // Already on its room's thread, refused, or unable to move: served from here.
    Open(std::move(upgrade.stream), std::move(upgrade.request), admission, thread);
}

void RelayServer::Open(HttpStream stream, HttpRequest request, const Admission& admission, int thread)
{
    auto socket = std::make_shared<Socket>(
        std::move(stream), std::move(request), *relay_,
        [&store = core_.Store()](std::function<void()> job) { store.Post(std::move(job)); },
        options_.settings.maxInboundBytes, log_);
    {
        const std::lock_guard lock(mutex_);
        // Done under one lock, so Reserve never sees the room with neither an arrival nor a socket
        // and sweeps it in between. It also comes before the stop check, which settles the count
        // even when the connection is then let go.
        if (thread >= 0) {
            auto& placement = placements_[admission.room.matchId];
            --placement.arriving;
            placement.sockets.push_back(socket);
        }
        if (stopped_) {
            return; // the connection closes with the socket
        }
        std::erase_if(sockets_, [](const std::weak_ptr<Socket>& s) { return s.expired(); });
        // Added under the same lock that checked `stopped_`: a socket is either in the list that
        // Stop takes or its Open sees the flag.
        sockets_.push_back(socket);
    }
    socket->Start(admission);
}

void RelayServer::Stop()
{
    std::vector<std::weak_ptr<Socket>> sockets;
    {
        const std::lock_guard lock(mutex_);
        if (stopped_) {
            return;
        }
        // Setting the flag and taking the list in one step leaves no gap in which another socket
        // could be added unnoticed.
        stopped_ = true;
        sockets.swap(sockets_);
    }
    // The next tick sees `stopped_` and ends the timer. Each socket is dropped on its io thread, and waited for:
    // the io threads end right after, and a socket still in its room would be kept alive by the room.
    struct Pending {
        std::mutex mutex;
        std::condition_variable done;
        std::size_t left = 0;
    };
    // Shared with the callbacks because one may still run after the wait below has timed out and
    // this function has returned.
    const auto pending = std::make_shared<Pending>();
    for (const auto& weak : sockets) {
        if (const auto socket = weak.lock()) {
            {
                const std::lock_guard lock(pending->mutex);
                // Counted before Drop is called, as the callback may run at once on another
                // thread. The lock is released first, since the callback takes it too.
                ++pending->left;
            }
            socket->Drop([pending] {
                const std::lock_guard lock(pending->mutex);
                if (--pending->left == 0) {
                    pending->done.notify_all();
                }
            });
        }
    }
    std::unique_lock lock(pending->mutex);
    // Returns at once when no socket was open, because the count is still 0. After a timeout Stop
    // simply goes on.
    pending->done.wait_for(lock, kDropWait, [&] { return pending->left == 0; });
}

int RelayServer::Port() const { return listener_->Port(); }

bool RelayServer::Secure() const { return listener_->Secure(); }

std::string RelayServer::Url() const
{
    const std::string& address = options_.listener.address;
    const bool v6 = address.find(':') != std::string::npos;
    return fmt::format("{}://{}{}{}:{}/ws", Secure() ? "wss" : "ws", v6 ? "[" : "", address, v6 ? "]" : "", Port());
}

} // namespace Zor::Backend::Service
