// REQ1155 and CON1155: band sampling, the fit at 0.3 g, the combination of the two sides and
// the completion check.
#include <gtest/gtest.h>
#include <hostsim/hostsim.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "calls.h"
#include "support/names.h"

namespace {

using sweptsteer::sweptSteer;

// Feeds REQ1155 and CON1155 with made-up vehicle answers and checks the angles, flags and averages
// they leave in sweptSteer, together with the errors and function calls the simulated host
// records. vehicle sets what the host answers, and record and check then make one request or
// control call for a side. A fit needs samples inside the band first and a call above it
// afterwards, so the order of the record calls matters. The samples, flags and angles stay in
// shared state between calls, and the tests rely on starting from the state at load.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The side codes as passed in PAR(7).
constexpr int kRight = 1;
constexpr int kLeft = 2;

// 15 at 0.3 g on the line through (0.2, 10) and (0.3, 15), evaluated at the single-precision 0.3.
constexpr double kLineAtFitPoint = 50 * 0.30000001192092896;

// The lateral "TACC" component, with the sign of g, whose magnitude in g is exactly |g|.
double exactly(double g) {
  // The product is rounded, so dividing it by 9806.65 again can miss g by a last digit, enough to
  // land on the wrong side of a band limit.
  double m = g * 9806.65;
  // NaN equals nothing, so the search and the check below could not succeed for it.
  if (!std::isfinite(g)) return m;
  const double target = std::fabs(g);
  for (int step = 0; step < 8 && std::fabs(m / 9806.65) != target; ++step) {
    // Moves to the neighbouring double, away from zero when the magnitude is too small and towards
    // zero when it is too large. For a negative m that is too small in magnitude the comparison
    // gives false and m goes down.
    m = std::nextafter(m, (std::fabs(m / 9806.65) < target) == (m > 0) ? 1e300 : -1e300);
  }
  EXPECT_EQ(std::fabs(m / 9806.65), target) << "no component gives " << g << " g exactly";
  return m;
}

// The host's answers: "AZ" at markers 1, 2 for a steering-wheel angle in degrees, "TACC" at
// markers 3, 4, 5 with the given lateral component in mm/s^2.
void vehicle(double lateral, double degrees) {
  // The angle goes in as radians with the sign turned, the form the handler converts back: 10
  // degrees is set as about -0.1745.
  hostsim::setFunction("AZ", {1, 2}, {-degrees / sweptsteer::kDegreesPerRadian});
  hostsim::setFunction("TACC", {3, 4, 5}, {0.0, lateral, 0.0});
}

// The product is not corrected as in exactly, so this suits accelerations clear of the band
// limits; a probe at a limit has to use exactly.
void record(int side, double g, double degrees) {
  vehicle(g * 9806.65, degrees);
  sst::request(REQ1155, {1155, 1, 2, 3, 4, 5, static_cast<double>(side)});
}

// Uses exactly because one case checks 0.375 g itself. The angle is 0 since only the acceleration
// decides the outcome. Side 0 is the final call that judges the events.
void check(int side, double g) {
  vehicle(exactly(g), 0.0);
  CON1155(std::vector<double>{1155, 1, 2, 3, 4, 5, static_cast<double>(side)}.data());
}

// 0.1 widened from single precision is slightly more than the double 0.1, so a sample at exactly
// 0.1 g falls below the band. 0.375 is 3/8 and is the same in both precisions.
TEST(Recorder, ConstantsAreTheSinglePrecisionValuesWidened) {
  EXPECT_EQ(sweptsteer::kDegreesPerRadian, 57.29600143432617);
  EXPECT_EQ(sweptsteer::kBandLow, 0.10000000149011612);
  EXPECT_EQ(sweptsteer::kFitPoint, 0.30000001192092896);
  EXPECT_EQ(sweptsteer::kBandHigh, 0.375);
  EXPECT_EQ(sweptsteer::kGravity, 9806.65);
}

TEST(Recorder, FitsTheBandSamplesOnceAtTheFirstCrossing) {
  record(kRight, 0.05, 3);  // below the band
  record(kRight, 0.2, 10);
  record(kRight, -0.3, 15);  // the magnitude counts
  record(kRight, 0.35, 17.5);
  EXPECT_EQ(sweptSteer.rightReached, 0);
  // If this angle were taken into the fit, the result would lie far from the line.
  record(kRight, 0.4, 1000);  // the crossing itself is not a sample
  EXPECT_EQ(sweptSteer.rightReached, 1);
  EXPECT_NEAR(sweptSteer.rightAngle, kLineAtFitPoint, 1e-9);
  // The line gives about 15.0000006 at the widened 0.3, which the tolerance of 1e-9 tells apart
  // from 15.
  EXPECT_NE(sweptSteer.rightAngle, 15.0);

  // Once per side: later samples and crossings change nothing.
  record(kRight, 0.2, -40);
  record(kRight, 0.5, 0);
  EXPECT_NEAR(sweptSteer.rightAngle, kLineAtFitPoint, 1e-9);
  EXPECT_EQ(sweptSteer.leftReached, 0);
  EXPECT_TRUE(hostsim::errors().empty());

  const auto& calls = hostsim::functionCalls();
  // Seven calls with two functions each, so the host is asked even below the band and after the
  // fit is done.
  ASSERT_EQ(calls.size(), 14u);
  EXPECT_EQ(calls[0].name, "AZ");
  EXPECT_EQ(calls[0].ids, (std::vector<int>{1, 2}));
  EXPECT_EQ(calls[1].name, "TACC");
  EXPECT_EQ(calls[1].ids, (std::vector<int>{3, 4, 5}));
}

// A probe between two samples on the line y = 50 x: when it is kept, the fit leaves the line.
struct ProbeCase {
  const char* label;
  double g;  // the lateral component, exactly this many g
  bool kept;
  // Above the band: the probe starts the fit instead of being a sample.
  bool crosses;
};

void PrintTo(const ProbeCase& c, std::ostream* os) {
  *os << c.label;
}

class BandEdge : public ::testing::TestWithParam<ProbeCase> {};

// The probe has the angle 0. If kept at 0.1 g, a least-squares line through (0.1, 0), (0.2, 10)
// and (0.3, 15) gives about 15.8 at 0.3, well beyond the 0.1 asked for below; without it the other
// two samples give the line itself.
TEST_P(BandEdge, DecidesWhetherASampleIsKept) {
  const ProbeCase& c = GetParam();
  record(kRight, 0.2, 10);
  vehicle(exactly(c.g), 0.0);
  sst::request(REQ1155, {1155, 1, 2, 3, 4, 5, 1});
  EXPECT_EQ(sweptSteer.rightReached, c.crosses ? 1 : 0);
  record(kRight, 0.3, 15);
  record(kRight, 0.4, 0);
  if (c.crosses) {
    // One sample is too few for a fit, and the later crossing at 0.4 g does not try again, so
    // there is a single error.
    EXPECT_EQ(hostsim::errors().size(), 1u);  // the probe crossed with one sample kept
  } else if (c.kept) {
    EXPECT_GT(std::fabs(sweptSteer.rightAngle - kLineAtFitPoint), 0.1);
  } else {
    EXPECT_NEAR(sweptSteer.rightAngle, kLineAtFitPoint, 1e-9);
  }
}

// The limits themselves belong to the band, and the sign does not matter. NaN is neither kept nor
// a crossing, while minus infinity crosses.
INSTANTIATE_TEST_SUITE_P(
    Probes, BandEdge,
    ::testing::Values(
        ProbeCase{"exactly 0.1 g, below the single-precision limit", 0.1, false, false},
        ProbeCase{"the single-precision 0.1", 0.10000000149011612, true, false},
        ProbeCase{"exactly 0.375 g", 0.375, true, false},
        ProbeCase{"minus 0.375 g", -0.375, true, false}, ProbeCase{"0.099 g", 0.099, false, false},
        ProbeCase{"NaN", kNaN, false, false}, ProbeCase{"infinite", -kInf, false, true}),
    zt::PrintedName());

TEST(Recorder, KeepsTheFirst200SamplesWhenTheStoreIsFull) {
  for (int i = 0; i < 260; ++i) {
    // The last value is 0.369 g, so all 260 calls lie inside the band and only a full store can
    // turn samples away.
    const double g = 0.11 + 0.001 * i;
    // The last 60 samples are far off the line and would pull the angle away if they were kept.
    record(kRight, g, i < 200 ? 50 * g : -100);
  }
  record(kRight, 0.4, 0);
  EXPECT_NEAR(sweptSteer.rightAngle, kLineAtFitPoint, 1e-8);

  // The other side fills the store from its own first index.
  record(kLeft, 0.2, -20);
  // These samples lie on y = -100 x, hence an angle near -30. The right side has already been
  // reached, so the left calls report no missing events.
  record(kLeft, 0.25, -25);
  record(kLeft, 0.38, 0);
  EXPECT_NEAR(sweptSteer.leftAngle, -2 * kLineAtFitPoint, 1e-8);
  EXPECT_TRUE(hostsim::errors().empty());
}

TEST(Recorder, EachSideCountsOnlyItsOwnSamples) {
  record(kRight, 0.2, 10);
  record(kRight, 0.3, 15);
  // Off the line on purpose: it is the third right-hand sample, the one the left side must not
  // take into its fit.
  record(kRight, 0.35, 1000);
  record(kRight, 0.4, 0);
  // Two left samples overwrite indices 1 and 2; index 3 still holds a right-hand sample.
  record(kLeft, 0.2, -10);
  record(kLeft, 0.3, -15);
  record(kLeft, 0.4, 0);
  EXPECT_NEAR(sweptSteer.leftAngle, -kLineAtFitPoint, 1e-9);
}

// Samples that cannot be fitted, the side they are recorded for, and the end of the message
// expected for them.
struct NoFitCase {
  const char* label;
  int side;
  std::vector<std::pair<double, double>> samples;  // (g, degrees)
  const char* reason;
};

void PrintTo(const NoFitCase& c, std::ostream* os) {
  *os << c.label;
}

class NoFit : public ::testing::TestWithParam<NoFitCase> {};

TEST_P(NoFit, IsReportedOnceAndLeavesTheAngleAsItWas) {
  const NoFitCase& c = GetParam();
  // A reference into the shared state, so the value set here is the one the handler would
  // overwrite.
  double& angle = c.side == kLeft ? sweptSteer.leftAngle : sweptSteer.rightAngle;
  angle = 7.5;
  if (c.side == kLeft) sweptSteer.rightReached = 1;  // left calls then combine without a stop
  for (const auto& [g, degrees] : c.samples) record(c.side, g, degrees);
  // The crossing tries the fit and sets the reached flag even though no angle comes out.
  record(c.side, 0.4, 0);
  record(c.side, 0.45, 0);  // the fit is not tried again

  EXPECT_EQ(angle, 7.5);
  EXPECT_EQ(c.side == kLeft ? sweptSteer.leftReached : sweptSteer.rightReached, 1);
  ASSERT_EQ(hostsim::errors().size(), 1u);
  const auto& e = hostsim::errors()[0];
  EXPECT_EQ(e.flag, -1);
  EXPECT_EQ(e.message, std::string(c.side == kLeft ? "LEFT" : "RIGHT") +
                           " SWPTSTEER ANGLE AT 0.3 G NOT FITTED: " + c.reason);
  EXPECT_EQ(e.id, 1155);
  EXPECT_EQ(e.endFlag, "STOP");
}

constexpr const char* kFewer = "FEWER THAN 2 SAMPLES BETWEEN 0.1 G AND 0.375 G.";
constexpr const char* kEqual = "ALL SAMPLED ACCELERATIONS ARE EQUAL.";
constexpr const char* kNotFinite = "THE SAMPLES GIVE NO FINITE ANGLE.";

// The NaN angle is kept as a sample because the band looks at the acceleration alone. In the last
// case each angle is finite, but 1.7e308 + 1.7e308 exceeds the largest double.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoFit,
    ::testing::Values(NoFitCase{"no sample", kRight, {}, kFewer},
                      NoFitCase{"one sample", kLeft, {{0.2, 10}}, kFewer},
                      NoFitCase{
                          "equal accelerations", kRight, {{0.2, 10}, {0.2, 12}, {0.2, 14}}, kEqual},
                      NoFitCase{"NaN angle", kRight, {{0.2, kNaN}, {0.3, 15}}, kNotFinite},
                      NoFitCase{"sums beyond the largest double",
                                kLeft,
                                {{0.2, 1.7e308}, {0.3, 1.7e308}},
                                kNotFinite}),
    zt::PrintedName());

