/*
 * Splits absolute URLs into their parts and converts data strings to and from percent-escapes,
 * working on bytes rather than characters. Parse cuts the input from the outside in: scheme,
 * fragment, authority, then path and query. It leaves escapes in the parts undecoded.
 */
#include "engine/net/Uri.h"

#include <charconv>

#include "engine/text/Text.h"

namespace engine {
namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}

// Gives -1 for a character that is not a hex digit, which UnescapeDataString takes as a sign to
// keep the '%' literally.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int DefaultPort(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  return 0;
}

}  // namespace

std::string Uri::EscapeDataString(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The worst case is three output characters for each input byte.
  out.reserve(text.size() * 3);
  for (char ch : text) {
    // The unsigned value keeps the table index within 0 to 15 for bytes above 0x7F: 0xE9 gives 14
    // and 9, so "%E9".
    const auto c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string Uri::UnescapeDataString(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // "%41" gives 4 * 16 + 1 = 65, 'A'. The two digits are skipped here and the '%' by the
        // loop's own increment.
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::optional<Uri> Uri::Parse(std::string_view url) {
  // Bytes from 0x80 up pass, so unescaped UTF-8 in a URL is accepted.
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return std::nullopt;
  const auto sep = url.find("://");
  if (sep == std::string_view::npos || sep == 0) return std::nullopt;
  Uri uri;
  uri.scheme = ToLowerInvariant(url.substr(0, sep));
  for (char c : uri.scheme)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return std::nullopt;
  std::string_view rest = url.substr(sep + 3);
  // The fragment goes first, so a '/' or '?' inside it cannot be taken for the start of the path
  // or query.
  if (auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
  const auto authorityEnd = rest.find_first_of("/?");
  std::string_view authority = rest.substr(0, authorityEnd);
  std::string_view tail = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;

  std::string_view portText;
  // The brackets keep the colons of an IPv6 address apart from the one before the port.
  if (authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    uri.host = std::string(authority.substr(1, close - 1));
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      portText = after.substr(1);
      // A colon with nothing after it is refused here and below, so an empty portText later means
      // that no port was written.
      if (portText.empty()) return std::nullopt;
    }
  } else {
    const auto colon = authority.rfind(':');
    if (colon != std::string_view::npos) {
      portText = authority.substr(colon + 1);
      if (portText.empty()) return std::nullopt;
      authority = authority.substr(0, colon);
    }
    uri.host = std::string(authority);
  }
  if (uri.host.empty()) return std::nullopt;
  if (!portText.empty()) {
    int port = 0;
    auto r = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // The pointer check refuses trailing characters, as in "80x", where from_chars succeeds after
    // reading 80.
    if (r.ec != std::errc() || r.ptr != portText.data() + portText.size() || port <= 0 || port > 65535)
      return std::nullopt;
    uri.port = port;
  } else {
    uri.port = DefaultPort(uri.scheme);
  }
  const auto q = tail.find('?');
  const std::string_view path = tail.substr(0, q);
  uri.path = path.empty() ? std::string(1, '/') : std::string(path);
  if (q != std::string_view::npos) uri.query = std::string(tail.substr(q + 1));
  return uri;
}

// A query that is present but empty loses its '?': "/ws?" comes back as "/ws".
std::string Uri::PathAndQuery() const { return query.empty() ? path : path + "?" + query; }

std::string Uri::HostForUrl() const { return host.find(':') != std::string::npos ? "[" + host + "]" : host; }

}  // namespace engine
