#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Zor::Backend::Service {

// Text rules of the service. Input is UTF-8 (the JSON reader has already refused invalid UTF-8); lengths that
// players see are counted in UTF-16 code units, as the game client counts them.
class Text {
public:
    // The text without leading and trailing white space (ASCII and Unicode space separators).
    static std::string Trim(std::string_view text);
    // True when the text is empty or white space only.
    static bool IsBlank(std::string_view text);
    // Number of UTF-16 code units the text takes.
    static std::size_t Utf16Length(std::string_view text);
    // The longest prefix of at most `units` UTF-16 code units; a character is never split.
    static std::string CutUtf16(std::string_view text, std::size_t units);
    // A player's shown name: control characters and the bidirectional embedding, override and isolate
    // controls (U+202A-U+202E, U+2066-U+2069) dropped, trimmed, cut to 18 UTF-16 units; "Player" when what is
    // left is blank or holds nothing but format characters (general category Cf) and white space.
    static std::string DisplayName(std::string_view raw);
    // True when the text has `minLength`..`maxLength` characters, each an ASCII letter, digit, '_' or '-'.
    static bool IsPlainId(std::string_view text, std::size_t minLength, std::size_t maxLength);
    // The text with letter case folded away (each code point's simple upper-case mapping): two texts that are equal
    // ignoring case have the same fold. Name searches look names up by it.
    static std::string FoldCase(std::string_view text);
    // The ASCII text in upper case (other bytes unchanged).
    static std::string AsciiUpper(std::string_view text);
    // A time as ISO 8601 UTC with seconds, e.g. "2024-05-01T12:00:00Z".
    static std::string FormatTime(std::int64_t epochMs);

    static constexpr std::size_t kDisplayNameUnits = 18;
};

} // namespace Zor::Backend::Service
