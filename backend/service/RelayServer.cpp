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

#include <condition_variable>

namespace Zor::Backend::Service {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using Networking::Relay::MatchRelay;

namespace {

// How long Stop waits for the io threads to drop the open relay connections.
constexpr auto kDropWait = std::chrono::seconds(2);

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
      ticker_(core.Io().First())
{
    const std::string& address = options_.listener.address;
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
    asio::post(ticker_.get_executor(), [this] { ScheduleTick(); });
}

void RelayServer::ScheduleTick()
{
    ticker_.expires_after(options_.tickInterval);
    ticker_.async_wait([this](boost::system::error_code ec) {
        if (ec) {
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            if (stopped_) {
                return;
            }
        }
        relay_->Tick();
        ScheduleTick();
    });
}

void RelayServer::Accept(WebSocketUpgrade upgrade)
{
    auto socket = std::make_shared<Socket>(
        std::move(upgrade.stream), std::move(upgrade.request), *relay_,
        [&store = core_.Store()](std::function<void()> job) { store.Post(std::move(job)); },
        options_.settings.maxInboundBytes, log_);
    {
        const std::lock_guard lock(mutex_);
        if (stopped_) {
            return; // the connection closes with the socket
        }
        std::erase_if(sockets_, [](const std::weak_ptr<Socket>& s) { return s.expired(); });
        sockets_.push_back(socket);
    }
    socket->Start();
}

void RelayServer::Stop()
{
    std::vector<std::weak_ptr<Socket>> sockets;
    {
        const std::lock_guard lock(mutex_);
        if (stopped_) {
            return;
        }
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
    const auto pending = std::make_shared<Pending>();
    for (const auto& weak : sockets) {
        if (const auto socket = weak.lock()) {
            {
                const std::lock_guard lock(pending->mutex);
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
