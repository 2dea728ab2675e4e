#include "sys/text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace text {

namespace {

// The rows of a run are numbers at every output step: the common ones are formatted here from
// the double's exact value with integer arithmetic, to the same text std::to_chars gives (which
// rounds the exact value, halves to even), and the rest by std::to_chars itself.
__extension__ typedef unsigned __int128 Wide;

constexpr std::uint64_t kPowers[20] = {1u,
                                       10u,
                                       100u,
                                       1000u,
                                       10000u,
                                       100000u,
                                       1000000u,
                                       10000000u,
                                       100000000u,
                                       1000000000u,
                                       10000000000u,
                                       100000000000u,
                                       1000000000000u,
                                       10000000000000u,
                                       100000000000000u,
                                       1000000000000000u,
                                       10000000000000000u,
                                       100000000000000000u,
                                       1000000000000000000u,
                                       10000000000000000000u};

// |value| times 10^k (k from 0 to 19), rounded half to even (or, with `down`, towards zero):
// false when it is 2^64 or more. Where the product in doubles is far enough from a half (or a
// whole) that its own rounding cannot have moved it across, it is taken from there; else from
// the exact value.
bool scaled(double value, int k, std::uint64_t& out, bool down = false) {
  const double approximate = std::fabs(value) * static_cast<double>(kPowers[k]);
  if (approximate < 0x1p52) {
    const double whole = std::floor(approximate), part = approximate - whole;
    const double doubt = approximate * 0x1p-51 + 0x1p-60;  // four times its rounding's reach
    const double edge = down ? 0.0 : 0.5;
    if (std::fabs(part - edge) > doubt && std::fabs(part - edge - 1.0) > doubt &&
        std::fabs(part + 1.0 - edge) > doubt) {
      out = static_cast<std::uint64_t>(whole) + (!down && part > 0.5 ? 1u : 0u);
      return true;
    }
  }
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = -1074;  // |value| = mantissa 2^exponent
  if (biased != 0) {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  const Wide product = Wide{mantissa} * kPowers[k];  // below 2^117
  if (exponent >= 0) {
    if (exponent >= 64 || (product >> (64 - exponent)) != 0) return false;
    out = static_cast<std::uint64_t>(product << exponent);
    return true;
  }
  const int shift = -exponent;
  if (shift > 117) {  // below a half
    out = 0;
    return true;
  }
  Wide whole = product >> shift;
  const Wide rest = product - (whole << shift), half = Wide{1} << (shift - 1);
  if (!down && (rest > half || (rest == half && (whole & 1) != 0))) ++whole;
  if ((whole >> 64) != 0) return false;
  out = static_cast<std::uint64_t>(whole);
  return true;
}

// The digits of n, with a decimal point before the last `decimals` of them (zeros in front as
// they need) and a minus in front when `negative`; with `trimmed`, the decimals' zeros at the end
// dropped, and the point with them when none is left. Made in place, added in one piece.
void appendDecimal(std::string& out, std::uint64_t n, int decimals, bool negative,
                   bool trimmed = false) {
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, n);
  const int length = static_cast<int>(r.ptr - digits);
  char text[48];
  char* at = text;
  if (negative) *at++ = '-';
  if (length <= decimals) {
    *at++ = '0';
    *at++ = '.';
    for (int i = length; i < decimals; ++i) *at++ = '0';
    std::memcpy(at, digits, static_cast<std::size_t>(length));
    at += length;
  } else {
    std::memcpy(at, digits, static_cast<std::size_t>(length - decimals));
    at += length - decimals;
    if (decimals > 0) {
      *at++ = '.';
      std::memcpy(at, digits + (length - decimals), static_cast<std::size_t>(decimals));
      at += decimals;
    }
  }
  if (trimmed && decimals > 0) {
    while (at[-1] == '0') --at;
    if (at[-1] == '.') --at;
  }
  out.append(text, static_cast<std::size_t>(at - text));
}

void appendChars(std::string& out, double value, std::chars_format format, int precision) {
  char buf[400];  // the largest double has 309 digits before the point
  const auto r = std::to_chars(buf, buf + sizeof buf, value, format, precision);
  out.append(buf, r.ptr);
}

}  // namespace

void appendNumber(std::string& out, double value, int precision) {
  if (value == 0.0) {
    out += std::signbit(value) ? "-0" : "0";
    return;
  }
  // %.{precision}g in fixed notation: the exponent x of the value rounded to `precision`
  // significant digits from -4 to precision - 1; the digits n of value 10^(precision - 1 - x),
  // with the zeros at the end of the decimals dropped. The value's own exponent first (10^x at
  // most |value|, which its first `precision` digits, truncated, tell), then its rounding,
  // which may carry it to 10^(x + 1).
  if (std::isfinite(value) && precision >= 1 && precision <= 16) {
    // An estimate from the binary exponent, which the loop corrects by one either way.
    int binary = 0;
    std::frexp(value, &binary);
    int x = static_cast<int>(std::floor((binary - 1) * 0.30102999566398120));
    bool found = false;
    for (int tries = 0; tries < 3 && x >= -4 && x < precision && !found; ++tries) {
      std::uint64_t first = 0;
      if (!scaled(value, precision - 1 - x, first, true)) break;
      if (first >= kPowers[precision]) {
        ++x;
      } else if (first < kPowers[precision - 1]) {
        --x;
      } else {
        found = true;
      }
    }
    std::uint64_t n = 0;
    if (found && scaled(value, precision - 1 - x, n)) {
      int decimals = precision - 1 - x;
      if (n == kPowers[precision]) {  // rounded up to 10^(x + 1)
        n = kPowers[precision - 1];
        --decimals;
        ++x;
      }
      if (x < precision) {
        appendDecimal(out, n, decimals, value < 0.0, true);
        return;
      }
    }
  }
  appendChars(out, value, std::chars_format::general, precision);
}

void appendFixed(std::string& out, double value, int decimals) {
  std::uint64_t n = 0;
  if (!std::isfinite(value) || decimals < 0 || decimals > 19 || !scaled(value, decimals, n)) {
    const std::size_t from = out.size();
    appendChars(out, value, std::chars_format::fixed, decimals);
    if (out[from] == '-' && out.find_first_not_of("-0.", from) == std::string::npos) {
      out.erase(from, 1);
    }
    return;
  }
  appendDecimal(out, n, decimals, n != 0 && value < 0.0);
}

std::string number(double value, int precision) {
  std::string out;
  appendNumber(out, value, precision);
  return out;
}

std::string shortest(double value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::string fixed(double value, int decimals) {
  std::string out;
  appendFixed(out, value, decimals);
  return out;
}

std::string join(std::span<const double> values, std::string_view separator) {
  std::string out;
  for (double v : values) {
    if (!out.empty()) out += separator;
    out += number(v == 0.0 ? 0.0 : v);
  }
  return out;
}

std::string printable(std::string_view text) {
  std::string out;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    out += (u >= 32 && u != 127) ? c : '?';
  }
  return out;
}

std::string trimmed(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

std::string unitSuffix(std::string_view unit) {
  if (unit == "-" || unit.empty()) return "";
  std::string out;
  for (char c : unit) {
    if (c == '/') {
      out += '_';
    } else if (c != '^') {
      out += c;
    }
  }
  return out;
}

}  // namespace text
