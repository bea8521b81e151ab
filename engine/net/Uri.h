#pragma once
// engine::Uri: an absolute URL split into its parts, and URI data-string escaping. Escaping keeps the RFC 3986
// unreserved characters (A-Z a-z 0-9 - _ . ~) and writes every other UTF-8 byte as %XX in upper-case hex.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct Uri {
  std::string scheme;  ///< lower case ("https", "wss", ...)
  std::string host;    ///< host name or address (an IPv6 address without its brackets)
  int port = 0;        ///< explicit port, or the scheme's default (80/443 for http(s) and ws(s)), or 0
  std::string path;    ///< the path, "/" when empty
  std::string query;   ///< the query without '?', possibly empty (a fragment is dropped)

  /// Parses "scheme://host[:port][/path][?query][#fragment]"; none when malformed (no scheme or host, a bad port,
  /// user information or characters that never appear in a URL such as spaces and control characters).
  static std::optional<Uri> Parse(std::string_view url);
  /// The path followed by "?query" when there is a query.
  std::string PathAndQuery() const;
  /// The host as written in a URL (IPv6 in brackets).
  std::string HostForUrl() const;

  /// Escapes a data string: unreserved characters kept, every other byte %XX (upper-case hex).
  static std::string EscapeDataString(std::string_view text);
  /// Decodes %XX sequences (either case) to bytes; a '%' not followed by two hex digits is kept as it is.
  static std::string UnescapeDataString(std::string_view text);
};

}  // namespace engine
