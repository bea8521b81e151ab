/*
 * Offers a transfer of HttpService in two forms. An HttpRequest keeps its options and response in
 * a shared state; Send starts the transfer, and its callback stores the response and sets the flag
 * that Wait polls. SendAsync uses no such state: its callback completes a source that the
 * coroutine awaits. In both forms, letting go of an unfinished request aborts its transfer.
 */
#include "engine/net/HttpRequest.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/net/HttpService.h"

namespace engine {
namespace {

// The state stores the transfer as a void pointer; the cast holds because Send assigns it only
// from what Start returns.
std::shared_ptr<HttpService::Transfer> AsTransfer(const std::shared_ptr<void>& p) {
  return std::static_pointer_cast<HttpService::Transfer>(p);
}

// Aborts through the live service, never creating one (a request may be released while the application ends).
void AbortTransfer(const std::shared_ptr<HttpService::Transfer>& transfer) {
  if (auto* app = Application::Current())
    if (auto* service = app->FindService<HttpService>()) service->Abort(transfer);
}

}  // namespace

HttpRequest::HttpRequest(HttpRequestOptions options) : state_(std::make_shared<State>()) {
  state_->options = std::move(options);
}

HttpRequest::HttpRequest(std::string method, std::string url) : state_(std::make_shared<State>()) {
  state_->options.method = std::move(method);
  state_->options.url = std::move(url);
}

HttpRequest::~HttpRequest() {
  if (state_) Abort();
}

HttpRequest::HttpRequest(HttpRequest&& other) noexcept : state_(std::move(other.state_)) {}

HttpRequest& HttpRequest::operator=(HttpRequest&& other) noexcept {
  if (this != &other) {
    // Abort has to come before the state is replaced, since afterwards this object could no longer
    // reach the old transfer.
    if (state_) Abort();
    state_ = std::move(other.state_);
  }
  return *this;
}

void HttpRequest::SetRequestHeader(std::string name, std::string value) {
  state_->options.headers.emplace_back(std::move(name), std::move(value));
}

void HttpRequest::SetBody(std::string body, std::string contentType) {
  state_->options.body = std::move(body);
  state_->options.contentType = std::move(contentType);
}

void HttpRequest::SetTimeout(double seconds) { state_->options.timeoutSeconds = seconds; }

void HttpRequest::Send() {
  if (state_->sent) {
    Log::Warning("HttpRequest: Send called twice; ignored.");
    return;
  }
  state_->sent = true;
  // A strong capture would keep the state alive as long as the callback exists; with a weak one, a
  // late completion finds nothing and does nothing.
  std::weak_ptr<State> weak = state_;
  state_->transfer = HttpService::Current().Start(state_->options, [weak](const HttpResponse& r) {
    if (auto s = weak.lock()) {
      s->response = r;
      s->done = true;
      s->transfer.reset();
    }
  });
}

void HttpRequest::Abort() {
  if (!state_ || !state_->transfer || state_->done) return;
  AbortTransfer(AsTransfer(state_->transfer));
}

WaitUntil HttpRequest::Wait() const {
  // The wait shares ownership of the state, so it can still be polled after the HttpRequest is
  // gone.
  return WaitUntil([s = state_] { return s->done; });
}

Task<HttpResponse> HttpRequest::SendAsync(HttpRequestOptions options, CancellationToken token) {
  token.ThrowIfCancellationRequested();
  CompletionSource<HttpResponse> done;
  auto transfer =
      HttpService::Current().Start(std::move(options), [done](const HttpResponse& r) mutable { done.SetResult(r); });
  // Cancellation (from any thread) and the destruction of this frame both abort the transfer.
  std::weak_ptr<HttpService::Transfer> weak = transfer;
  // The callback may run on the cancelling thread, so the abort is posted to the main thread. The
  // transfer may have ended by then, which the weak pointer detects.
  const auto registration = token.Register([weak] {
    MainThread::Post([weak] {
      if (auto t = weak.lock()) AbortTransfer(t);
    });
  });
  struct Guard {
    CancellationToken token;
    std::uint64_t registration;
    std::shared_ptr<HttpService::Transfer> transfer;
    ~Guard() {
      token.Unregister(registration);
      if (transfer && !HttpService::IsFinished(*transfer)) AbortTransfer(transfer);
    }
  } guard{token, registration, transfer};
  HttpResponse response = co_await done;
  // Both conditions are needed: an abort without cancellation is returned as an ordinary response,
  // and a response that arrived before the abort is kept even if the token is cancelled by now.
  if (response.result == HttpResult::Aborted && token.IsCancellationRequested()) throw OperationCanceled();
  co_return response;
}

}  // namespace engine
