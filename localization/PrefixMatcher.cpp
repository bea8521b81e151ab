/*
 * Sorts upper-cased prefixes into buckets by first code point at construction, so that a query
 * compares only the bucket its own first code point selects and decodes no more text than the
 * candidates there ask for.
 */
#include "localization/PrefixMatcher.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/text/Text.h"

namespace Zor::Localization {
PrefixMatcher::PrefixMatcher(const std::vector<std::string>& prefixes) {
  for (std::size_t i = 0; i < prefixes.size(); ++i) {
    if (prefixes[i].empty()) continue;
    std::u32string folded = engine::ToUtf32(prefixes[i]);
    for (char32_t& c : folded) c = engine::ToUpperInvariant(c);
    longest_ = std::max(longest_, folded.size());
    // Copied out first, because the next line moves the string away.
    const char32_t first = folded.front();
    byFirst_[first].push_back({std::move(folded), static_cast<int>(i)});
  }
}

int PrefixMatcher::FirstMatch(std::string_view text) const {
  if (text.empty() || byFirst_.empty()) return -1;
  // The text's upper-cased code points, decoded only as far as a candidate needs them.
  std::u32string head;
  std::size_t pos = 0;
  const auto upTo = [&](std::size_t n) {
    while (head.size() < n && pos < text.size())
      head.push_back(engine::ToUpperInvariant(engine::DecodeUtf8(text, pos)));
    return head.size() >= n;
  };
  upTo(1);
  const auto bucket = byFirst_.find(head.front());
  if (bucket == byFirst_.end()) return -1;
  // Entries keep list order, so with "AB" listed before "ABC" the text "abcd" gives the index of
  // "AB".
  for (const Entry& e : bucket->second) {
    if (upTo(e.folded.size()) && std::u32string_view(head).starts_with(e.folded)) return e.index;
  }
  return -1;
}

}  // namespace Zor::Localization
