#pragma once

// Load generation for the relay benchmarks: thousands of WebSocket connections to a relay on 127.0.0.1 (wss or ws),
// driven from a few threads that each run their own io_context. Every connection lives on one thread: its handshake,
// reads, writes and its share of the send ticks run there in order, with no lock. A read is always pending on every
// connection, so the relay never waits on a socket the generator has not read. A connection's messages are framed
// here (masked, as a client's must be) into an outbox under the WebSocket stream: what one tick queues leaves in one
// write, and what is queued while a write is on its way leaves together in the next, as a client with a send queue
// would write them, instead of one write (and one trip round the event loop) per message. The byte stream under the
// WebSocket stream is the server's own (HttpStream: TLS reading and writing the socket itself, or plain TCP), so that
// the generator's share of the machine stays small next to the relay's.

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include "backend/service/HttpStream.h"
#include "networking/relay/RelayOutbox.h"

namespace Zor::Bench {

class RelayLoadGenerator {
public:
    using Steady = std::chrono::steady_clock;

    // One connection: the upgrade target ("/ws?matchId=...") and the bearer token sent with it.
    struct Target {
        std::string pathAndQuery;
        std::string token;
    };
    // A message received on connection `index`, on that connection's thread.
    using OnMessage = std::function<void(std::size_t index, std::string_view bytes)>;
    // A send tick of connection `index`, `seconds` after the run's origin, on that connection's thread.
    using OnTick = std::function<void(std::size_t index, double seconds)>;

    // `threads` event-loop threads for connections to 127.0.0.1:`port`, over wss trusting `caFile`, or plain ws
    // when `caFile` is empty. The threads start at once and run until destruction.
    RelayLoadGenerator(int threads, int port, const std::string& caFile)
        : endpoint_(boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port))
    {
        if (!caFile.empty()) {
            tls_.emplace(boost::asio::ssl::context::tls_client);
            tls_->set_verify_mode(boost::asio::ssl::verify_peer);
            tls_->load_verify_file(caFile);
            // Every session made from the context checks that the certificate names the address connected to.
            if (X509_VERIFY_PARAM_set1_ip_asc(SSL_CTX_get0_param(tls_->native_handle()), "127.0.0.1") != 1) {
                throw std::runtime_error("cannot set the relay's expected address");
            }
        }
        for (int i = 0; i < std::max(threads, 1); ++i) {
            loops_.push_back(std::make_unique<Loop>());
        }
        for (auto& loop : loops_) {
            loop->thread = std::thread([&io = loop->io] { io.run(); });
        }
    }
    ~RelayLoadGenerator()
    {
        for (std::size_t t = 0; t < loops_.size(); ++t) {
            boost::asio::post(loops_[t]->io, [this, t] {
                for (std::size_t i = t; i < connections_.size(); i += loops_.size()) {
                    connections_[i]->Drop();
                }
                loops_[t]->guard.reset();
            });
        }
        for (auto& loop : loops_) {
            loop->thread.join();
        }
    }
    RelayLoadGenerator(const RelayLoadGenerator&) = delete;
    RelayLoadGenerator& operator=(const RelayLoadGenerator&) = delete;

