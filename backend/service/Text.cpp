/*
 * Trims, measures, cuts and checks UTF-8 text, and formats times. The functions that must respect
 * character boundaries walk the text through Next, which moves a byte offset one code point at a
 * time, so slices taken between two offsets never split a character. DisplayName chains these
 * pieces: it filters code points, trims, cuts, trims again and then tests what is left. IsPlainId
 * and AsciiUpper compare single bytes instead, as they look only for ASCII characters. Nothing is
 * kept between calls.
 */
#include "backend/service/Text.h"

#include "engine/text/Text.h"

#include <fmt/format.h>

#include <ctime>

namespace Zor::Backend::Service {

namespace {

// Decodes one code point at `pos` (input is valid UTF-8) and advances `pos` past it.
char32_t Next(std::string_view text, std::size_t& pos)
{
    // `pos` must be below the size. Plain char may be signed, and the range tests below need the
    // byte as 0..255.
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = 1;
    char32_t cp = lead;
    // The lead byte gives the sequence length, and the mask strips its length bits. For C3 A9,
    // 0xC3 & 0x1f is 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
    if (lead >= 0xf0) {
        length = 4;
        cp = lead & 0x07;
    } else if (lead >= 0xe0) {
        length = 3;
        cp = lead & 0x0f;
    } else if (lead >= 0xc0) {
        length = 2;
        cp = lead & 0x1f;
    }
    for (std::size_t i = 1; i < length && pos + i < text.size(); ++i) {
        cp = (cp << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3f);
    }
    pos += length;
    return cp;
}

bool IsSpace(char32_t cp)
{
    // U+200B is not in this set, so Trim keeps it; DisplayName catches it through IsFormat.
    return cp == 0x20 || (cp >= 0x09 && cp <= 0x0d) || cp == 0x85 || cp == 0xa0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200a) || cp == 0x2028 || cp == 0x2029 || cp == 0x202f || cp == 0x205f ||
           cp == 0x3000;
}

bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7f && cp < 0xa0); }

// The bidirectional embedding, override and isolate controls: they reorder the text shown after them.
bool IsBidiControl(char32_t cp) { return (cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2066 && cp <= 0x2069); }

// Unicode general category Cf (format characters), Unicode 15.
bool IsFormat(char32_t cp)
{
    static constexpr char32_t kRanges[][2] = {
        {0xAD, 0xAD},       {0x600, 0x605},     {0x61C, 0x61C},     {0x6DD, 0x6DD},     {0x70F, 0x70F},
        {0x890, 0x891},     {0x8E2, 0x8E2},     {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
        {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
        {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
        {0xE0020, 0xE007F},
    };
    // Both ends of a range are inclusive.
    for (const auto& range : kRanges) {
        if (cp >= range[0] && cp <= range[1]) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string Text::Trim(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = 0;
    bool seen = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        // `begin` is fixed at the first non-space and `end` moves past each later one, so inner
        // blanks stay: "  a b  " gives begin 2, end 5.
        if (!IsSpace(Next(text, pos))) {
            if (!seen) {
                begin = start;
                seen = true;
            }
            end = pos;
        }
    }
    return seen ? std::string(text.substr(begin, end - begin)) : std::string();
}

bool Text::IsBlank(std::string_view text) { return Trim(text).empty(); }

std::size_t Text::Utf16Length(std::string_view text)
{
    std::size_t units = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        // Code points from U+10000 up take a surrogate pair in UTF-16.
        units += Next(text, pos) >= 0x10000 ? 2 : 1;
    }
    return units;
}

std::string Text::CutUtf16(std::string_view text, std::size_t units)
{
    std::size_t used = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Decoding moves a copy, so `pos` stays behind the last character that fitted whole.
        std::size_t next = pos;
        const std::size_t width = Next(text, next) >= 0x10000 ? 2 : 1;
        if (used + width > units) {
            break;
        }
        used += width;
        pos = next;
    }
    return std::string(text.substr(0, pos));
}

std::string Text::DisplayName(std::string_view raw)
{
    std::string visible;
    visible.reserve(raw.size());
    for (std::size_t pos = 0; pos < raw.size();) {
        const std::size_t start = pos;
        const char32_t cp = Next(raw, pos);
        // Tabs and line breaks count as controls and vanish without a blank in their place: "a\tb"
        // becomes "ab".
        if (!IsControl(cp) && !IsBidiControl(cp)) {
            visible.append(raw.substr(start, pos - start));
        }
    }
    // Trimming first keeps leading blanks from using up the units; trimming again removes a blank
    // that the cut left at the end.
    const std::string name = Trim(CutUtf16(Trim(visible), kDisplayNameUnits));
    // Nothing but format characters (zero-width spaces, joiners, marks) and white space shows as blank.
    bool shown = false;
    for (std::size_t pos = 0; pos < name.size() && !shown;) {
        const char32_t cp = Next(name, pos);
        shown = !IsFormat(cp) && !IsSpace(cp);
    }
    return shown ? name : std::string("Player");
}

bool Text::IsPlainId(std::string_view text, std::size_t minLength, std::size_t maxLength)
{
    // Sizes are bytes, which equal characters for any text that passes the ASCII check below.
    if (text.size() < minLength || text.size() > maxLength) {
        return false;
    }
    for (const char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::string Text::AsciiUpper(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

std::string Text::FormatTime(std::int64_t epochMs)
{
    // Whole seconds only: the division drops the milliseconds.
    const std::time_t seconds = static_cast<std::time_t>(epochMs / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    // tm_year counts from 1900 and tm_mon from 0.
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                       utc.tm_hour, utc.tm_min, utc.tm_sec);
}

std::string Text::FoldCase(std::string_view text) { return engine::ToUpperInvariant(text); }

} // namespace Zor::Backend::Service