// The average is the value expected after a left call, where 3.0 stands for unchanged.
struct CombineCase {
  int leftReached;
  int rightReached;
  double average;
};

void PrintTo(const CombineCase& c, std::ostream* os) {
  *os << "left " << c.leftReached << " right " << c.rightReached;
}

class Combine : public ::testing::TestWithParam<CombineCase> {};

// Magnitudes are combined: -20 and 10 give 15, not -5. With one side reached its magnitude is
// taken alone, and with none the average stays and an error is reported.
TEST_P(Combine, LeftCallsCombineTheSidesByTheirReachedFlags) {
  const CombineCase& c = GetParam();
  sweptSteer.leftReached = c.leftReached;
  sweptSteer.rightReached = c.rightReached;
  sweptSteer.leftAngle = -20.0;
  sweptSteer.rightAngle = 10.0;
  sweptSteer.averageAngle = 3.0;
  // At 0 g there is neither a sample nor a crossing, so the flags set above stay as they are and
  // the combination alone is at work.
  record(kLeft, 0.0, 0.0);
  EXPECT_EQ(sweptSteer.averageAngle, c.average);
  const bool stops = c.leftReached == 0 && c.rightReached == 0;
  ASSERT_EQ(hostsim::errors().size(), stops ? 1u : 0u);
  if (stops) {
    EXPECT_EQ(hostsim::errors()[0].message, "BOTH SWPTSTEER EVENTS DID NOT RUN.");
    EXPECT_EQ(hostsim::errors()[0].id, 207);
    EXPECT_EQ(hostsim::errors()[0].endFlag, "STOP");
  }
  // A right-hand call combines nothing.
  sweptSteer.averageAngle = 3.0;
  record(kRight, 0.0, 0.0);
  EXPECT_EQ(sweptSteer.averageAngle, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Flags, Combine,
                         ::testing::Values(CombineCase{1, 0, 20.0}, CombineCase{0, 1, 10.0},
                                           CombineCase{1, 1, 15.0}, CombineCase{0, 0, 3.0}),
    zt::PrintedName());

// The sum of the magnitudes, 3.3e308, is beyond the largest double although their mean is not, so
// the mean cannot be formed by adding first and halving afterwards.
TEST(Recorder, AverageOfHugeAnglesStaysFinite) {
  sweptSteer.leftReached = sweptSteer.rightReached = 1;
  sweptSteer.leftAngle = -1.6e308;
  sweptSteer.rightAngle = 1.7e308;
  record(kLeft, 0.0, 0.0);
  EXPECT_DOUBLE_EQ(sweptSteer.averageAngle, 1.65e308);
}

struct SideCase {
  std::vector<double> par;
  int npar;
  // Whether the call is expected to ask the host for the angle and the acceleration.
  bool samples;
};

void PrintTo(const SideCase& c, std::ostream* os) {
  *os << "PAR(7) " << c.par[6] << ", count " << c.npar;
}

class Side : public ::testing::TestWithParam<SideCase> {};

// Halves round away from zero: 0.5 and 2.5 give the markers 1 and 3, and -2.5 gives -3. The host
// is given no answers for these markers, as the test looks only at what is asked.
TEST_P(Side, IsTakenToTheNearestAndOthersReturnAtOnce) {
  const SideCase& c = GetParam();
  sst::request(REQ1155, c.par, c.npar);
  if (!c.samples) {
    EXPECT_TRUE(hostsim::events().empty());
    return;
  }
  ASSERT_EQ(hostsim::functionCalls().size(), 2u);
  EXPECT_EQ(hostsim::functionCalls()[0].ids, (std::vector<int>{1, 3}));
  EXPECT_EQ(hostsim::functionCalls()[1].ids, (std::vector<int>{-3, 5, 0}));
}

// 1.5 rounds to 2, the left side; 0.49 rounds to 0, and 3 and NaN name no side.
INSTANTIATE_TEST_SUITE_P(
    Values, Side,
    ::testing::Values(SideCase{{1155, 0.5, 2.5, -2.5, 4.6, 0.4, 1}, 7, true},
                      SideCase{{1155, 0.5, 2.5, -2.5, 4.6, 0.4, 1.5}, 7, true},
                      SideCase{{1155, 0.5, 2.5, -2.5, 4.6, 0.4, 0.49}, 7, false},
                      SideCase{{1155, 0.5, 2.5, -2.5, 4.6, 0.4, 3}, 7, false},
                      SideCase{{1155, 0.5, 2.5, -2.5, 4.6, 0.4, kNaN}, 7, false},
                      // PAR(7) is not passed: the side reads as 0.
                      SideCase{{1155, 0.5, 2.5, -2.5, 4.6, 0.4, 1}, 6, false}),
    zt::PrintedName());

// ---- Completion check ----------------------------------------------------------------------

struct CheckCase {
  const char* label;
  std::vector<std::pair<int, double>> checks;  // (side, g) at the end of each event
  bool stops;
};

void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.label;
}

