#include "engine/testing/LoopbackHttpServer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <map>
#include <optional>

#include "engine/testing/LoopbackListener.h"
#include "engine/testing/LoopbackTls.h"
#include "engine/text/Text.h"

namespace engine::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Returns the first match. An absent header and an empty one give the same result; HasHeader tells
// them apart.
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

struct LoopbackHttpServer::Impl {
  LoopbackListener listener;  // first: its io context, and the sessions in it, go last
  std::optional<asio::ssl::context> tls;
  mutable std::mutex mutex;
  std::map<std::pair<std::string, std::string>, Handler> routes;
  std::vector<HttpServerRequest> received;

  std::optional<HttpServerResponse> Handle(const HttpServerRequest& request) {
    // The handler is copied under the lock and called after it is released, so it may itself call
    // Route or requests without a deadlock.
    Handler handler;
    {
      std::lock_guard lock(mutex);
      // Recorded before the lookup, so requests that end in a 404 are counted too.
      received.push_back(request);
      auto it = routes.find({request.method, request.path});
      // A route for the exact method wins over a "*" route on the same path.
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
      // A handler that throws gives the client a 500 with the exception's text, and the connection
      // stays usable.
      HttpServerResponse error;
      error.status = 500;
      error.body = e.what();
      return error;
    }
  }

  template <class Stream>
  asio::awaitable<void> Serve(Stream& stream) {
    // Lives outside the loop because a read may take in bytes of the next request, which the next
    // pass needs.
    beast::flat_buffer buffer;
    while (true) {
      http::request<http::string_body> req;
      // Throws when the client disconnects, which leaves the loop and is caught in Session.
      co_await http::async_read(stream, buffer, req, asio::use_awaitable);
      HttpServerRequest in;
      in.method = std::string(req.method_string());
      in.target = std::string(req.target());
      const auto q = in.target.find('?');
      // "/a?x=1" gives path "/a" and query "x=1". Without a question mark q is npos, and the whole
      // target becomes the path.
      in.path = in.target.substr(0, q);
      if (q != std::string::npos) in.query = in.target.substr(q + 1);
      for (auto& field : req) in.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
      in.body = std::move(req.body());
      auto out = Handle(in);
      // Handle has already recorded the request, so a test can see that it arrived although no
      // answer follows.
      if (out->noReply) {
        // Hold the connection silently until the server stops.
        asio::steady_timer forever(co_await asio::this_coro::executor, asio::steady_timer::time_point::max());
        co_await forever.async_wait(asio::use_awaitable);
        co_return;
      }
      http::response<http::string_body> res{static_cast<http::status>(out->status), req.version()};
      res.set(http::field::server, "zor-loopback");
      if (!out->contentType.empty()) res.set(http::field::content_type, out->contentType);
      // set replaces a field of the same name, so a handler can override the server and content
      // type above, and of repeated names only the last remains.
      for (auto& [n, v] : out->headers) res.set(n, v);
      res.body() = std::move(out->body);
      res.keep_alive(req.keep_alive());
      // Derives the content length from the body, so it has to come after the body is set.
      res.prepare_payload();
      co_await http::async_write(stream, res, asio::use_awaitable);
      if (!res.keep_alive()) co_return;
    }
  }

  asio::awaitable<void> Session(std::shared_ptr<tcp::socket> socket) {
    try {
      if (tls) {
        // The TLS stream only refers to the socket, so the closing code below works the same for
        // both kinds of connection.
        beast::ssl_stream<tcp::socket&> stream(*socket, *tls);
        co_await stream.async_handshake(asio::ssl::stream_base::server, asio::use_awaitable);
        co_await Serve(stream);
      } else {
        co_await Serve(*socket);
      }
    } catch (const std::exception&) {
      // A closed or broken connection ends its session.
    }
    // Errors go into ec instead of being thrown, as the peer may have closed the connection
    // already.
    beast::error_code ec;
    socket->shutdown(tcp::socket::shutdown_both, ec);
    socket->close(ec);
  }
};

LoopbackHttpServer::LoopbackHttpServer() : LoopbackHttpServer(Options{}) {}

LoopbackHttpServer::LoopbackHttpServer(Options options) : impl_(std::make_shared<Impl>()) {
  auto& impl = *impl_;
  // Must be done before Start, because sessions read tls without the lock.
  if (options.certificates) impl.tls.emplace(MakeServerTlsContext(*options.certificates));
  // The callback holds Impl by reference, so Impl has to outlive the sessions.
  impl.listener.Start(
      options.lifetimeSeconds, [&impl](std::shared_ptr<tcp::socket> socket) { return impl.Session(std::move(socket)); },
      impl_);
}

LoopbackHttpServer::~LoopbackHttpServer() { Stop(); }

void LoopbackHttpServer::Route(std::string method, std::string path, Handler handler) {
  std::lock_guard lock(impl_->mutex);
  // Registering the same method and path again replaces the handler, and open connections use the
  // new one from their next request.
  impl_->routes[{std::move(method), std::move(path)}] = std::move(handler);
}

int LoopbackHttpServer::port() const { return impl_->listener.port(); }

std::string LoopbackHttpServer::baseUrl() const {
  return std::string(impl_->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->listener.port());
}

std::vector<HttpServerRequest> LoopbackHttpServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->received;
}

std::size_t LoopbackHttpServer::requestCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->received.size();
}

void LoopbackHttpServer::Stop() { impl_->listener.Stop(); }

}  // namespace engine::testing
