/*
 * Looks up response headers by name and gives each request outcome a fixed text for log lines.
 */
#include "engine/net/HttpResponse.h"

#include "engine/text/Text.h"

namespace engine {

std::string HttpResponse::GetHeader(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (EqualsIgnoreCase(n, name)) return v;
  // An absent header and one with an empty value look the same to the caller.
  return {};
}

std::string_view HttpResultName(HttpResult result) {
  switch (result) {
    case HttpResult::InProgress:
      return "in progress";
    case HttpResult::Success:
      return "success";
    case HttpResult::ConnectionError:
      return "connection error";
    case HttpResult::ProtocolError:
      return "protocol error";
    case HttpResult::DataProcessingError:
      return "data processing error";
    case HttpResult::Aborted:
      return "aborted";
    case HttpResult::TimedOut:
      return "timed out";
  }
  // Reached by a value outside the enumeration, such as one made by a cast.
  return "unknown";
}

}  // namespace engine
