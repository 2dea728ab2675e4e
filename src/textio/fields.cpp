#include "textio/fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace textio {

void text(Line& line, std::string_view literal) {
  const std::size_t n = std::min(literal.size(), kLineCapacity - line.size);
  std::memcpy(line.chars.data() + line.size, literal.data(), n);
  line.size += n;
}

void blanks(Line& line, std::size_t n) {
  n = std::min(n, kLineCapacity - line.size);
  std::memset(line.chars.data() + line.size, ' ', n);
  line.size += n;
}

void integer(Line& line, long long value, int width) {
  const std::size_t w =
      std::min(static_cast<std::size_t>(width < 0 ? 0 : width), kLineCapacity - line.size);
  formatInteger(std::span<char>(line.chars.data() + line.size, w), value);
  line.size += w;
}

void formatInteger(std::span<char> out, long long value) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  const std::size_t n = static_cast<std::size_t>(end - digits);
  if (ec != std::errc() || n > out.size()) {
    std::fill(out.begin(), out.end(), '*');
    return;
  }
  std::fill(out.begin(), out.end() - static_cast<std::ptrdiff_t>(n), ' ');
  std::memcpy(out.data() + out.size() - n, digits, n);
}

void fixed(Line& line, double value, int width, int decimals) {
  const std::size_t w =
      std::min(static_cast<std::size_t>(width < 0 ? 0 : width), kLineCapacity - line.size);
  formatFixed(std::span<char>(line.chars.data() + line.size, w), value, decimals);
  line.size += w;
}

namespace {

// Right-aligns text in out, or fills out with asterisks when it does not fit.
void place(std::span<char> out, std::string_view text) {
  if (text.size() > out.size()) {
    std::fill(out.begin(), out.end(), '*');
    return;
  }
  const std::size_t pad = out.size() - text.size();
  std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(pad), ' ');
  std::memcpy(out.data() + pad, text.data(), text.size());
}

}  // namespace

void formatFixed(std::span<char> out, double value, int decimals) {
  if (std::isnan(value)) return place(out, "NaN");
  if (std::isinf(value)) {
    const bool negative = value < 0;
    if (out.size() >= (negative ? 9u : 8u)) return place(out, negative ? "-Infinity" : "Infinity");
    return place(out, negative ? "-Inf" : "Inf");
  }
  // The exact decimal expansion of the double, correctly rounded to d decimals (exact binary
  // ties to even, as GNU Fortran writes them). 309 integer digits at most.
  char digits[320 + 64];
  const int d = std::clamp(decimals, 0, 60);
  auto [end, ec] =
      std::to_chars(digits, digits + sizeof digits - 1, value, std::chars_format::fixed, d);
  if (ec != std::errc()) return std::fill(out.begin(), out.end(), '*');
  if (d == 0) *end++ = '.';  // F editing always writes the decimal point
  std::string_view text(digits, static_cast<std::size_t>(end - digits));
  // A leading zero before the point is optional: leave it out when there is no room for it.
  if (text.size() > out.size()) {
    if (text.starts_with("0.")) {
      text.remove_prefix(1);
    } else if (text.starts_with("-0.")) {
      digits[1] = '-';
      text = std::string_view(digits + 1, text.size() - 1);
    }
  }
  place(out, text);
}

std::array<char, 200> command(const Line& line) {
  std::array<char, 200> out;
  out.fill(' ');
  std::memcpy(out.data(), line.chars.data(), std::min(line.size, out.size()));
  return out;
}

}  // namespace textio
