#include "engine/testing/LoopbackHttpServer.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <map>
#include <optional>
#include <thread>

#include "engine/testing/LoopbackTls.h"
#include "engine/text/Text.h"

namespace engine::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

std::string HttpServerRequest::Header(std::string_view name) const {
  for (auto& [n, v] : headers)
    if (EqualsIgnoreCase(n, name)) return v;
  return {};
}

bool HttpServerRequest::HasHeader(std::string_view name) const {
  for (auto& [n, v] : headers)
    if (EqualsIgnoreCase(n, name)) return true;
  return false;
}

struct LoopbackHttpServer::Impl : std::enable_shared_from_this<Impl> {
  asio::io_context io;
  tcp::acceptor acceptor{io};
  asio::steady_timer lifetime{io};
  std::optional<asio::ssl::context> tls;
  std::thread thread;
  int port = 0;
  mutable std::mutex mutex;
  std::map<std::pair<std::string, std::string>, Handler> routes;
  std::vector<HttpServerRequest> received;
  std::vector<std::weak_ptr<tcp::socket>> sockets;
  std::once_flag stopped;

  std::optional<HttpServerResponse> Handle(const HttpServerRequest& request) {
    Handler handler;
    {
      std::lock_guard lock(mutex);
      received.push_back(request);
      auto it = routes.find({request.method, request.path});
      if (it == routes.end()) it = routes.find({"*", request.path});
      if (it != routes.end()) handler = it->second;
    }
    if (!handler) {
      HttpServerResponse notFound;
      notFound.status = 404;
      notFound.body = "not found";
      return notFound;
    }
    try {
      return handler(request);
    } catch (const std::exception& e) {
      HttpServerResponse error;
      error.status = 500;
      error.body = e.what();
      return error;
    }
  }

  template <class Stream>
  asio::awaitable<void> Serve(Stream& stream) {
    beast::flat_buffer buffer;
    while (true) {
      http::request<http::string_body> req;
      co_await http::async_read(stream, buffer, req, asio::use_awaitable);
      HttpServerRequest in;
      in.method = std::string(req.method_string());
      in.target = std::string(req.target());
      const auto q = in.target.find('?');
      in.path = in.target.substr(0, q);
      if (q != std::string::npos) in.query = in.target.substr(q + 1);
      for (auto& field : req) in.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
      in.body = std::move(req.body());
      auto out = Handle(in);
      if (out->noReply) {
        // Hold the connection silently until the server stops.
        asio::steady_timer forever(co_await asio::this_coro::executor, asio::steady_timer::time_point::max());
        co_await forever.async_wait(asio::use_awaitable);
        co_return;
      }
      http::response<http::string_body> res{static_cast<http::status>(out->status), req.version()};
      res.set(http::field::server, "zor-loopback");
      if (!out->contentType.empty()) res.set(http::field::content_type, out->contentType);
      for (auto& [n, v] : out->headers) res.set(n, v);
      res.body() = std::move(out->body);
      res.keep_alive(req.keep_alive());
      res.prepare_payload();
      co_await http::async_write(stream, res, asio::use_awaitable);
      if (!res.keep_alive()) co_return;
    }
  }

  asio::awaitable<void> Session(std::shared_ptr<tcp::socket> socket) {
    try {
      if (tls) {
        beast::ssl_stream<tcp::socket&> stream(*socket, *tls);
        co_await stream.async_handshake(asio::ssl::stream_base::server, asio::use_awaitable);
        co_await Serve(stream);
      } else {
        co_await Serve(*socket);
      }
    } catch (const std::exception&) {
      // A closed or broken connection ends its session.
    }
    beast::error_code ec;
    socket->shutdown(tcp::socket::shutdown_both, ec);
    socket->close(ec);
  }

  asio::awaitable<void> Accept() {
    while (acceptor.is_open()) {
      auto socket = std::make_shared<tcp::socket>(io);
      beast::error_code ec;
      co_await acceptor.async_accept(*socket, asio::redirect_error(asio::use_awaitable, ec));
      if (ec) co_return;
      {
        std::lock_guard lock(mutex);
        std::erase_if(sockets, [](auto& w) { return w.expired(); });
        sockets.push_back(socket);
      }
      asio::co_spawn(io, Session(socket), asio::detached);
    }
  }

  void CloseAll() {
    beast::error_code ec;
    acceptor.close(ec);
    lifetime.cancel();
    std::vector<std::weak_ptr<tcp::socket>> open;
    {
      std::lock_guard lock(mutex);
      open.swap(sockets);
    }
    for (auto& w : open)
      if (auto s = w.lock()) s->close(ec);
    io.stop();
  }

  void Stop() {
    std::call_once(stopped, [this] {
      asio::post(io, [self = shared_from_this()] { self->CloseAll(); });
      if (thread.joinable()) {
        if (thread.get_id() == std::this_thread::get_id())
          thread.detach();
        else
          thread.join();
      }
    });
  }
};

LoopbackHttpServer::LoopbackHttpServer() : LoopbackHttpServer(Options{}) {}

LoopbackHttpServer::LoopbackHttpServer(Options options) : impl_(std::make_shared<Impl>()) {
  auto& impl = *impl_;
  if (options.certificates) impl.tls.emplace(MakeServerTlsContext(*options.certificates));
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  impl.acceptor.open(endpoint.protocol());
  impl.acceptor.bind(endpoint);
  impl.acceptor.listen();
  impl.port = impl.acceptor.local_endpoint().port();
  impl.lifetime.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(options.lifetimeSeconds)));
  impl.lifetime.async_wait([weak = std::weak_ptr<Impl>(impl_)](beast::error_code ec) {
    if (ec) return;
    if (auto self = weak.lock()) self->CloseAll();
  });
  asio::co_spawn(impl.io, impl.Accept(), asio::detached);
  impl.thread = std::thread([&io = impl.io] { io.run(); });
}

LoopbackHttpServer::~LoopbackHttpServer() { Stop(); }

void LoopbackHttpServer::Route(std::string method, std::string path, Handler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->routes[{std::move(method), std::move(path)}] = std::move(handler);
}

int LoopbackHttpServer::port() const { return impl_->port; }

std::string LoopbackHttpServer::baseUrl() const {
  return std::string(impl_->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->port);
}

std::vector<HttpServerRequest> LoopbackHttpServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->received;
}

std::size_t LoopbackHttpServer::requestCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->received.size();
}

void LoopbackHttpServer::Stop() { impl_->Stop(); }

}  // namespace engine::testing
