// VAR1101 computes only the sine and cosine of the component that K selects. Its value must be,
// to the last bit, what the earlier computation gave: all three components from the sines and
// cosines of both angles, then the one K names. That computation is kept here as it was.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <sstream>

#include "measure/measure.h"

namespace {

constexpr double G = 9807.0;

// The earlier computation: every component, then the pick.
[[gnu::noinline]] std::array<double, 3> everyComponent(const measure::Reading& r) {
  const double sinTheta = std::sin(r.theta());
  const double cosTheta = std::cos(r.theta());
  const double sinPhi = std::sin(r.phi());
  const double cosPhi = std::cos(r.phi());
  const double fx = (G * sinTheta) * sinPhi + r.a[0];
  const double fy = (G * sinTheta) * cosPhi + r.a[1];
  const double fz = G * cosTheta + r.a[2];
  return {fx * (-r.s), fy * (-r.s), fz * r.s};
}

double picked(const std::array<double, 3>& f, int k) {
  return k == 1 ? f[0] : k == 2 ? f[1] : f[2];
}

bool sameBits(double x, double y) {
  return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
}

// The same bits, or both not a number: which of two NaNs a product carries on depends on the
// order in which the compiler puts the operands, in either computation.
bool sameValue(double x, double y) {
  return sameBits(x, y) || (std::isnan(x) && std::isnan(y));
}

std::string describe(const measure::Reading& r, int k, double was, double is) {
  std::ostringstream s;
  s.precision(17);
  s << "K " << k << ", theta " << r.theta() << ", phi " << r.phi() << ", a (" << r.a[0] << ", "
    << r.a[1] << ", " << r.a[2] << "), s " << r.s << ": was " << was << ", is " << is;
  return s.str();
}

// Angles as a model gives them, mostly within a few turns, and then the small and the very large
// magnitudes where the sine and cosine take other paths through their argument reduction.
double randomAngle(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double u = unit(rng);
  const double sign = unit(rng) < 0.5 ? -1.0 : 1.0;
  if (u < 0.8) return sign * 4.0 * std::numbers::pi * unit(rng);
  if (u < 0.9) return sign * std::pow(10.0, -12.0 + 14.0 * unit(rng));
  return sign * std::pow(10.0, 2.0 + 20.0 * unit(rng));
}

TEST(SelectiveComponent, BitIdenticalToEveryComponentOnRandomAnglePairs) {
  // ZELTO_BIT_IDENTITY_PAIRS: 10 million in the plain build; fewer where the same code runs many
  // times slower (the sanitized build, the Windows build under Wine), as the build says.
  constexpr long kPairs = ZELTO_BIT_IDENTITY_PAIRS;
  std::mt19937_64 rng(20201101);
  std::uniform_real_distribution<double> acceleration(-20000.0, 20000.0);
  std::uniform_real_distribution<double> scale(-3.0, 3.0);
  long mismatches = 0;
  std::string first;
  for (long n = 0; n < kPairs; ++n) {
    measure::Reading r;
    r.a[0] = acceleration(rng);
    r.a[1] = acceleration(rng);
    r.a[2] = acceleration(rng);
    r.angles[1] = randomAngle(rng);
    r.angles[2] = randomAngle(rng);
    r.s = scale(rng);
    const std::array<double, 3> f = everyComponent(r);
    for (int k = 1; k <= 3; ++k) {
      const double is = measure::component(k, r);
      if (!sameBits(is, picked(f, k)) && mismatches++ == 0)
        first = describe(r, k, picked(f, k), is);
    }
  }
  EXPECT_EQ(mismatches, 0) << "first: " << first;
}

// The values where sine and cosine have their own answers, and K beyond 1 and 2. A result that is
// not a number matches one that is not a number.
TEST(SelectiveComponent, BitIdenticalOnSpecialAnglesAndEveryOtherK) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kAngles[] = {0.0,
                                -0.0,
                                std::numbers::pi / 2,
                                -std::numbers::pi / 2,
                                std::numbers::pi,
                                std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::min(),
                                1e-300,
                                1e22,
                                1e300,
                                std::numeric_limits<double>::max(),
                                kInf,
                                -kInf,
                                kNaN};
  constexpr int kSelectors[] = {1, 2, 3, 0, -1, 4, INT_MIN, INT_MAX};
  for (double theta : kAngles) {
    for (double phi : kAngles) {
      measure::Reading r{{120.5, -340.25, kNaN}, {0.0, theta, phi}, 1.5};
      for (int i = 0; i < 2; ++i, r.a[2] = 25.0) {
        const std::array<double, 3> f = everyComponent(r);
        for (int k : kSelectors) {
          const double is = measure::component(k, r);
          EXPECT_TRUE(sameValue(is, picked(f, k))) << describe(r, k, picked(f, k), is);
        }
      }
    }
  }
}

}  // namespace
