/*
 * Stores translation rows in one vector and finds them through three indexes of row numbers, all
 * filled by Add. Find tries the exact key before the case-folded one, Translate builds on Find,
 * and RecoverKey goes back from a displayed string to its key.
 */
#include "localization/TranslationTable.h"

#include <algorithm>

#include "engine/text/Text.h"

namespace Zor::Localization {

std::size_t TranslationTable::FoldedHash::operator()(std::string_view s) const {
  std::size_t h = 1469598103934665603ull;  // FNV-1a over the upper-cased code points
  for (std::size_t pos = 0; pos < s.size();) {
    // Must fold letters just as FoldedEqual ignores case, since keys that compare equal need equal
    // hashes.
    h ^= engine::ToUpperInvariant(engine::DecodeUtf8(s, pos));
    h *= 1099511628211ull;
  }
  return h;
}

bool TranslationTable::FoldedEqual::operator()(std::string_view a, std::string_view b) const {
  return engine::EqualsIgnoreCase(a, b);
}

// With "Play" in row 0 and "PLAY" in row 1, "Play" finds row 0, while "PLAY" and "play" find row
// 1.
void TranslationTable::Add(Row row) {
  const std::size_t index = rows_.size();
  exact_.try_emplace(row[0], index);
  folded_.insert_or_assign(row[0], index);
  for (const std::string& s : row) {
    if (!s.empty()) shown_.try_emplace(s, index);
  }
  // Moved last, because the indexes above copy their keys from the row.
  rows_.push_back(std::move(row));
}

const TranslationTable::Row* TranslationTable::Find(std::string_view key) const {
  if (key.empty()) return nullptr;
  if (auto it = exact_.find(key); it != exact_.end()) return &rows_[it->second];
  if (auto it = folded_.find(key); it != folded_.end()) return &rows_[it->second];
  return nullptr;
}

std::string TranslationTable::Translate(std::string_view english, ZorLanguage language) const {
  if (english.empty()) return std::string(english);
  const Row* row = Find(english);
  return row ? Pick(*row, english, language) : std::string(english);
}

std::string TranslationTable::Pick(const Row& row, std::string_view given, ZorLanguage language) {
  // A language value outside the columns takes the nearest one instead of reading past the row.
  const auto index = std::clamp<int>(static_cast<int>(language), 0, static_cast<int>(row.size()) - 1);
  const std::string& s = row[static_cast<std::size_t>(index)];
  return s.empty() ? std::string(given) : s;
}

int TranslationTable::RowOfShown(std::string_view shown) const {
  auto it = shown_.find(shown);
  return it == shown_.end() ? -1 : static_cast<int>(it->second);
}

std::string TranslationTable::RecoverKey(std::string_view shown) const {
  const int row = RowOfShown(shown);
  return row < 0 ? std::string(shown) : rows_[static_cast<std::size_t>(row)][0];
}

}  // namespace Zor::Localization
