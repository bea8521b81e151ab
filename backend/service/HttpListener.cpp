/*
 * Binds a port, accepts connections in a coroutine and tracks each until it is gone. Construction
 * already listens; Start spawns the accept loop, which gives each accepted socket to an
 * HttpConnection on the pool's next context. Stop closes the acceptor and stops the open
 * connections, and WaitClosed waits until both the loop and the connections have ended. mutex_
 * guards the flags, the count and the connection map. A shared_ptr must own the listener, as the
 * loop and the connections share in keeping it alive.
 */
#include "backend/service/HttpListener.h"

#include "backend/service/HttpConnection.h"
#include "backend/service/IoPool.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <fmt/format.h>

#include <stdexcept>
#include <vector>

namespace Zor::Backend::Service {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
// How long accepting pauses after a failed accept (out of file descriptors, say).
constexpr auto kAcceptRetry = std::chrono::milliseconds(100);

} // namespace

HttpListener::HttpListener(IoPool& io, StorePool& store, Options options, HttpRouter router, LogSink log)
    : io_(io),
      store_(store),
      options_(std::move(options)),
      router_(std::move(router)),
      log_(std::move(log)),
      acceptorExecutor_(io.First().get_executor()),
      acceptor_(std::make_unique<tcp::acceptor>(io.First()))
{
    if (!options_.tlsCertPath.empty() && !options_.tlsKeyPath.empty()) {
        tls_.emplace(asio::ssl::context::tls_server);
        try {
            tls_->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                              asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                              asio::ssl::context::no_tlsv1_1 | asio::ssl::context::single_dh_use);
            tls_->use_certificate_chain_file(options_.tlsCertPath);
            tls_->use_private_key_file(options_.tlsKeyPath, asio::ssl::context::pem);
        } catch (const boost::system::system_error&) {
            throw std::runtime_error("cannot load the TLS certificate or key");
        }
    }
    // Each step runs only while ec is clear, so the first failure skips the rest and reaches the
    // throw with its message.
    error_code ec;
    const auto address = asio::ip::make_address(options_.address, ec);
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(options_.port));
    if (!ec) {
        acceptor_->open(endpoint.protocol(), ec);
    }
    if (!ec) {
        // Only SO_REUSEADDR: a second server must not share the port.
        acceptor_->set_option(asio::socket_base::reuse_address(true), ec);
    }
    if (!ec) {
        acceptor_->bind(endpoint, ec);
    }
    if (!ec) {
        acceptor_->listen(asio::socket_base::max_listen_connections, ec);
    }
    if (ec) {
        throw std::runtime_error(fmt::format("cannot listen on {}:{}: {}", options_.address, options_.port,
                                             ec.message()));
    }
    // Read back from the socket, since port 0 lets the system choose.
    port_ = acceptor_->local_endpoint().port();
}

HttpListener::~HttpListener() = default;

void HttpListener::Start()
{
    {
        // Set before the spawn, so a WaitClosed right after Start does not take a loop that has
        // not run yet for a finished one.
        const std::lock_guard lock(mutex_);
        accepting_ = true;
    }
    asio::co_spawn(acceptorExecutor_, [self = shared_from_this()] { return self->Accept(); }, asio::detached);
}

asio::awaitable<void> HttpListener::Accept()
{
    asio::steady_timer retry(acceptorExecutor_);
    for (;;) {
        // The new socket belongs to the pool's next context, while accepting stays on the first. A
        // failure arrives in ec, not as an exception.
        auto [ec, socket] = co_await acceptor_->async_accept(io_.Next(), kTuple);
        std::shared_ptr<HttpConnection> connection;
        {
            const std::lock_guard lock(mutex_);
            // Checked under the lock Stop collects with: a socket accepted around that moment is
            // either in the map for Stop to find or dropped here.
            if (stopping_ || ec == asio::error::operation_aborted) {
                break;
            }
            if (!ec) {
                error_code ignored;
                socket.set_option(tcp::no_delay(true), ignored);
                // With a cap of 4096, a connection arriving at counted_ 4095 is admitted and makes
                // it 4096; the next is over the cap and leaves the count alone.
                const bool overCap = counted_ >= options_.limits.maxConnections;
                counted_ += overCap ? 0 : 1;
                HttpStream::Tcp stream(std::move(socket));
                connection = tls_ ? std::make_shared<HttpConnection>(shared_from_this(),
                                                                     HttpStream(std::move(stream), *tls_), overCap)
                                  : std::make_shared<HttpConnection>(shared_from_this(), HttpStream(std::move(stream)),
                                                                     overCap);
                // Connections over the cap are entered too, so Stop and WaitClosed cover them.
                connections_.emplace(connection.get(), connection);
            }
        }
        if (connection) {
            connection->Start();
            continue;
        }
        retry.expires_after(kAcceptRetry);
        co_await retry.async_wait(kTuple);
    }
    // Destroyed before accepting_ is cleared, so the listening socket is gone when WaitClosed
    // succeeds.
    acceptor_.reset();
    const std::lock_guard lock(mutex_);
    accepting_ = false;
    closed_.notify_all();
}

void HttpListener::Stop()
{
    std::vector<std::shared_ptr<HttpConnection>> open;
    {
        const std::lock_guard lock(mutex_);
        if (stopping_) {
            return;
        }
        stopping_ = true;
        for (const auto& [raw, weak] : connections_) {
            if (auto connection = weak.lock()) {
                open.push_back(std::move(connection));
            }
        }
    }
    // Posted to the executor Accept runs on, as both touch acceptor_, which is null once Accept
    // has ended. Closing makes a pending accept complete with operation_aborted.
    asio::post(acceptorExecutor_, [self = shared_from_this()] {
        if (self->acceptor_) {
            error_code ignored;
            self->acceptor_->close(ignored);
        }
    });
    for (const auto& connection : open) {
        connection->Stop();
    }
}

bool HttpListener::WaitClosed(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(mutex_);
    return closed_.wait_until(lock, deadline, [this] { return !accepting_ && connections_.empty(); });
}

std::size_t HttpListener::OpenConnections() const
{
    const std::lock_guard lock(mutex_);
    return counted_;
}

void HttpListener::Log(const std::string& line) const
{
    if (log_) {
        log_(line);
    }
}

// Takes back the count of one admitted connection; one over the cap was never counted and must not
// be released. The map entry stays until Forget.
void HttpListener::Release()
{
    const std::lock_guard lock(mutex_);
    --counted_;
}

void HttpListener::Forget(HttpConnection& connection)
{
    const std::lock_guard lock(mutex_);
    connections_.erase(&connection);
    // While the loop still runs no waiter can be satisfied; the end of Accept notifies instead.
    if (connections_.empty() && !accepting_) {
        closed_.notify_all();
    }
}

} // namespace Zor::Backend::Service
