/*
 * Decides which origin the game API calls go to. Origin reads the flag, then the preference, and
 * passes the chosen text through IsAcceptableOrigin; a refused text gives the default at once, so
 * a bad flag does not fall back to the preference. The check is a small parser: scheme, host,
 * port, then the rule on plain http. The settings are read again on each call, so a change takes
 * effect with the next BaseUrl.
 */
#include "backend/QamGameApiConfig.h"

#include <cctype>

#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Singleton.h"
#include "engine/os/Platform.h"
#include "engine/text/Text.h"

namespace Zor::Backend {
namespace {

struct State {
  // The latest refused text, kept so that repeated calls with the same setting log one line.
  std::string lastRefused;
};

std::string WithoutTrailingSlash(std::string_view s) {
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return std::string(s);
}

bool IsDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool IsLoopbackHost(std::string_view host) {
  if (engine::EqualsIgnoreCase(host, "localhost") || host == "[::1]") return true;
  // 127.a.b.c
  auto parts = engine::Split(host, '.');
  if (parts.size() != 4 || parts[0] != "127") return false;
  for (const auto& p : parts) {
    // The length test comes before std::stoi, which would throw on a number too large for int.
    if (!IsDigits(p) || p.size() > 3 || std::stoi(p) > 255) return false;
  }
  return true;
}

// Leaves out "/", "@", "?" and "#", so a path, user part or query in the host text makes the
// origin refused.
bool IsHostChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_'; }

}  // namespace

bool QamGameApiConfig::IsAcceptableOrigin(std::string_view origin) {
  std::string o = WithoutTrailingSlash(origin);
  std::string_view rest = o;
  bool secure;
  if (engine::StartsWithIgnoreCase(rest, "https://")) {
    secure = true;
    rest.remove_prefix(8);
  } else if (engine::StartsWithIgnoreCase(rest, "http://")) {
    secure = false;
    rest.remove_prefix(7);
  } else {
    return false;
  }
  std::string_view host = rest;
  std::string_view port;
  if (!host.empty() && host.front() == '[') {
    auto close = host.find(']');
    if (close == std::string_view::npos) return false;
    port = host.substr(close + 1);
    host = host.substr(0, close + 1);
    if (host.size() < 3) return false;
    for (char c : host.substr(1, host.size() - 2))
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':') return false;
  } else {
    auto colon = host.find(':');
    if (colon != std::string_view::npos) {
      port = host.substr(colon);
      host = host.substr(0, colon);
    }
    if (host.empty()) return false;
    for (char c : host)
      if (!IsHostChar(c)) return false;
  }
  if (!port.empty()) {
    // port still has its colon, so 6 characters mean at most five digits, and a lone ":" fails
    // IsDigits. ":99999" passes this line and is refused by the range test below.
    if (port.front() != ':' || !IsDigits(port.substr(1)) || port.size() > 6) return false;
    if (std::stoi(std::string(port.substr(1))) > 65535) return false;
  }
  return secure || IsLoopbackHost(host);
}

std::string QamGameApiConfig::Origin() {
  std::string configured = engine::Trim(engine::Platform::ArgumentValue(OriginFlag));
  if (configured.empty()) configured = engine::Trim(engine::PlayerPrefs::GetString(OriginPreferenceKey));
  if (configured.empty()) return std::string(DefaultOrigin);
  if (IsAcceptableOrigin(configured)) return WithoutTrailingSlash(configured);
  auto& state = engine::PerApplication<State>();
  if (state.lastRefused != configured) {
    state.lastRefused = configured;
    engine::Log::Error(
        "QAM API origin refused (an http(s)://host[:port] origin is needed, and https for any host "
        "other than loopback): " +
        engine::Utf16Left(configured, 200) + "; using " + std::string(DefaultOrigin));
  }
  return std::string(DefaultOrigin);
}

std::string QamGameApiConfig::BaseUrl() { return Origin() + std::string(ApiPath); }

}  // namespace Zor::Backend
