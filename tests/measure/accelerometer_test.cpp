// Accelerometer outputs: REQ1164, REQ204 and VAR1101 over scripted "TACC" and "RDISP" answers.
#include <gtest/gtest.h>
#include <hostsim/hostsim.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <ostream>

#include "support/library.h"
#include "support/names.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double G = 9807.0;

// What the host had in the result array before the call: result(1) and result(5) must keep it.
constexpr zt::Result kHostValues{11, 22, 33, 44, 55, 66, 77, 88};

// Registers the host's answers under the argument lists (I, J, I) and (I, J), the same ones
// HostCalls expects of the handlers. The default ids 1 and 2 match those that variable() passes; a
// test with other markers must name them here, as the flag test does with 3 and 4.
void script(std::array<double, 3> tacc, std::array<double, 3> rdisp, int i = 1, int j = 2) {
  hostsim::setFunction("TACC", {i, j, i}, {tacc.begin(), tacc.end()});
  hostsim::setFunction("RDISP", {i, j}, {rdisp.begin(), rdisp.end()});
}

// The statement's parameters are the type, I, J, the scale and then K, so k comes first here but
// goes last into the list.
double variable(double k, double s = 1.0) {
  return zt::variable({1101, 1, 2, s, k});
}

// Compared bit by bit: the sign of a zero counts too.
void expectBits(double actual, double expected, const char* what) {
  // A plain comparison of doubles takes -0.0 and 0.0 as equal and a NaN as unequal to itself. The
  // integer patterns decide; the message prints the doubles because the patterns are hard to read.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(actual), std::bit_cast<std::uint64_t>(expected))
      << what << ": " << actual << " vs " << expected;
}

// ---- Known values --------------------------------------------------------------------------

struct Case {
  // rdisp holds psi, theta and phi in that order; theta and phi enter the formulas.
  std::array<double, 3> tacc, rdisp;
  double s;
  std::array<double, 3> req1164;  // result(2), result(3), result(4)
  std::array<double, 4> req204;   // result(2), result(3), result(4), result(6)
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << "TACC(" << c.tacc[0] << "," << c.tacc[1] << "," << c.tacc[2] << ") RDISP(" << c.rdisp[0]
      << "," << c.rdisp[1] << "," << c.rdisp[2] << ") s=" << c.s;
}

class KnownValues : public ::testing::TestWithParam<Case> {};

TEST_P(KnownValues, AreWrittenIntoTheirSlotsOnly) {
  const Case& c = GetParam();
  script(c.tacc, c.rdisp);

  const zt::Result r1164 = zt::request({1164, 1, 2, c.s}, kHostValues);
  // Slots 1 and 5 keep the host's 11 and 55, while 66, 77 and 88 must turn into 0: a handler
  // clears the slots it has no value for.
  EXPECT_EQ(r1164, (zt::Result{11, c.req1164[0], c.req1164[1], c.req1164[2], 55, 0, 0, 0}));

  const zt::Result r204 = zt::request({204, 1, 2, c.s}, kHostValues);
  // REQ204 also fills result(6), so here just the last two slots are cleared.
  EXPECT_EQ(r204, (zt::Result{11, c.req204[0], c.req204[1], c.req204[2], 55, c.req204[3], 0, 0}));

  // K = 1, 2, 3 stands for result(2), result(3), result(4) of REQ1164. These comparisons do not
  // see the sign of a zero; expectBits does that in the arithmetic test.
  EXPECT_EQ(variable(1, c.s), c.req1164[0]);
  EXPECT_EQ(variable(2, c.s), c.req1164[1]);
  EXPECT_EQ(variable(3, c.s), c.req1164[2]);
}

// Third case, traced: with both angles 0 the vertical sum is 9807 + 1000 = 10807, which REQ1164
// gives as it is and REQ204 negated. REQ204's result(6) subtracts gravity from the acceleration
// instead: 1000 - 9807 = -8807.
INSTANTIATE_TEST_SUITE_P(
    Values, KnownValues,
    ::testing::Values(
        Case{{0, 0, 0}, {0, 0, 0}, 1, {-0.0, -0.0, G}, {-0.0, -0.0, -G, -G}},
        Case{{0, 0, 0}, {0, 0, 0}, 2.5, {-0.0, -0.0, G * 2.5}, {-0.0, -0.0, -G * 2.5, -G * 2.5}},
        Case{{0, 0, 1000}, {0, 0, 0}, 1, {-0.0, -0.0, 10807}, {-0.0, -0.0, -10807, -8807}},
        Case{{100, 200, 0}, {0, 0, 0}, 1, {-100, -200, G}, {-100, -200, -G, -G}},
        // psi does not take part.
        Case{{100, 200, 0}, {1.25, 0, 0}, 1, {-100, -200, G}, {-100, -200, -G, -G}},
        Case{{0, 0, 0}, {0, 0, 0}, 0, {-0.0, -0.0, 0}, {-0.0, -0.0, -0.0, -0.0}}),
    zt::PrintedName());

