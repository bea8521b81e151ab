#pragma once
// What an HTTP request sends.
#include <string>

#include "engine/net/HttpResponse.h"

namespace engine {

struct HttpRequestOptions {
  /// "GET", "POST", "PATCH", "DELETE", "PUT" or "HEAD" (any token is sent as it is).
  std::string method = "GET";
  /// An absolute http:// or https:// URL.
  std::string url;
  /// Request headers (names and values without CR or LF).
  HttpHeaders headers;
  /// The raw request body (sent for every method when not empty; POST, PUT and PATCH always send a length).
  std::string body;
  /// Content-Type of the body (empty: none is sent unless given in `headers`).
  std::string contentType;
  /// Seconds of real time before the request ends as TimedOut; 0 or less: no time-out.
  double timeoutSeconds = 0;
};

}  // namespace engine
