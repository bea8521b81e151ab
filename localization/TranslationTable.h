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
  /// The language's string of `row`, or `given` when that string is empty.
  static std::string Pick(const Row& row, std::string_view given, ZorLanguage language);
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
  /// Hashes and compares the upper-cased code points, without building the upper-cased text.
  struct FoldedHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const;
  };
  struct FoldedEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  using Index = std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>>;
  using FoldedIndex = std::unordered_map<std::string, std::size_t, FoldedHash, FoldedEqual>;

  std::vector<Row> rows_;
  Index exact_;         // key -> row
  FoldedIndex folded_;  // key ignoring case -> the last row with it
  Index shown_;         // any row string -> the earliest row with it
};

}  // namespace Zor::Localization