    // Opens one connection per target, all at once (TCP, TLS, then the upgrade with "Authorization: Bearer
    // <token>"), and waits until each is upgraded or failed, at most `timeout`. Returns how many were upgraded;
    // `error` holds the first failure. Call once.
    int ConnectAll(const std::vector<Target>& targets, OnMessage onMessage, std::chrono::seconds timeout,
                   std::string& error)
    {
        onMessage_ = std::move(onMessage);
        for (std::size_t i = 0; i < targets.size(); ++i) {
            auto& loop = *loops_[i % loops_.size()];
            connections_.push_back(std::make_unique<Connection>(*this, i, loop.io));
        }
        for (std::size_t i = 0; i < targets.size(); ++i) {
            Connection& c = *connections_[i];
            boost::asio::co_spawn(c.io, c.Start(targets[i], timeout), boost::asio::detached);
        }
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, timeout + std::chrono::seconds(1), [&] { return finished_ == targets.size(); });
        error = firstError_;
        return upgraded_;
    }

    // Queues a text message on connection `index`; only from that connection's tick.
    void Send(std::size_t index, std::string text) { connections_[index]->Queue(std::move(text)); }

    // Ticks every connection every `step` from now for `seconds` of wall time (blocking), passing the seconds since
    // `origin`; what the ticks queued goes out right after each.
    void Run(Steady::time_point origin, double seconds, std::chrono::milliseconds step, const OnTick& tick)
    {
        const auto end = Steady::now() + std::chrono::duration_cast<Steady::duration>(
                                             std::chrono::duration<double>(seconds));
        std::size_t running = loops_.size();
        for (std::size_t t = 0; t < loops_.size(); ++t) {
            boost::asio::co_spawn(loops_[t]->io, Ticks(t, origin, end, step, tick, running), boost::asio::detached);
        }
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return running == 0; });
    }

    bool Open(std::size_t index) const { return connections_[index]->open.load(std::memory_order_relaxed); }
    std::size_t OpenCount() const
    {
        return static_cast<std::size_t>(std::count_if(connections_.begin(), connections_.end(), [](const auto& c) {
            return c->open.load(std::memory_order_relaxed);
        }));
    }
    // The most messages queued on one connection and not yet written at a tick: the backlog the relay's reading
    // left.
    std::size_t MostQueued() const
    {
        std::size_t most = 0;
        for (const auto& c : connections_) {
            most = std::max(most, c->mostQueued.load(std::memory_order_relaxed));
        }
        return most;
    }
    int Threads() const { return static_cast<int>(loops_.size()); }

