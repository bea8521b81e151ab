#include "engine/text/Format.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>
#include <type_traits>

namespace engine {

namespace {

constexpr int kMaxDecimals = 1100;  // more than any double needs to be written exactly

std::string NonFinite(double v) {
  if (std::isnan(v)) return "NaN";
  return v < 0 ? "-Infinity" : "Infinity";
}

// A non-negative decimal number: `digits` with the decimal point after the first `intLength` of them
// (intLength may be negative or beyond the digits; missing digits are zeros).
struct DecimalDigits {
  std::string digits;
  int intLength = 0;
};

// The number of digits after the point that write |v| exactly.
int ExactDecimals(double v) {
  if (v == 0.0) return 0;
  int exp = 0;
  const double frac = std::frexp(std::fabs(v), &exp);  // |v| = frac * 2^exp, frac in [0.5, 1)
  auto mantissa = static_cast<std::uint64_t>(std::ldexp(frac, 53));
  int e = exp - 53;
  while ((mantissa & 1u) == 0) {
    mantissa >>= 1;
    ++e;
  }
  return e < 0 ? -e : 0;
}

// Exact decimal digits of |v| with at least `decimals` digits after the point.
DecimalDigits ExactDigits(double v, int decimals) {
  const int precision = std::max(decimals, ExactDecimals(v));
  const std::string text = fmt::format("{:.{}f}", std::fabs(v), precision);
  DecimalDigits d;
  const std::size_t dot = text.find('.');
  if (dot == std::string::npos) {
    d.digits = text;
    d.intLength = static_cast<int>(text.size());
  } else {
    d.digits = text.substr(0, dot) + text.substr(dot + 1);
    d.intLength = static_cast<int>(dot);
  }
  return d;
}

// |v| rounded (to nearest, ties to even) to `significant` digits.
DecimalDigits SignificantDigits(double v, int significant) {
  const std::string text = fmt::format("{:.{}e}", std::fabs(v), significant - 1);  // d.ddde[+-]xx
  const std::size_t e = text.find('e');
  DecimalDigits d;
  for (std::size_t i = 0; i < e; ++i) {
    if (text[i] != '.') d.digits.push_back(text[i]);
  }
  d.intLength = std::stoi(text.substr(e + 1)) + 1;
  return d;
}

// Rounds half away from zero to `maxDecimals` after the point and writes the magnitude with at least
// minIntDigits integer digits and between minDecimals and maxDecimals decimals. Sets isZero when every
// written digit is zero.
std::string Render(DecimalDigits d, int maxDecimals, int minDecimals, int minIntDigits, bool& isZero) {
  const int cut = d.intLength + maxDecimals;  // digits kept
  if (cut < 0) {
    d.digits.clear();
  } else if (cut < static_cast<int>(d.digits.size())) {
    const bool up = d.digits[static_cast<std::size_t>(cut)] >= '5';
    d.digits.resize(static_cast<std::size_t>(cut));
    if (up) {
      int i = cut - 1;
      for (; i >= 0; --i) {
        if (d.digits[static_cast<std::size_t>(i)] == '9') {
          d.digits[static_cast<std::size_t>(i)] = '0';
        } else {
          ++d.digits[static_cast<std::size_t>(i)];
          break;
        }
      }
      if (i < 0) {
        // Carried out of the leading digit (999.96 -> 1000.0, 0.096 -> 0.10): one more leading digit.
        d.digits.insert(d.digits.begin(), '1');
        ++d.intLength;
      }
    }
  }
  const auto digitAt = [&](int i) {
    return i >= 0 && i < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(i)] : '0';
  };
  std::string intPart;
  for (int i = 0; i < d.intLength; ++i) intPart.push_back(digitAt(i));
  const std::size_t firstNonZero = intPart.find_first_not_of('0');
  intPart.erase(0, firstNonZero == std::string::npos ? intPart.size() : firstNonZero);
  if (static_cast<int>(intPart.size()) < minIntDigits) {
    intPart.insert(0, static_cast<std::size_t>(minIntDigits) - intPart.size(), '0');
  }
  std::string fracPart;
  for (int i = 0; i < maxDecimals; ++i) fracPart.push_back(digitAt(d.intLength + i));
  while (static_cast<int>(fracPart.size()) > minDecimals && fracPart.back() == '0') fracPart.pop_back();

