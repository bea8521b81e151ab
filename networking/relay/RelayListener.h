#pragma once
// RelayListener: the match relay's WebSocket listener on a server's io context. Each accepted connection does its
// TLS handshake (when a TLS context is given), reads one HTTP request (10 s, 8 KiB of header at most), hands the
// admission to the offload pool (it asks the store), and either answers the refusal's HTTP status without a socket
// or upgrades to a WebSocket whose messages go to the relay. Incoming messages are capped at the relay's inbound
// limit (over it: closed with 1009 unread); bad UTF-8 closes with 1007. The relay's timers run every 10 ms of wall
// time (they read the relay's own clock).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace boost::asio {
class io_context;
namespace ssl {
class context;
}
}  // namespace boost::asio

namespace Zor::Networking::Relay {

class MatchRelay;

class RelayListener {
 public:
  using LogSink = std::function<void(const std::string&)>;
  /// Runs blocking work (the admission's store lookups) away from the io threads, then nothing more: the work
  /// posts its own continuation back.
  using Offload = std::function<void(std::function<void()>)>;

  struct Options {
    std::string address = "127.0.0.1";
    int port = 0;                                 ///< 0: chosen by the kernel
    boost::asio::ssl::context* tls = nullptr;     ///< wss when set, else plain ws
    std::int64_t tickIntervalMs = 10;             ///< how often the relay's timers run (wall time)
    std::size_t maxInboundBytes = 12288;          ///< the relay's inbound limit
  };

  /// `io` runs the sockets (any number of threads); `offload` the admissions. Nothing starts before Start.
  RelayListener(boost::asio::io_context& io, MatchRelay& relay, Options options, Offload offload, LogSink log = {});
  ~RelayListener();
  RelayListener(const RelayListener&) = delete;
  RelayListener& operator=(const RelayListener&) = delete;

  /// Binds and starts accepting; returns the bound port. Throws std::system_error when the address cannot be bound.
  int Start();
  /// Stops accepting and the timers, and drops every open connection. Idempotent.
  void Stop();
  int Port() const;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace Zor::Networking::Relay