class Completion : public ::testing::TestWithParam<CheckCase> {};

// Falling short is only remembered by the call for a side; the error comes with the final call for
// side 0.
TEST_P(Completion, FinalCallStopsWhenASideFellShort) {
  const CheckCase& c = GetParam();
  for (const auto& [side, g] : c.checks) check(side, g);
  EXPECT_TRUE(hostsim::errors().empty());
  ASSERT_EQ(hostsim::functionCalls().size(), 2 * c.checks.size());
  for (std::size_t i = 0; i < c.checks.size(); ++i) {
    EXPECT_EQ(hostsim::functionCalls()[2 * i].name, "AZ");
    EXPECT_EQ(hostsim::functionCalls()[2 * i + 1].name, "TACC");
  }

  check(0, 0.0);
  // The final call goes by the remembered flags and asks the host for nothing.
  EXPECT_EQ(hostsim::functionCalls().size(), 2 * c.checks.size());
  ASSERT_EQ(hostsim::errors().size(), c.stops ? 1u : 0u);
  if (c.stops) {
    const auto& e = hostsim::errors()[0];
    EXPECT_EQ(e.flag, -1);
    EXPECT_EQ(e.message, "AT LEAST ONE OF SWPTSTEER EVENTS DID NOT RUN.");
    EXPECT_EQ(e.id, 211);
    EXPECT_EQ(e.endFlag, "STOP");
  }
}

// A side must exceed 0.375 g, so reaching it exactly still stops. A later good run does not clear
// a short flag, and with no event checked there is nothing to stop for.
INSTANTIATE_TEST_SUITE_P(
    Events, Completion,
    ::testing::Values(CheckCase{"no event checked", {}, false},
                      CheckCase{"both sides past 0.375 g", {{1, 0.4}, {2, -0.4}}, false},
                      CheckCase{"right side at exactly 0.375 g", {{1, 0.375}}, true},
                      CheckCase{"left side short", {{1, 0.4}, {2, 0.2}}, true},
                      CheckCase{"a short flag stays set", {{1, 0.2}, {1, 0.5}}, true},
                      CheckCase{"NaN sets no flag", {{2, kNaN}}, false}),
    zt::PrintedName());

}  // namespace