  isZero = intPart.find_first_not_of('0') == std::string::npos && fracPart.find_first_not_of('0') == std::string::npos;
  return fracPart.empty() ? intPart : intPart + "." + fracPart;
}

template <typename T>
std::string Shortest(T v) {
  if (!std::isfinite(v)) return NonFinite(static_cast<double>(v));
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), v);
  return std::string(buffer, result.ptr);
}

std::string_view TrimAsciiSpace(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Strips white space and an optional sign; false when nothing parseable can remain.
bool SplitSign(std::string_view& s, bool& negative) {
  s = TrimAsciiSpace(s);
  negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  return !s.empty() && s.front() != '+' && s.front() != '-';
}

template <typename T>
std::optional<T> ParseReal(std::string_view text) {
  bool negative = false;
  if (!SplitSign(text, negative)) return std::nullopt;
  T value{};
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return negative ? -value : value;
}

template <typename T>
std::optional<T> ParseInteger(std::string_view text) {
  bool negative = false;
  if (!SplitSign(text, negative)) return std::nullopt;
  // Parse the magnitude unsigned so that the most negative value is accepted.
  using U = std::make_unsigned_t<T>;
  U magnitude = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude, 10);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  const U limit =
      negative ? static_cast<U>(std::numeric_limits<T>::max()) + 1u : static_cast<U>(std::numeric_limits<T>::max());
  if (magnitude > limit) return std::nullopt;
  if (!negative) return static_cast<T>(magnitude);
  return magnitude == limit ? std::numeric_limits<T>::min() : static_cast<T>(-static_cast<T>(magnitude));
}

std::string FormatWithPattern(double v, std::string_view pattern, int significant) {
  const std::size_t first = pattern.find_first_of("0#");
  if (first == std::string_view::npos) return FormatDouble(v);
  std::size_t last = first;
  bool seenDot = false;
  while (last < pattern.size() &&
         (pattern[last] == '0' || pattern[last] == '#' || (pattern[last] == '.' && !seenDot))) {
    seenDot = seenDot || pattern[last] == '.';
    ++last;
  }
  const std::string_view prefix = pattern.substr(0, first);
  const std::string_view number = pattern.substr(first, last - first);
  const std::string_view suffix = pattern.substr(last);
  if (!std::isfinite(v)) return std::string(prefix) + NonFinite(v) + std::string(suffix);

  const std::size_t dot = number.find('.');
  const std::string_view intPattern = number.substr(0, dot);
  const std::string_view fracPattern = dot == std::string_view::npos ? std::string_view() : number.substr(dot + 1);
  const std::size_t firstZero = intPattern.find('0');
  const int minInt = firstZero == std::string_view::npos ? 0 : static_cast<int>(intPattern.size() - firstZero);
  const int maxDec = static_cast<int>(fracPattern.size());
  const std::size_t lastZero = fracPattern.rfind('0');
  const int minDec = lastZero == std::string_view::npos ? 0 : static_cast<int>(lastZero) + 1;

  bool isZero = true;
  const std::string body = v == 0.0 ? Render({}, maxDec, minDec, minInt, isZero)
                                    : Render(SignificantDigits(v, significant), maxDec, minDec, minInt, isZero);
  return std::string(prefix) + (std::signbit(v) && !isZero ? "-" : "") + body + std::string(suffix);
}