// With theta at a quarter turn and phi 0, gravity falls wholly on the second component: G * 1 * 1,
// negated to -G. The third needs a tolerance because pi / 2 is rounded: its cosine is about 6e-17,
// which times G leaves about 6e-13.
TEST(KnownValues, TiltedByAQuarterTurn) {
  script({0, 0, 0}, {0, std::numbers::pi / 2, 0});
  const zt::Result r = zt::request({1164, 1, 2, 1});
  EXPECT_EQ(r[1], -0.0);
  EXPECT_EQ(r[2], -G);
  EXPECT_NEAR(r[3], 0.0, 1e-12);
}

// ---- The arithmetic to the last bit --------------------------------------------------------

TEST(Arithmetic, MatchesTheFormulaInItsOrderToTheLastBit) {
  const double ax = 1234.567, ay = -987.6543, az = 321.0987;
  const double theta = 0.7312, phi = -2.2345, s = 1.37;
  script({ax, ay, az}, {0.4, theta, phi});

  const double st = std::sin(theta), ct = std::cos(theta);
  const double sp = std::sin(phi), cp = std::cos(phi);
  // The grouping is part of what is tested: G * (st * sp) rounds differently from (G * st) * sp
  // and could change the last bit.
  const double fx = (G * st) * sp + ax;
  const double fy = (G * st) * cp + ay;
  const double fz = G * ct + az;

  const zt::Result r1164 = zt::request({1164, 1, 2, s}, kHostValues);
  expectBits(r1164[1], fx * (-s), "REQ1164 result(2)");
  expectBits(r1164[2], fy * (-s), "REQ1164 result(3)");
  expectBits(r1164[3], fz * s, "REQ1164 result(4)");

  const zt::Result r204 = zt::request({204, 1, 2, s}, kHostValues);
  // Spelled out and not taken from fx, because the two forms can differ in a zero's sign. If the
  // gravity term is 5 and ax is -5, this form gives +0 for a positive s, while fx * (-s) gives -0.
  expectBits(r204[1], (-(G * st) * sp - ax) * s, "REQ204 result(2)");
  expectBits(r204[2], (-(G * st) * cp - ay) * s, "REQ204 result(3)");
  expectBits(r204[3], (-G * ct - az) * s, "REQ204 result(4)");
  expectBits(r204[5], (az - G * ct) * s, "REQ204 result(6)");

  expectBits(variable(1, s), r1164[1], "VAR1101 K=1");
  expectBits(variable(2, s), r1164[2], "VAR1101 K=2");
  expectBits(variable(3, s), r1164[3], "VAR1101 K=3");
}

// ---- Selector ------------------------------------------------------------------------------

struct Selector {
  double par5;
  int slot;  // the REQ1164 result it equals, 0-based
};

void PrintTo(const Selector& c, std::ostream* os) {
  *os << "PAR(5)=" << c.par5;
}

class Selectors : public ::testing::TestWithParam<Selector> {};

// The scripted accelerations and angles make the three components differ, so a wrong pick cannot
// pass by chance.
TEST_P(Selectors, PickTheRequestSlotByNearestInteger) {
  script({100, 200, 300}, {0, 0.3, 0.4});
  const zt::Result r = zt::request({1164, 1, 2, 1.5});
  expectBits(variable(GetParam().par5, 1.5), r[static_cast<std::size_t>(GetParam().slot)],
             "VAR1101");
}

// Halves round away from zero: 0.5 picks 1, 1.5 picks 2 and 2.5 picks 3. What rounds to neither 1
// nor 2 falls to the third component, as 0.49 does by way of 0. 4294967297 is 2^32 + 1, which
// would turn into 1 if it were cut to 32 bits.
INSTANTIATE_TEST_SUITE_P(K, Selectors,
                         ::testing::Values(Selector{1, 1}, Selector{2, 2}, Selector{3, 3},
                                           Selector{0.5, 1}, Selector{1.49, 1}, Selector{1.5, 2},
                                           Selector{2.49, 2}, Selector{0.49, 3}, Selector{-1, 3},
                                           Selector{2.5, 3}, Selector{kNaN, 3}, Selector{1e300, 3},
                                           Selector{-std::numeric_limits<double>::infinity(), 3},
                                           Selector{4294967297.0, 3}),
    zt::PrintedName());

// ---- Host calls ----------------------------------------------------------------------------

struct Markers {
  // The ids as the statement gives them, then the integers that must reach the host.
  double par2, par3;
  int i, j;
};

