#pragma once
// The outcome of an HTTP request, as it reaches the main thread.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

/// Header name/value pairs in the order sent or received.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

/// How a request ended.
enum class HttpResult {
  InProgress = 0,           ///< not finished yet
  Success = 1,              ///< a completed transfer with a status below 400 (redirects included: never followed)
  ConnectionError = 2,      ///< no response: refused, unreachable, TLS failure, reset
  ProtocolError = 3,        ///< a completed transfer with a status of 400 or above
  DataProcessingError = 4,  ///< the response could not be read (bad content encoding, write failure)
  Aborted = 5,              ///< aborted by the caller, a cancellation or the release of its request
  TimedOut = 6              ///< its time-out passed on the engine's real-time clock
};

struct HttpResponse {
  HttpResult result = HttpResult::InProgress;
  /// The HTTP status code (0 when no response arrived).
  long responseCode = 0;
  /// Headers of the final response.
  HttpHeaders headers;
  /// The response body (bytes, usually UTF-8 text).
  std::string body;
  /// None on success; the status line (e.g. "HTTP/1.1 404 Not Found") on a protocol error; otherwise the transport's
  /// text ("Request aborted", "Request timeout", or curl's message).
  std::optional<std::string> error;

  bool succeeded() const { return result == HttpResult::Success; }
  /// The first header with that name (ignoring case), or empty.
  std::string GetHeader(std::string_view name) const;
};

/// "success", "connection error", ... for log lines.
std::string_view HttpResultName(HttpResult result);

}  // namespace engine