// Writes `value` in decimal at the end of `out`.
void AppendUnsigned(std::string& out, unsigned __int128 value) {
  constexpr std::uint64_t kTen19 = 10'000'000'000'000'000'000ull;
  std::uint64_t high = static_cast<std::uint64_t>(value / kTen19);  // value < 2^127, so high < 2^64
  std::uint64_t low = static_cast<std::uint64_t>(value % kTen19);
  char buffer[48];
  char* const end = buffer + sizeof(buffer);
  char* begin = end;
  if (high == 0) {
    do {
      *--begin = static_cast<char>('0' + low % 10);
      low /= 10;
    } while (low != 0);
  } else {
    for (int i = 0; i < 19; ++i, low /= 10) *--begin = static_cast<char>('0' + low % 10);
    for (; high != 0; high /= 10) *--begin = static_cast<char>('0' + high % 10);
  }
  out.append(begin, end);
}

// FormatFixed for the values whose scaled magnitude |v| * 10^decimals fits 128-bit integers: |v| = m * 2^e exactly,
// so the rounded scaled value is an integer division with its remainder. False when the value is out of that range.
bool FixedFromIntegers(double v, int decimals, std::string& out) {
  if (decimals > 19) return false;
  unsigned __int128 scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10u;
  unsigned __int128 scaled = 0;  // |v| * 10^decimals rounded half away from zero
  if (v != 0.0) {
    int exp = 0;
    const double frac = std::frexp(std::fabs(v), &exp);  // |v| = frac * 2^exp, frac in [0.5, 1)
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(frac, 53));
    const int e = exp - 53;
    if (e >= 0) {
      if (e > 10) return false;  // 2^53 * 2^10 * 10^19 stays below 2^127
      scaled = (static_cast<unsigned __int128>(mantissa) << e) * scale;
    } else {
      const int shift = -e;
      const unsigned __int128 product = static_cast<unsigned __int128>(mantissa) * scale;  // below 2^117
      if (shift < 118) {  // from 2^118 on twice the product is below the divisor: rounds to zero
        scaled = product >> shift;
        const unsigned __int128 remainder = product - (scaled << shift);
        if (remainder >= (static_cast<unsigned __int128>(1) << (shift - 1))) ++scaled;
      }
    }
  }
  out.clear();
  if (std::signbit(v) && scaled != 0) out.push_back('-');
  const std::size_t start = out.size();
  AppendUnsigned(out, scaled);
  if (decimals > 0) {
    const auto digits = out.size() - start;
    const auto wanted = static_cast<std::size_t>(decimals) + 1;
    if (digits < wanted) out.insert(start, wanted - digits, '0');
    out.insert(out.size() - static_cast<std::size_t>(decimals), 1, '.');
  }
  return true;
}

}  // namespace

std::string FormatFixed(double v, int decimals) {
  if (!std::isfinite(v)) return NonFinite(v);
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  std::string out;
  if (FixedFromIntegers(v, decimals, out)) return out;
  return detail::FormatFixedExact(v, decimals);
}

namespace detail {

std::string FormatFixedExact(double v, int decimals) {
  if (!std::isfinite(v)) return NonFinite(v);
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  bool isZero = true;
  const std::string body = Render(ExactDigits(v, decimals), decimals, decimals, 1, isZero);
  return (std::signbit(v) && !isZero ? "-" : "") + body;
}

}  // namespace detail

std::string FormatInt(long long v, int minDigits) {
  minDigits = std::clamp(minDigits, 1, 64);
  const unsigned long long magnitude =
      v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  return fmt::format("{}{:0{}}", v < 0 ? "-" : "", magnitude, minDigits);
}

std::string FormatFloat(float v) { return Shortest(v); }

std::string FormatDouble(double v) { return Shortest(v); }

std::string FormatBool(bool v) { return v ? "True" : "False"; }

std::string FormatPattern(double v, std::string_view pattern) { return FormatWithPattern(v, pattern, 15); }

std::string FormatPattern(float v, std::string_view pattern) { return FormatWithPattern(v, pattern, 7); }

std::optional<float> ParseFloat(std::string_view text) { return ParseReal<float>(text); }

std::optional<double> ParseDouble(std::string_view text) { return ParseReal<double>(text); }

std::optional<int> ParseInt(std::string_view text) { return ParseInteger<int>(text); }

std::optional<long long> ParseLong(std::string_view text) { return ParseInteger<long long>(text); }

}  // namespace engine
