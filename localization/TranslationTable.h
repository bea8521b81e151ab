#pragma once
// TranslationTable: English keys with one string per language, in the order the rows were added. Keys compare
// ordinally ignoring letter case, except that a key written exactly like a row's key takes that row: where two keys
// differ in letter case alone, any other spelling takes the later row. The reverse lookup maps a shown string, in any
// language and with case, to the key of the earliest row that holds it. Built once, then only read.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "localization/ZorLanguage.h"

namespace Zor::Localization {

class TranslationTable {
 public:
  /// One row: the strings in ZorLanguage order; the English string is the key.
  using Row = std::array<std::string, kLanguageCount>;

  /// Appends a row (its key is row[0]).
  void Add(Row row);

  /// The row of `key` (the key comparison above), or null.
  const Row* Find(std::string_view key) const;
  /// True when `key` has a row.
  bool Contains(std::string_view key) const { return Find(key) != nullptr; }
  /// The language's string of `english`'s row: `english` itself without a row or when that string is empty.
  std::string Translate(std::string_view english, ZorLanguage language) const;
  /// The key of the earliest row holding `shown` exactly in any language, else `shown`.
  std::string RecoverKey(std::string_view shown) const;
  /// Index of the earliest row holding `shown` exactly, or -1.
  int RowOfShown(std::string_view shown) const;

  /// Every row, in the order added.
  const std::vector<Row>& rows() const { return rows_; }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Index = std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>>;

  std::vector<Row> rows_;
  Index exact_;   // key -> row
  Index folded_;  // upper-cased key -> the last row with it
  Index shown_;   // any row string -> the earliest row with it
};

}  // namespace Zor::Localization
