#pragma once
// QamGameApiConfig: where the game API lives. The origin (scheme, host and optional port) is a deployment setting:
// the command-line flag "--qam-api-origin URL", else the preference "qam.api.origin", else the local development
// server "http://127.0.0.1:8080". Plain http is accepted only for a loopback host (127.0.0.0/8, "localhost",
// "[::1]"); any other host needs https, and a refused or malformed origin falls back to the default with one error
// line per value.
#include <string>
#include <string_view>

namespace Zor::Backend {

class QamGameApiConfig {
 public:
  static constexpr std::string_view DefaultOrigin = "http://127.0.0.1:8080";
  static constexpr std::string_view OriginPreferenceKey = "qam.api.origin";
  static constexpr std::string_view OriginFlag = "--qam-api-origin";
  static constexpr std::string_view ApiPath = "/api/v1";

  /// The origin in use, without a trailing "/".
  static std::string Origin();
  /// Origin() + "/api/v1".
  static std::string BaseUrl();
  /// True when `origin` is "http(s)://host[:port]" (an optional trailing "/") with https or a loopback host.
  static bool IsAcceptableOrigin(std::string_view origin);

  QamGameApiConfig() = delete;
};

}  // namespace Zor::Backend
