#pragma once
// Query strings: "name=value" pairs joined by '&', each side escaped as a URI data string.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class QueryString {
 public:
  using Pairs = std::vector<std::pair<std::string, std::string>>;

  /// "a=1&b=two%20words" from the pairs in order (names and values escaped).
  static std::string Build(const Pairs& pairs);
  /// The pairs of a query (a leading '?' allowed); '+' reads as a space and %XX sequences are decoded; a piece
  /// without '=' has an empty value; empty pieces are skipped.
  static Pairs Parse(std::string_view query);
  /// The first value of `name`, or empty.
  static std::string Get(std::string_view query, std::string_view name);
};

}  // namespace engine
