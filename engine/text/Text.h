#pragma once

// UTF-8 text helpers. std::string holds UTF-8; wherever an operation counts or indexes characters, it counts
// UTF-16 code units, so a character outside the Basic Multilingual Plane (an emoji) counts as 2. Malformed
// UTF-8 is read as U+FFFD (one replacement per maximal invalid subsequence) and never throws.
// Comparisons are ordinal; "IgnoreCase" compares code points after the invariant simple upper-case mapping
// (ASCII, Latin-1 Supplement, Latin Extended-A/B and Additional, IPA, Greek, Cyrillic, Armenian, full-width
// Latin; the Turkish dotted and dotless i are left alone).

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// UTF-16 of the UTF-8 text.
std::u16string ToUtf16(std::string_view utf8);
// UTF-8 of the UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view utf16);
// The code points of the UTF-8 text.
std::u32string ToUtf32(std::string_view utf8);
// UTF-8 of the code points; surrogates and values above U+10FFFF become U+FFFD.
std::string ToUtf8(std::u32string_view codePoints);
// Decodes the code point at byte `pos` and moves `pos` past it (U+FFFD for a malformed sequence, which consumes its
// maximal valid prefix, at least one byte). `pos` must be below the text's size.
char32_t DecodeUtf8(std::string_view utf8, std::size_t& pos);
// Appends the UTF-8 form of one code point (U+FFFD for a surrogate or a value above U+10FFFF).
void AppendUtf8(std::string& out, char32_t codePoint);

// Number of UTF-16 code units of the text.
std::size_t Utf16Length(std::string_view utf8);
// The first n UTF-16 code units, as UTF-8; a surrogate pair that would be cut in half is dropped whole.
std::string Utf16Left(std::string_view utf8, std::size_t n);
// The UTF-16 code units [start, start + length) (clamped to the text), as UTF-8; surrogate pairs cut at
// either end are dropped whole.
std::string Utf16Substring(std::string_view utf8, std::size_t start, std::size_t length = std::string_view::npos);

// Ordinal (byte-exact) equality.
inline bool Equals(std::string_view a, std::string_view b) { return a == b; }
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// Ordinal comparison in UTF-16 code-unit order: negative, zero or positive.
int CompareOrdinal(std::string_view a, std::string_view b);
int CompareOrdinalIgnoreCase(std::string_view a, std::string_view b);

inline bool StartsWith(std::string_view s, std::string_view prefix) { return s.starts_with(prefix); }
bool StartsWithIgnoreCase(std::string_view s, std::string_view prefix);
inline bool EndsWith(std::string_view s, std::string_view suffix) { return s.ends_with(suffix); }
bool EndsWithIgnoreCase(std::string_view s, std::string_view suffix);
inline bool Contains(std::string_view s, std::string_view value) { return s.find(value) != std::string_view::npos; }
bool ContainsIgnoreCase(std::string_view s, std::string_view value);
// UTF-16 index of the first occurrence of value in s (0 for an empty value), or -1.
int IndexOf(std::string_view s, std::string_view value);
int IndexOfIgnoreCase(std::string_view s, std::string_view value);

// Invariant simple case mapping of one code point (unchanged when it has no mapping).
char32_t ToUpperInvariant(char32_t c);
char32_t ToLowerInvariant(char32_t c);
std::string ToUpperInvariant(std::string_view s);
std::string ToLowerInvariant(std::string_view s);

// Unicode white space: U+0009-U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F,
// U+205F, U+3000.
bool IsWhiteSpace(char32_t c);
// The text without leading and trailing white space.
std::string Trim(std::string_view s);
std::string TrimStart(std::string_view s);
std::string TrimEnd(std::string_view s);
// True when the text is empty or white space only.
bool IsBlank(std::string_view s);

// The pieces between separators; an empty separator gives the whole text as one piece. Empty pieces are kept
// unless removeEmpty.
std::vector<std::string> Split(std::string_view s, std::string_view separator, bool removeEmpty = false);
std::vector<std::string> Split(std::string_view s, char separator, bool removeEmpty = false);
// The parts with separator between each two.
std::string Join(std::span<const std::string> parts, std::string_view separator);
std::string Join(std::span<const std::string_view> parts, std::string_view separator);
// Every (non-overlapping, left to right) occurrence of oldValue replaced with newValue; an empty oldValue
// changes nothing.
std::string Replace(std::string_view s, std::string_view oldValue, std::string_view newValue);

}  // namespace engine
