#include "backend/service/Text.h"

#include <fmt/format.h>

#include <ctime>

namespace Zor::Backend::Service {

namespace {

// Decodes one code point at `pos` (input is valid UTF-8) and advances `pos` past it.
char32_t Next(std::string_view text, std::size_t& pos)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = 1;
    char32_t cp = lead;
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
    return cp == 0x20 || (cp >= 0x09 && cp <= 0x0d) || cp == 0x85 || cp == 0xa0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200a) || cp == 0x2028 || cp == 0x2029 || cp == 0x202f || cp == 0x205f ||
           cp == 0x3000;
}

bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7f && cp < 0xa0); }

} // namespace

std::string Text::Trim(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = 0;
    bool seen = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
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
        units += Next(text, pos) >= 0x10000 ? 2 : 1;
    }
    return units;
}

std::string Text::CutUtf16(std::string_view text, std::size_t units)
{
    std::size_t used = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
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
        if (!IsControl(Next(raw, pos))) {
            visible.append(raw.substr(start, pos - start));
        }
    }
    const std::string name = CutUtf16(Trim(visible), kDisplayNameUnits);
    return IsBlank(name) ? std::string("Player") : Trim(name);
}

bool Text::IsPlainId(std::string_view text, std::size_t minLength, std::size_t maxLength)
{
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
    const std::time_t seconds = static_cast<std::time_t>(epochMs / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                       utc.tm_hour, utc.tm_min, utc.tm_sec);
}

} // namespace Zor::Backend::Service
