#pragma once
// engine::HttpRequest: one HTTP request in a form a routine can poll or wait on.
//
//   HttpRequest request("GET", url);
//   request.SetRequestHeader("Authorization", "Bearer " + token);
//   request.SetTimeout(10);
//   request.Send();
//   co_await request.Wait();
//   if (request.response().succeeded()) Use(request.response().body);
//
// The response reaches the main thread inside a frame (see HttpService). Releasing a request that has not finished
// aborts it. SendAsync is the awaitable form for tasks: it completes with the response whatever its result class,
// and throws OperationCanceled when its token is cancelled first.
#include <memory>
#include <string>

#include "engine/core/Routine.h"
#include "engine/core/Task.h"
#include "engine/net/HttpRequestOptions.h"
#include "engine/net/HttpResponse.h"

namespace engine {

class HttpRequest {
 public:
  explicit HttpRequest(HttpRequestOptions options);
  HttpRequest(std::string method, std::string url);
  ~HttpRequest();
  HttpRequest(HttpRequest&&) noexcept;
  HttpRequest& operator=(HttpRequest&&) noexcept;
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  /// The request to send; changes after Send have no effect.
  HttpRequestOptions& options() { return state_->options; }
  const HttpRequestOptions& options() const { return state_->options; }
  void SetRequestHeader(std::string name, std::string value);
  void SetBody(std::string body, std::string contentType = {});
  /// Seconds of real time before it ends as TimedOut (0: none).
  void SetTimeout(double seconds);

  /// Starts the request (main thread). A second call is ignored with a warning.
  void Send();
  /// Ends the request as Aborted at once (main thread; from other threads it is posted). No effect once done.
  void Abort();

  bool isSent() const { return state_->sent; }
  /// True once the response (or its failure) has arrived.
  bool isDone() const { return state_->done; }
  /// The response; result InProgress until done.
  const HttpResponse& response() const { return state_->response; }
  /// A wait for routines that resumes once the request is done.
  WaitUntil Wait() const;

  /// Sends a request and completes with its response; throws OperationCanceled when `token` is cancelled first.
  /// Destroying the awaiting task aborts the request.
  static Task<HttpResponse> SendAsync(HttpRequestOptions options, CancellationToken token = {});

 private:
  struct State {
    HttpRequestOptions options;
    bool sent = false;
    bool done = false;
    HttpResponse response;
    std::shared_ptr<void> transfer;
  };
  std::shared_ptr<State> state_;
};

}  // namespace engine
