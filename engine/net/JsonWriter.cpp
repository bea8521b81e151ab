#include "engine/net/JsonWriter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/text/Text.h"

namespace engine {
namespace {

// The shortest text that reads back as the same value; NaN and infinity are written as 0.
template <class T>
void AppendShortest(std::string& out, T value) {
  if (!std::isfinite(value)) {
    out.push_back('0');
    return;
  }
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof(buf), value);
  out.append(buf, r.ptr);
}


constexpr char kHex[] = "0123456789abcdef";

void AppendU16(std::string& out, std::uint32_t unit) {
  char buf[6] = {'\\', 'u', kHex[(unit >> 12) & 15], kHex[(unit >> 8) & 15], kHex[(unit >> 4) & 15], kHex[unit & 15]};
  out.append(buf, 6);
}

// Any text: control characters as escapes, non-ASCII as its UTF-16 code units.
void AppendEscapedAny(std::string& out, std::string_view value) {
  std::size_t run = 0;  // start of the current run of characters copied verbatim
  for (std::size_t i = 0; i < value.size();) {
    const auto c = static_cast<unsigned char>(value[i]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    out.append(value.data() + run, i - run);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out.append("\\\"");
          break;
        case '\\':
          out.append("\\\\");
          break;
        case '\b':
          out.append("\\b");
          break;
        case '\f':
          out.append("\\f");
          break;
        case '\n':
          out.append("\\n");
          break;
        case '\r':
          out.append("\\r");
          break;
        case '\t':
          out.append("\\t");
          break;
        default:
          AppendU16(out, c);
          break;
      }
      ++i;
    } else {
      // A run of non-ASCII bytes: its UTF-16 code units (malformed UTF-8 reads as U+FFFD).
      std::size_t end = i;
      while (end < value.size() && static_cast<unsigned char>(value[end]) >= 0x80) ++end;
      for (char16_t unit : ToUtf16(value.substr(i, end - i))) AppendU16(out, unit);
      i = end;
    }
    run = i;
  }
  out.append(value.data() + run, value.size() - run);
}

// How AppendEscaped writes a byte: 0 as it is, 1 after a backslash (the count of bytes it adds), 2 through the
// general form.
constexpr std::array<unsigned char, 256> MakeEscapeClasses() {
  std::array<unsigned char, 256> classes{};
  for (int c = 0; c < 256; ++c) classes[c] = c < 0x20 || c >= 0x80 ? 2 : c == '"' || c == '\\' ? 1 : 0;
  return classes;
}
constexpr std::array<unsigned char, 256> kEscapeClass = MakeEscapeClasses();

// Plain text up to this long is written in the escaped form through a buffer on the stack, in one append.
constexpr std::size_t kShortText = 48;

}  // namespace

void JsonWriter::AppendEscaped(std::string& out, std::string_view value) {
  // Printable ASCII, quotes and backslashes included (JSON text inside a JSON string, the common case): one pass
  // counts the backslashes to add, a second writes through a pointer. The first other byte hands the rest to the
  // general form.
  const auto* const bytes = reinterpret_cast<const unsigned char*>(value.data());
  std::size_t plain = 0;
  std::size_t added = 0;
  for (; plain < value.size(); ++plain) {
    const unsigned char kind = kEscapeClass[bytes[plain]];
    if (kind > 1) break;
    added += kind;
  }
  if (added == 0) {  // nothing to escape in the run
    out.append(value.data(), plain);
  } else {
    const std::size_t base = out.size();
    out.resize(base + plain + added);
    char* p = out.data() + base;
    for (std::size_t i = 0; i < plain; ++i) {
      const char c = value[i];
      if (kEscapeClass[bytes[i]] != 0) *p++ = '\\';
      *p++ = c;
    }
  }
  if (plain < value.size()) AppendEscapedAny(out, value.substr(plain));
}

void JsonWriter::BeginObject() {
  Separate();
  out_.push_back('{');
  needComma_ = false;
}

void JsonWriter::EndObject() {
  out_.push_back('}');
  needComma_ = true;
}

void JsonWriter::BeginArray() {
  Separate();
  out_.push_back('[');
  needComma_ = false;
}

void JsonWriter::EndArray() {
  out_.push_back(']');
  needComma_ = true;
}

void JsonWriter::EscapedQuoted(std::string_view value) {
  // The plain form's quotes and escapes, escaped once more. Text without a byte to escape (ids, keys) is its own
  // escaped form at both steps.
  const bool plain = std::all_of(value.begin(), value.end(),
                                 [](char c) { return kEscapeClass[static_cast<unsigned char>(c)] == 0; });
  if (plain && value.size() <= kShortText) {  // short plain text in one append
    char buf[kShortText + 4];
    buf[0] = '\\', buf[1] = '"';
    std::memcpy(buf + 2, value.data(), value.size());
    buf[value.size() + 2] = '\\', buf[value.size() + 3] = '"';
    out_.append(buf, value.size() + 4);
    return;
  }
  out_.append("\\\"", 2);
  if (plain) {
    out_.append(value);
  } else {
    std::string once;
    AppendEscaped(once, value);
    AppendEscaped(out_, once);
  }
  out_.append("\\\"", 2);
}

void JsonWriter::Key(std::string_view key) {
  if (escaped_ && key.size() <= kShortText &&
      std::all_of(key.begin(), key.end(), [](char c) { return kEscapeClass[static_cast<unsigned char>(c)] == 0; })) {
    // A short plain key (every record field's name), its separator and colon in one append.
    char buf[kShortText + 6];
    std::size_t n = 0;
    if (needComma_) buf[n++] = ',';
    buf[n++] = '\\', buf[n++] = '"';
    std::memcpy(buf + n, key.data(), key.size());
    n += key.size();
    buf[n++] = '\\', buf[n++] = '"', buf[n++] = ':';
    out_.append(buf, n);
    needComma_ = false;
    return;
  }
  Separate();
  if (escaped_) {
    EscapedQuoted(key);
    out_.push_back(':');
  } else {
    out_.push_back('"');
    AppendEscaped(out_, key);
    out_.append("\":", 2);
  }
  needComma_ = false;
}

void JsonWriter::Null() {
  Separate();
  out_.append("null");
}

void JsonWriter::Bool(bool value) {
  Separate();
  out_.append(value ? "true" : "false");
}

void JsonWriter::Int(long long value) {
  Separate();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof(buf), value);
  out_.append(buf, r.ptr);
}

void JsonWriter::UInt(unsigned long long value) {
  Separate();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof(buf), value);
  out_.append(buf, r.ptr);
}

void JsonWriter::Float(float value) {
  Separate();
  AppendShortest(out_, value);
}

void JsonWriter::Double(double value) {
  Separate();
  AppendShortest(out_, value);
}

void JsonWriter::String(std::string_view value) {
  Separate();
  if (escaped_) return EscapedQuoted(value);
  out_.push_back('"');
  AppendEscaped(out_, value);
  out_.push_back('"');
}

}  // namespace engine
