#pragma once
// PrefixMatcher: finds which of a fixed, ordered list of prefixes a text begins with, ignoring letter case (the
// invariant simple upper-case mapping, as engine::StartsWithIgnoreCase compares). Built once over a fixed list; each
// query folds only the text's first code points and tries only the prefixes that share its first one.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Zor::Localization {

class PrefixMatcher {
 public:
  /// The prefixes in order of precedence; empty ones never match.
  explicit PrefixMatcher(const std::vector<std::string>& prefixes);

  /// Index of the first prefix, in the order given, that `text` starts with ignoring case; -1 when none does.
  int FirstMatch(std::string_view text) const;

 private:
  struct Entry {
    std::u32string folded;  ///< the prefix's code points, upper-cased
    int index;
  };
  std::unordered_map<char32_t, std::vector<Entry>> byFirst_;  ///< by first folded code point, in index order
  std::size_t longest_ = 0;                                   ///< code points of the longest prefix
};

}  // namespace Zor::Localization
