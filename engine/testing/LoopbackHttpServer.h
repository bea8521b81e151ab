#pragma once
// engine::testing::LoopbackHttpServer: an HTTP/1.1 server on 127.0.0.1 with a kernel-chosen port, plain or TLS
// (with TestCertificates), for client tests and integration runs. Route handlers take the method, path, query,
// headers and body and give the status, headers and body; a request no route matches gets 404. Handlers run on the
// server's own thread. The server stops when destroyed, on Stop(), or by itself when its lifetime (wall clock)
// ends, so a forgotten server never outlives its test run.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::testing {

class TestCertificates;

using HttpHeaderList = std::vector<std::pair<std::string, std::string>>;

/// What a handler receives.
struct HttpServerRequest {
  std::string method;  ///< "GET", "POST", ...
  std::string target;  ///< path and query as sent
  std::string path;    ///< target without the query
  std::string query;   ///< query without '?'
  HttpHeaderList headers;
  std::string body;
  /// The first header of that name (ignoring case), or empty.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
};

/// What a handler answers.
struct HttpServerResponse {
  int status = 200;
  HttpHeaderList headers;
  std::string body;
  /// Content-Type header value (set when not empty).
  std::string contentType = "text/plain";
  /// Never answer: the connection stays open, silent, until the server stops (for time-out tests).
  bool noReply = false;
};

class LoopbackHttpServer {
 public:
  using Handler = std::function<HttpServerResponse(const HttpServerRequest&)>;

  struct Options {
    /// Serve TLS with this certificate set (null: plain HTTP).
    const TestCertificates* certificates = nullptr;
    /// Wall-clock seconds after which the server stops by itself.
    double lifetimeSeconds = 60.0;
  };

  explicit LoopbackHttpServer(Options options);
  LoopbackHttpServer();
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  /// Adds or replaces the handler of (method, path); method "*" matches any method. Thread-safe.
  void Route(std::string method, std::string path, Handler handler);
  /// The bound port and "http(s)://127.0.0.1:port".
  int port() const;
  std::string baseUrl() const;
  /// Every request received so far, in arrival order. Thread-safe.
  std::vector<HttpServerRequest> requests() const;
  std::size_t requestCount() const;
  /// Stops accepting and closes every connection; idempotent.
  void Stop();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace engine::testing