void PrintTo(const Markers& c, std::ostream* os) {
  *os << c.par2 << "," << c.par3;
}

class HostCalls : public ::testing::TestWithParam<Markers> {};

// Exactly the two array functions, in order, with (I, J, I) and the lengths 3 and 2.
TEST_P(HostCalls, AreTaccThenRdispForTheNearestMarkerIds) {
  const Markers& c = GetParam();
  const std::vector<std::vector<std::string>> expected{
      {"SYSARY",
       "TACC " + std::to_string(c.i) + " " + std::to_string(c.j) + " " + std::to_string(c.i)},
      {"SYSARY", "RDISP " + std::to_string(c.i) + " " + std::to_string(c.j)}};
  // Clears the records after copying them, so that each handler is checked against its own two
  // calls; otherwise the second check would see four.
  auto events = [] {
    std::vector<std::vector<std::string>> out;
    for (const auto& e : hostsim::events()) out.push_back({e.service, e.detail});
    hostsim::clearRecords();
    return out;
  };
  zt::request({1164, c.par2, c.par3, 1});
  EXPECT_EQ(events(), expected) << "REQ1164";
  zt::request({204, c.par2, c.par3, 1});
  EXPECT_EQ(events(), expected) << "REQ204";
  zt::variable({1101, c.par2, c.par3, 1, 1});
  EXPECT_EQ(events(), expected) << "VAR1101";
}

// Ids round to nearest with halves away from zero, so 10.5 becomes 11 and -20.49 becomes -20. A
// NaN or a value beyond the int range is expected as INT_MIN.
INSTANTIATE_TEST_SUITE_P(Ids, HostCalls,
                         ::testing::Values(Markers{10.5, 20, 11, 20},
                                           Markers{-10.5, -20.49, -11, -20},
                                           Markers{10.49, 0.5, 10, 1},
                                           Markers{kNaN, 1e300, INT_MIN, INT_MIN}),
    zt::PrintedName());

TEST(HostCalls, TheRequestFlagChangesNothing) {
  script({100, 200, 300}, {0, 0.3, 0.4}, 3, 4);
  using Request = void(const int*, const double*, const double*, const int*, const int*, double*);
  auto* req = zt::entryAs<Request>("REQSUB");
  const int id = 1, npar = 4;
  const double time = 0.0;
  const double par[] = {204, 3, 4, 2};
  std::vector<zt::Result> results;
  for (int flag : {0, 1}) {
    // A fresh copy for each flag value, so what the first call wrote cannot stand in for something
    // the second one left out.
    zt::Result r = kHostValues;
    req(&id, &time, par, &npar, &flag, r.data());
    results.push_back(r);
  }
  EXPECT_EQ(results[0], results[1]);
  // Two calls with two host functions each: the handler asks the host with the flag set as well.
  EXPECT_EQ(hostsim::functionCalls().size(), 4u);
}

// Elements a statement does not pass read as 0, never past the host's array: no K selects the
// vertical component, no scale gives zeros.
TEST(ShortStatements, MissingElementsReadAsZero) {
  script({100, 200, 300}, {0, 0, 0});
  // Both angles are 0, so the vertical sum is 9807 + 300 = 10107, doubled by the scale.
  EXPECT_EQ(zt::variable({1101, 1, 2, 2.0}), (G + 300) * 2.0);
  const zt::Result r = zt::request({1164, 1, 2}, kHostValues);
  // Adding magnitudes keeps components of opposite sign from cancelling to 0.
  EXPECT_EQ(std::abs(r[1]) + std::abs(r[2]) + std::abs(r[3]), 0.0);
  EXPECT_EQ(r[0], kHostValues[0]);
}

TEST(Exports, EachHandlerAnswersUnderItsOwnName) {
  script({100, 200, 300}, {0, 0.3, 0.4});
  EXPECT_EQ(zt::requestNamed("REQ1164", {1164, 1, 2, 1}, kHostValues),
            zt::request({1164, 1, 2, 1}, kHostValues));
  EXPECT_EQ(zt::requestNamed("REQ204", {204, 1, 2, 1}, kHostValues),
            zt::request({204, 1, 2, 1}, kHostValues));

  using Variable =
      void(const int*, const double*, const double*, const int*, const int*, const int*, double*);
  const int id = 1, npar = 5, flag = 0;
  const double time = 0.0;
  const double par[] = {1101, 1, 2, 1, 2};
  double value = 0.0;
  // Calls the export through its raw signature. The parameters are those variable(2) passes, scale
  // 1 and K = 2, so the two values must agree.
  zt::entryAs<Variable>("VAR1101")(&id, &time, par, &npar, &flag, &flag, &value);
  EXPECT_EQ(value, variable(2));
}

}  // namespace
