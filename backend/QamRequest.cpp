/*
 * Wraps one engine HTTP transfer. Setters fill plain fields, Send copies them into a new Transfer,
 * and from then on the state queries read that transfer. Before Send there is none, and the
 * queries answer with defaults.
 */
#include "backend/QamRequest.h"

#include "engine/net/HttpRequest.h"
#include "engine/text/Text.h"

namespace Zor::Backend {

// Defined here so that the header needs no HTTP client; the destructor must stay below it, because
// unique_ptr needs the complete type.
struct QamRequest::Transfer {
  explicit Transfer(engine::HttpRequestOptions options) : request(std::move(options)) {}
  engine::HttpRequest request;
};

QamRequest::QamRequest(std::string method, std::string url) : method_(std::move(method)), url_(std::move(url)) {}

// Releasing the engine request aborts a transfer still under way.
QamRequest::~QamRequest() = default;

std::optional<std::string> QamRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers_) {
    if (engine::EqualsIgnoreCase(key, name)) return value;
  }
  return std::nullopt;
}

// Setting "Accept" and then "accept" leaves one entry, spelled "Accept", with the second value.
void QamRequest::SetHeader(std::string_view name, std::string_view value) {
  for (auto& [key, existing] : headers_) {
    if (engine::EqualsIgnoreCase(key, name)) {
      existing = value;
      return;
    }
  }
  headers_.emplace_back(std::string(name), std::string(value));
}

void QamRequest::Send() {
  // A second Transfer would replace the first and so abort it.
  if (sent_) return;
  sent_ = true;
  engine::HttpRequestOptions options;
  options.method = method_;
  options.url = url_;
  options.headers = headers_;
  // An empty string that was set still counts as a body.
  if (body_) options.body = *body_;
  options.timeoutSeconds = timeoutSeconds_;
  transfer_ = std::make_unique<Transfer>(std::move(options));
  transfer_->request.Send();
}

engine::WaitUntil QamRequest::Wait() const {
  // Captures this, so the request must outlive the wait.
  return engine::WaitUntil([this] { return isDone(); });
}

void QamRequest::Abort() {
  if (transfer_) transfer_->request.Abort();
}

// An unsent request counts as done, so Wait before Send does not block.
bool QamRequest::isDone() const { return !transfer_ || transfer_->request.isDone(); }

bool QamRequest::succeeded() const {
  if (!transfer_ || !transfer_->request.isDone()) return false;
  const auto& response = transfer_->request.response();
  // 200 to 299 pass; 300 fails.
  return response.succeeded() && response.responseCode >= 200 && response.responseCode < 300;
}

bool QamRequest::timedOut() const {
  return transfer_ && transfer_->request.isDone() &&
         transfer_->request.response().result == engine::HttpResult::TimedOut;
}

long QamRequest::responseCode() const { return transfer_ ? transfer_->request.response().responseCode : 0; }

std::string QamRequest::text() const { return transfer_ ? transfer_->request.response().body : std::string(); }

std::string QamRequest::error() const {
  if (!transfer_) return {};
  return transfer_->request.response().error.value_or("");
}

}  // namespace Zor::Backend