private:
    using Stream = Backend::Service::HttpStream;
    using Ws = boost::beast::websocket::stream<Networking::Relay::RelayOutbox<Stream>>;

    struct Loop {
        boost::asio::io_context io{1};
        boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard{io.get_executor()};
        std::thread thread;
    };

    struct Connection {
        Connection(RelayLoadGenerator& owner, std::size_t indexIn, boost::asio::io_context& ioIn)
            : generator(owner), index(indexIn), io(ioIn)
        {
        }

        boost::asio::awaitable<void> Start(Target target, std::chrono::seconds timeout)
        {
            namespace asio = boost::asio;
            namespace beast = boost::beast;
            namespace websocket = beast::websocket;
            constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
            Stream::Tcp connecting(io);
            connecting.expires_after(timeout);
            auto [connectError] = co_await connecting.async_connect(generator.endpoint_, kTuple);
            if (connectError) {
                co_return generator.Finished(false, "connect: " + connectError.message());
            }
            // Small messages go out at once, as a game client's must.
            connecting.socket().set_option(asio::ip::tcp::no_delay(true));
            ws = generator.tls_ ? std::make_unique<Ws>(Stream(std::move(connecting), *generator.tls_))
                                : std::make_unique<Ws>(Stream(std::move(connecting)));
            auto& tcp = beast::get_lowest_layer(*ws);
            auto [tlsError] = co_await ws->next_layer().next_layer().AsyncHandshake(asio::ssl::stream_base::client,
                                                                                    kTuple);
            if (tlsError) {
                co_return generator.Finished(false, "TLS handshake: " + tlsError.message());
            }
            tcp.expires_never();
            auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::client);
            timeouts.handshake_timeout = timeout;
            ws->set_option(timeouts);
            ws->set_option(websocket::stream_base::decorator([token = target.token](websocket::request_type& request) {
                request.set(beast::http::field::authorization, "Bearer " + token);
            }));
            websocket::response_type response;
            auto [upgradeError] = co_await ws->async_handshake(
                response, "127.0.0.1:" + std::to_string(generator.endpoint_.port()), target.pathAndQuery, kTuple);
            if (upgradeError) {
                co_return generator.Finished(
                    false, "upgrade: " + upgradeError.message() + " (" + std::to_string(response.result_int()) + ")");
            }
            ws->text(true);
            ws->next_layer().SetOwner([this](std::string& batch, std::size_t room) { return Fill(batch, room); },
                                     [this](std::size_t, boost::beast::error_code ec) {
                                         if (ec) {
                                             open = false;
                                             outbox.clear();
                                         }
                                     },
                                     {});
            open = true;
            generator.Finished(true, {});
            Pump();
            for (;;) {
                auto [readError, read] = co_await ws->async_read(buffer, kTuple);
                if (readError) {
                    break;
                }
                generator.onMessage_(index, std::string_view(static_cast<const char*>(buffer.cdata().data()),
                                                             buffer.size()));
                buffer.consume(buffer.size());
            }
            open = false;
            outbox.clear();  // a write still out holds its own copy of its frames
        }

        void Queue(std::string text)
        {
            if (!open.load(std::memory_order_relaxed)) {
                return;
            }
            outbox.push_back(std::move(text));
            mostQueued.store(std::max(mostQueued.load(std::memory_order_relaxed), outbox.size()),
                             std::memory_order_relaxed);
        }

        // Starts a write of what is queued unless one is on its way (its end starts the next).
        void Pump()
        {
            if (!outbox.empty() && open.load(std::memory_order_relaxed)) {
                ws->next_layer().Kick();
            }
        }

        // The outbox's next write: the queued messages, framed, up to `room` more bytes (one at least).
        std::size_t Fill(std::string& batch, std::size_t room)
        {
            const std::size_t limit = batch.size() + room;
            std::size_t taken = 0;
            while (!outbox.empty() && open.load(std::memory_order_relaxed)) {
                const std::string& text = outbox.front();
                if (!batch.empty() && batch.size() + kFrameHeaderBytes + text.size() > limit) {
                    break;
                }
                AppendMaskedTextFrame(batch, text);
                taken += text.size();
                outbox.pop_front();
            }
            return taken;
        }

        static constexpr std::size_t kFrameHeaderBytes = 14;  // at most: length and masking key

        // One final text frame masked with a fresh key (a client's; xorshift: unpredictable enough for a load
        // generator).
        void AppendMaskedTextFrame(std::string& out, const std::string& payload)
        {
            maskState ^= maskState << 13;
            maskState ^= maskState >> 17;
            maskState ^= maskState << 5;
            unsigned char mask[4];
            for (int i = 0; i < 4; ++i) {
                mask[i] = static_cast<unsigned char>(maskState >> (8 * i));
            }
            Networking::Relay::AppendTextFrame(out, payload, mask);
        }

        void Drop()
        {
            open = false;
            if (ws) {
                boost::beast::error_code ignored;
                boost::beast::get_lowest_layer(*ws).socket().close(ignored);
            }
        }

        RelayLoadGenerator& generator;
        const std::size_t index;
        boost::asio::io_context& io;
        std::unique_ptr<Ws> ws;  // once connected
        boost::beast::flat_buffer buffer;
        std::deque<std::string> outbox;  // not framed yet
        std::uint32_t maskState = (0x9E3779B9u ^ static_cast<std::uint32_t>(index * 2654435761u)) | 1u;
        std::atomic<bool> open{false};
        std::atomic<std::size_t> mostQueued{0};
    };

    void Finished(bool upgraded, const std::string& error)
    {
        std::lock_guard lock(mutex_);
        ++finished_;
        if (upgraded) {
            ++upgraded_;
        } else if (firstError_.empty()) {
            firstError_ = error;
        }
        changed_.notify_all();
    }

    boost::asio::awaitable<void> Ticks(std::size_t t, Steady::time_point origin, Steady::time_point end,
                                       std::chrono::milliseconds step, const OnTick& tick, std::size_t& running)
    {
        boost::asio::steady_timer timer(loops_[t]->io);
        auto next = Steady::now();
        while (Steady::now() < end) {
            const double seconds = std::chrono::duration<double>(Steady::now() - origin).count();
            for (std::size_t i = t; i < connections_.size(); i += loops_.size()) {
                Connection& c = *connections_[i];
                if (c.open.load(std::memory_order_relaxed)) {
                    tick(i, seconds);
                    c.Pump();
                }
            }
            // A loop that fell behind ticks again at once instead of bunching the missed steps.
            next = std::max(next + step, Steady::now());
            timer.expires_at(next);
            co_await timer.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
        }
        std::lock_guard lock(mutex_);
        --running;
        changed_.notify_all();
    }

    boost::asio::ip::tcp::endpoint endpoint_;
    std::optional<boost::asio::ssl::context> tls_;
    std::vector<std::unique_ptr<Loop>> loops_;
    std::vector<std::unique_ptr<Connection>> connections_;
    OnMessage onMessage_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t finished_ = 0;
    int upgraded_ = 0;
    std::string firstError_;
};

} // namespace Zor::Bench
