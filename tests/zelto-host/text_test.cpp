// zelto-host's numbers: the common ones, formatted from their exact values by integer
// arithmetic, give the text std::to_chars gives, digit for digit, for every magnitude, either
// sign and the halves that round to even.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "sys/text.h"

namespace {

std::string charsFixed(double value, int decimals) {
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  std::string out(buf, r.ptr);
  if (out.front() == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

std::string charsGeneral(double value, int precision) {
  char buf[400];
  const auto r =
      std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
  return std::string(buf, r.ptr);
}

// Values of every scale a run writes and beyond: random mantissas at powers of ten from 1e-330
// to 1e30, both signs; exact halves at each count of decimals (k + 1/2 over 10^d is exact only
// where 10^d is a power of two's multiple: 0.5, 0.25, 0.125, 2.5, 0.0625 and their multiples);
// values next to powers of ten, which round up to one more digit; zeros, the extremes and the
// specials.
std::vector<double> values() {
  std::mt19937_64 rng(20240531);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::vector<double> out = {0.0,     -0.0,    1.0,        -1.0,       0.5,  1.5,  2.5,
                             -2.5,    0.125,   0.375,      1.0625,     1e21, 5e-324,
                             1.7e308, 4.5e15,  9007199254740993.0,     INFINITY, -INFINITY,
                             NAN};
  for (int e = -330; e <= 30; ++e) {
    for (int k = 0; k < 40; ++k) {
      const double v = mantissa(rng) * std::pow(10.0, e);
      out.push_back(v);
      out.push_back(-v);
    }
    const double power = std::pow(10.0, e);
    for (double near : {std::nextafter(power, 0.0), power, std::nextafter(power, INFINITY)}) {
      out.push_back(near);
      out.push_back(near * (1.0 - 1e-13));
      out.push_back(near * (1.0 + 1e-13));
    }
  }
  for (int n = 0; n < 4096; ++n) {
    out.push_back((n + 0.5) / 1024.0);
    out.push_back(-(n + 0.5) / 64.0);
    out.push_back(n * 0.125 + 1000.0);
  }
  return out;
}

TEST(Text, FixedIsTheExactValueRoundedAsToCharsRoundsIt) {
  for (double v : values()) {
    for (int d = 0; d <= 8; ++d) ASSERT_EQ(text::fixed(v, d), charsFixed(v, d)) << v << " " << d;
  }
}

TEST(Text, NumberIsTheExactValueRoundedAsToCharsRoundsIt) {
  for (double v : values()) {
    for (int p = 1; p <= 17; ++p) {
      ASSERT_EQ(text::number(v, p), charsGeneral(v, p)) << v << " " << p;
    }
  }
}

TEST(Text, NumbersAddToTheEndOfARow) {
  std::string row = "1,";
  text::appendNumber(row, 0.001, 12);
  row += ',';
  text::appendFixed(row, -2.345, 2);
  row += ',';
  text::appendFixed(row, -0.0004, 3);
  EXPECT_EQ(row, "1,0.001,-2.35,0.000");
}

}  // namespace
