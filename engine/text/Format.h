#pragma once

// Invariant number text: a dot as decimal separator, no digit grouping, no locale. Non-finite values are
// written "NaN", "Infinity" and "-Infinity". A value that rounds to zero is written without a minus sign.

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// v with exactly `decimals` digits after the point (negative counts as 0), rounded half away from zero on the
// exact binary value: FormatFixed(2.5, 0) == "3", FormatFixed(0.125, 2) == "0.13", FormatFixed(1.005, 2) ==
// "1.00" (1.005 is slightly below 1.005 as a double).
std::string FormatFixed(double v, int decimals);
// v in decimal with at least minDigits digits, zero-padded after the sign: FormatInt(-5, 3) == "-005".
std::string FormatInt(long long v, int minDigits = 1);
// Shortest text that reads back as the same float (0.1f -> "0.1", 1e20f -> "1e+20").
std::string FormatFloat(float v);
// Shortest text that reads back as the same double.
std::string FormatDouble(double v);
// "True" or "False".
std::string FormatBool(bool v);

// v written with a simple custom pattern: an optional literal prefix, digit placeholders ('0' always written,
// '#' written only when significant) with at most one '.', and an optional literal suffix ("0.0", "0.00",
// "000", "#.##", "0.0m"). The value is first rounded to 15 significant digits (7 for the float overload),
// then half away from zero at the pattern's last decimal. A pattern without placeholders gives FormatDouble.
std::string FormatPattern(double v, std::string_view pattern);
std::string FormatPattern(float v, std::string_view pattern);

// Invariant parsing: optional white space around, an optional '+' or '-', digits with an optional '.' and
// exponent (or "NaN", "Infinity"). Anything else, or a value outside the type's range, gives no value.
std::optional<float> ParseFloat(std::string_view text);
std::optional<double> ParseDouble(std::string_view text);
// Optional white space around, an optional '+' or '-', decimal digits; out-of-range values give no value.
std::optional<int> ParseInt(std::string_view text);
std::optional<long long> ParseLong(std::string_view text);

namespace detail {
// FormatFixed through all the exact decimal digits of v: the plain way the fast integer path must agree with.
std::string FormatFixedExact(double v, int decimals);
}  // namespace detail

}  // namespace engine
