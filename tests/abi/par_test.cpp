// The two integer rules for PAR elements, at run time (the processor's conversion) and in
// constant evaluation (the portable form), over the values where they must agree: the bounds of
// the 32-bit range, NaN, the infinities and huge values, which give INT_MIN.
#include "abi/par.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Case {
  double value;
  int truncated;
  int nearest;
};

constexpr Case kCases[] = {
    {1154.9, 1154, 1155},
    {1153.99, 1153, 1154},
    {-0.7, 0, -1},
    {2.5, 2, 3},
    {-2.5, -2, -3},
    {-0.0, 0, 0},
    // The largest double below 0.5: adding 0.5 rounds up to 1, as the rule says.
    {0.49999999999999994, 0, 1},
    {-0.49999999999999994, 0, -1},
    {2147483647.0, INT_MAX, INT_MAX},
    {2147483647.4, INT_MAX, INT_MAX},
    {2147483647.5, INT_MAX, INT_MIN},
    {2147483648.0, INT_MIN, INT_MIN},
    {-2147483648.0, INT_MIN, INT_MIN},
    {-2147483648.4, INT_MIN, INT_MIN},
    {-2147483648.5, INT_MIN, INT_MIN},
    {-2147483649.0, INT_MIN, INT_MIN},
    {1e300, INT_MIN, INT_MIN},
    {-1e300, INT_MIN, INT_MIN},
    {kInf, INT_MIN, INT_MIN},
    {-kInf, INT_MIN, INT_MIN},
    {kNaN, INT_MIN, INT_MIN},
    {-kNaN, INT_MIN, INT_MIN},
};

// The constant-evaluated results, made at compile time.
constexpr auto kConstant = [] {
  std::array<std::array<int, 2>, std::size(kCases)> out{};
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    out[i] = {par::truncate(kCases[i].value), par::nearest(kCases[i].value)};
  }
  return out;
}();

TEST(ParRules, RunTimeAndConstantEvaluationGiveTheDefinedResults) {
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    // volatile: the value reaches the conversion at run time.
    volatile double v = kCases[i].value;
    EXPECT_EQ(par::truncate(v), kCases[i].truncated) << kCases[i].value;
    EXPECT_EQ(par::nearest(v), kCases[i].nearest) << kCases[i].value;
    EXPECT_EQ(kConstant[i][0], kCases[i].truncated) << kCases[i].value;
    EXPECT_EQ(kConstant[i][1], kCases[i].nearest) << kCases[i].value;
  }
}

// The paired conversion of marker pairs gives what nearest() gives, for every pair of cases.
TEST(ParRules, PairsConvertAsSingleElements) {
  for (const Case& first : kCases) {
    for (const Case& second : kCases) {
      const double p[2] = {first.value, second.value};
      int ids[2] = {0, 0};
      par::nearestPair(p, ids);
      EXPECT_EQ(ids[0], first.nearest) << first.value << " " << second.value;
      EXPECT_EQ(ids[1], second.nearest) << first.value << " " << second.value;
    }
  }
}

// A statement with fewer elements than the handler reads: the missing ones read as 0.
TEST(ParRules, ElementsPastTheCountReadAsZero) {
  const double par[] = {1101, 21, 22};
  std::array<double, 5> spare;
  for (int count : {3, 0, -4}) {
    const double* p = par::upTo(par, &count, spare);
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(par::at(p, k), k <= count ? par[k - 1] : 0.0) << k;
  }
  const int all = 5;
  const double full[] = {1101, 21, 22, 1.5, 2};
  EXPECT_EQ(par::upTo(full, &all, spare), full);
}

}  // namespace
