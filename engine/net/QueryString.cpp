/*
 * Builds and splits URL query strings, leaving percent-escaping to Uri. Build writes spaces as %20
 * and never as '+', so Parse returns the same pairs that Build was given. Get runs a full Parse on
 * each call.
 */
#include "engine/net/QueryString.h"

#include "engine/net/Uri.h"

namespace engine {
namespace {

std::string Decode(std::string_view piece) {
  // '+' becomes a space before the percent decoding, so an escaped plus survives: "1+2%2B" gives
  // "1 2+".
  std::string plus(piece);
  for (char& c : plus)
    if (c == '+') c = ' ';
  return Uri::UnescapeDataString(plus);
}

}  // namespace

std::string QueryString::Build(const Pairs& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    // The first pair adds at least '=', so a pair with an empty name is still followed by a
    // separator.
    if (!out.empty()) out.push_back('&');
    out += Uri::EscapeDataString(name);
    out.push_back('=');
    out += Uri::EscapeDataString(value);
  }
  return out;
}

QueryString::Pairs QueryString::Parse(std::string_view query) {
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  Pairs pairs;
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (piece.empty()) continue;
    const auto eq = piece.find('=');
    if (eq == std::string_view::npos)
      pairs.emplace_back(Decode(piece), std::string());
    else
      pairs.emplace_back(Decode(piece.substr(0, eq)), Decode(piece.substr(eq + 1)));
  }
  return pairs;
}

std::string QueryString::Get(std::string_view query, std::string_view name) {
  for (auto& [n, v] : Parse(query))
    if (n == name) return v;
  return {};
}

}  // namespace engine
