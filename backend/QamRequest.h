#pragma once
// QamRequest: one game-API request, built (method, URL, headers, body, time-out) before it is sent. Send() hands it
// to the engine's HTTP client; Wait() is a routine wait that ends when the transfer has ended. A request released
// before it ends is aborted. Success means a completed transfer with a 2xx status: any other status (redirects are
// never followed, so the bearer token never travels to another address) and every connection, time-out or body
// error is a failure.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Routine.h"

namespace Zor::Backend {

class QamRequest {
 public:
  QamRequest(std::string method, std::string url);
  ~QamRequest();
  QamRequest(const QamRequest&) = delete;
  QamRequest& operator=(const QamRequest&) = delete;

  const std::string& method() const { return method_; }
  const std::string& url() const { return url_; }
  /// Headers in the order set (a header set twice keeps its first place and its last value).
  const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }
  /// The value of a header (name compared ignoring case), or none.
  std::optional<std::string> header(std::string_view name) const;
  /// The request body (UTF-8), or none for a request without one.
  const std::optional<std::string>& body() const { return body_; }
  double timeoutSeconds() const { return timeoutSeconds_; }

  void SetHeader(std::string_view name, std::string_view value);
  void SetBody(std::string body) { body_ = std::move(body); }
  void SetTimeout(double seconds) { timeoutSeconds_ = seconds; }

  /// Starts the transfer (once; later calls do nothing).
  void Send();
  /// A wait for a routine: resumes in the first frame after the transfer ended (at once when not sent).
  engine::WaitUntil Wait() const;
  /// Aborts a transfer under way.
  void Abort();

  bool isSent() const { return sent_; }
  /// True once the transfer has ended (success or failure).
  bool isDone() const;
  /// True for a completed transfer with a 2xx status.
  bool succeeded() const;
  /// True when the transfer ended because its own time-out passed (told apart from every other failure).
  bool timedOut() const;
  /// The HTTP status, or 0 when no reply came.
  long responseCode() const;
  /// The reply body (empty when none).
  std::string text() const;
  /// The HTTP client's error text (empty when it gave none, as for a redirect, which fails without one).
  std::string error() const;

 private:
  struct Transfer;
  std::string method_;
  std::string url_;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::optional<std::string> body_;
  double timeoutSeconds_ = 0;
  bool sent_ = false;
  std::unique_ptr<Transfer> transfer_;
};

}  // namespace Zor::Backend
