// A plain decimal number, the form both the C library and the library's readers take: a sign,
// digits with at most one point (at least one digit), and an exponent of E or e, a sign and digits.
// Used as the reference the number readers are held to: its value is strtod's, correctly rounded.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace fuzz {

struct Decimal {
  bool point = false;      // written with a decimal point
  std::string mantissa;    // sign, digits and point as written
  long long exponent = 0;  // the written exponent, clamped to ±10^12
};

inline bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

inline std::optional<Decimal> plainDecimal(std::string_view s) {
  Decimal d;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  bool digits = false;
  for (; i < s.size() && (isDigit(s[i]) || s[i] == '.'); ++i) {
    if (s[i] == '.') {
      if (d.point) return std::nullopt;
      d.point = true;
    } else {
      digits = true;
    }
  }
  if (!digits) return std::nullopt;
  d.mantissa = std::string(s.substr(0, i));
  if (i < s.size()) {
    if (s[i] != 'e' && s[i] != 'E') return std::nullopt;
    ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i == s.size()) return std::nullopt;
    for (; i < s.size(); ++i) {
      if (!isDigit(s[i])) return std::nullopt;
      d.exponent = std::min(d.exponent * 10 + (s[i] - '0'), 1000000000000LL);
    }
    if (negative) d.exponent = -d.exponent;
  }
  return d;
}

// The value of mantissa × 10^exponent as the C library reads it.
inline double decimalValue(const std::string& mantissa, long long exponent) {
  const std::string text = mantissa + "e" + std::to_string(exponent);
  return std::strtod(text.c_str(), nullptr);
}

}  // namespace fuzz
