#pragma once
// engine::HttpService: the per-application HTTP engine behind HttpRequest. One libcurl multi handle runs on one
// worker thread; completions are posted to the main thread and delivered inside a frame. Time-outs are enforced
// from the main thread, once per frame (input phase), on Time::realtimeSinceStartup, so they are exact on a manual
// clock. Each request in flight counts as external work (MainThread::BeginExternalWork) until it is delivered.
// Redirects are never followed; TLS peer and host verification are always on (TrustStore gives the CAs).
// A log line per finished request gives the method, host and path (never the query or headers), the code or
// outcome and the real time it took.
#include <functional>
#include <memory>

#include "engine/net/HttpRequestOptions.h"
#include "engine/net/HttpResponse.h"

namespace engine {

class HttpService {
 public:
  struct Transfer;
  using Completion = std::function<void(const HttpResponse&)>;

  HttpService();
  ~HttpService();
  HttpService(const HttpService&) = delete;
  HttpService& operator=(const HttpService&) = delete;

  /// The current application's service (created on first use); throws std::logic_error without an application.
  static HttpService& Current();

  /// Starts a request (main thread). `done` runs on the main thread exactly once, inside a frame for transfers
  /// that finish on the worker, or at once for an abort made on the main thread.
  std::shared_ptr<Transfer> Start(HttpRequestOptions options, Completion done);
  /// Ends a request as Aborted (main thread; other threads post it). No effect once it has finished.
  void Abort(const std::shared_ptr<Transfer>& transfer);
  /// True once the transfer has been delivered.
  static bool IsFinished(const Transfer& transfer);
  /// Requests in flight.
  int activeCount() const;

 private:
  struct Core;
  std::shared_ptr<Core> core_;
  int hookId_ = 0;
};

}  // namespace engine
