// The hands-off portion: REQ1163/REQ203 keep the negated "AZ" angle, CON1167/CON207 check the time
// and write the angle into ARRAY 1531.
#include <gtest/gtest.h>
#include <hostsim/hostsim.h>

#include <climits>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "support/library.h"
#include "support/names.h"

namespace {

using zt::padded;

// Written out here rather than taken from the library, so that a changed limit there makes the
// cases below fail.
constexpr double kLimit = 1.99999988079071044921875;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The field is ten characters wide, with a leading blank where the number is shorter.
std::string command(const std::string& field) {
  return padded("ARRAY/1531, NUM =" + field, 200);
}

// ---- Time check ----------------------------------------------------------------------------

struct TimeCase {
  // A real like every parameter: 1167.7 must be reported as 1167, so the id is cut and not
  // rounded.
  double par1;  // the control id
  int reportedId;
  double time;
  // True when the time lies below the limit and the error is expected.
  bool short_;
};

void PrintTo(const TimeCase& c, std::ostream* os) {
  *os << "CON" << c.reportedId << " t=" << c.time;
}

class TimeCheck : public ::testing::TestWithParam<TimeCase> {};

// The error comes between reading the time and sending the command, and does not stop the command.
// No request runs in this test, so the angle sent is the zero the library starts with, and ARRAY
// 1531 receives it even after the error.
TEST_P(TimeCheck, ReportsAShortPortionAndStillSendsTheCommand) {
  const TimeCase& c = GetParam();
  hostsim::setTime(c.time);
  zt::control({c.par1});

  std::vector<std::string> services;
  for (const auto& e : hostsim::events()) services.push_back(e.service);
  if (c.short_) {
    EXPECT_EQ(services, (std::vector<std::string>{"TIMGET", "ERRMES", "MODIFY"}));
    ASSERT_EQ(hostsim::errors().size(), 1u);
    const auto& e = hostsim::errors()[0];
    EXPECT_EQ(e.flag, -1);
    EXPECT_EQ(e.message, "handsoff portion did not complete.");
    EXPECT_EQ(e.id, c.reportedId);
    EXPECT_EQ(e.endFlag, "stop");
  } else {
    EXPECT_EQ(services, (std::vector<std::string>{"TIMGET", "MODIFY"}));
  }
  ASSERT_EQ(hostsim::commands().size(), 1u);
  EXPECT_EQ(hostsim::commands()[0].text, command(" 0.0000000"));
  EXPECT_EQ(hostsim::array(1531), std::vector<double>{0.0});
}

// The limit itself passes, and the next double below it is already short. 1.99999988 is short too,
// because the limit continues as 1.9999998807.
INSTANTIATE_TEST_SUITE_P(
    Times, TimeCheck,
    ::testing::Values(TimeCase{1167, 1167, 2.0, false}, TimeCase{207, 207, 2.0, false},
                      // 1.9999999 as a double lies above its single-precision value.
                      TimeCase{1167, 1167, 1.9999999, false}, TimeCase{207, 207, kLimit, false},
                      TimeCase{1167, 1167, 1.99999988, true},
                      TimeCase{207, 207, std::nextafter(kLimit, 0.0), true},
                      TimeCase{1167, 1167, 1.5, true}, TimeCase{207, 207, 1.5, true},
                      TimeCase{1167.7, 1167, 0.0, true},
                      // A time that is not a number has not reached the limit.
                      TimeCase{207, 207, kNaN, true}),
    zt::PrintedName());

// ---- Command text --------------------------------------------------------------------------

struct AngleCase {
  double az;
  const char* field;  // %10.7f of -az
  bool applied;
};

void PrintTo(const AngleCase& c, std::ostream* os) {
  *os << "AZ=" << c.az;
}

class Command : public ::testing::TestWithParam<AngleCase> {};

// The request and the control share nothing but the angle the library keeps between the two calls.
// The time of 2.0 is past the limit, so no error mixes with the check of the text.
TEST_P(Command, CarriesTheNegatedAngle) {
  const AngleCase& c = GetParam();
  hostsim::setFunction("AZ", {1, 2}, {c.az});
  hostsim::setTime(2.0);
  zt::request({1163, 1, 2});
  zt::control({1167});

  ASSERT_EQ(hostsim::commands().size(), 1u);
  EXPECT_EQ(hostsim::commands()[0].text, command(c.field));
  EXPECT_EQ(hostsim::commands()[0].applied, c.applied);
  if (c.applied) {
    // The array holds the number as the text shows it, not the full angle: 3.14159265 arrives as
    // 3.1415927.
    EXPECT_EQ(hostsim::array(1531), std::vector<double>{std::stod(c.field)});
  }
  EXPECT_TRUE(hostsim::errors().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Angles, Command,
    ::testing::Values(AngleCase{0.25, "-0.2500000", true},
                      // The negation of a zero angle keeps its sign, as F editing shows it.
                      AngleCase{0.0, "-0.0000000", true}, AngleCase{-0.5, " 0.5000000", true},
                      AngleCase{-3.14159265, " 3.1415927", true},
                      AngleCase{-99.99999994, "99.9999999", true},
                      // Too wide for the field: asterisks, and the host cannot apply it.
                      AngleCase{-100.0, "**********", false},
                      AngleCase{9.99999996, "**********", false},
                      AngleCase{-1e300, "**********", false}),
    zt::PrintedName());

// The zero has no minus sign here, unlike a requested angle of 0.0, which is negated to
// -0.0000000.
TEST(Command, WithoutAnyRequestSendsZero) {
  hostsim::setTime(3.0);
  zt::control({207});
  ASSERT_EQ(hostsim::commands().size(), 1u);
  EXPECT_EQ(hostsim::commands()[0].text, command(" 0.0000000"));
  EXPECT_TRUE(hostsim::commands()[0].applied);
}

// ---- Request ------------------------------------------------------------------------------

struct MarkerCase {
  // PAR(2) and PAR(3) of the request, and the integer ids that AZ must be called with.
  double par2, par3;
  int i, j;
};

void PrintTo(const MarkerCase& c, std::ostream* os) {
  *os << c.par2 << "," << c.par3;
}

class MarkerIds : public ::testing::TestWithParam<MarkerCase> {};

// The request leaves the eight result values as it got them; the angle goes out only through a
// later control. The single event shows that AZ is the one thing asked of the host.
TEST_P(MarkerIds, AreTheNearestIntegersAndTheResultsStayTheHosts) {
  const MarkerCase& c = GetParam();
  const zt::Result initial{1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(zt::request({203, c.par2, c.par3}, initial), initial);
  ASSERT_EQ(hostsim::functionCalls().size(), 1u);
  EXPECT_EQ(hostsim::functionCalls()[0].name, "AZ");
  EXPECT_EQ(hostsim::functionCalls()[0].ids, (std::vector<int>{c.i, c.j}));
  EXPECT_EQ(hostsim::events().size(), 1u);
}

// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3. 2147483647.4 rounds down to the
// largest int and still fits, while NaN, 1e300 and infinity give INT_MIN.
INSTANTIATE_TEST_SUITE_P(Ids, MarkerIds,
                         ::testing::Values(MarkerCase{2.5, -2.5, 3, -3},
                                           MarkerCase{2.49, -2.49, 2, -2},
                                           MarkerCase{kNaN, 1e300, INT_MIN, INT_MIN},
                                           MarkerCase{-std::numeric_limits<double>::infinity(),
                                                      2147483647.4, INT_MIN, 2147483647}),
    zt::PrintedName());

// Both families use one kept angle. CON1167 sends the 0.75 that REQ203 stored last, although
// REQ1163 had stored its own before; then REQ1163 overwrites it and CON207 sends -0.125.
TEST(Families, TheLaterEvaluationWinsWhicheverFamilyReadsIt) {
  hostsim::setTime(2.0);
  hostsim::setFunction("AZ", {1, 2}, {0.125});
  hostsim::setFunction("AZ", {3, 4}, {-0.75});

  zt::request({1163, 1, 2});
  zt::request({203, 3, 4});
  zt::control({1167});
  zt::request({1163, 1, 2});
  zt::control({207});

  ASSERT_EQ(hostsim::commands().size(), 2u);
  EXPECT_EQ(hostsim::commands()[0].text, command(" 0.7500000"));
  EXPECT_EQ(hostsim::commands()[1].text, command("-0.1250000"));
}

// Each control again reads what the other family's request stored, so the two angles differ to
// show which one was sent.
TEST(Families, EachHandlerAnswersUnderItsOwnName) {
  hostsim::setTime(2.0);
  hostsim::setFunction("AZ", {5, 6}, {0.5});
  hostsim::setFunction("AZ", {7, 8}, {0.25});
  zt::requestNamed("REQ1163", {1163, 5, 6});
  zt::controlNamed("CON207", {207});
  zt::requestNamed("REQ203", {203, 7, 8});
  zt::controlNamed("CON1167", {1167});
  ASSERT_EQ(hostsim::commands().size(), 2u);
  EXPECT_EQ(hostsim::commands()[0].text, command("-0.5000000"));
  EXPECT_EQ(hostsim::commands()[1].text, command("-0.2500000"));
}

// A hands-off run as a model drives it: the request evaluated at every output step while "AZ"
// follows the vehicle, then the control at the end of the portion; the model's ARRAY 1531 holds
// the last angle, negated.
TEST(Sequence, HandsOffRunWritesTheLastAngleIntoTheModel) {
  // A start value the run cannot produce, so the final check proves that the array was written.
  hostsim::setArray(1531, {99.0});
  // The answer depends on the time, unlike one set with setFunction, so each step stores a
  // different angle. Other names or ids get no answer from here.
  hostsim::setFunctionSource([](std::string_view name, std::span<const int> ids,
                                double t) -> std::optional<std::vector<double>> {
    if (name == "AZ" && ids.size() == 2 && ids[0] == 11 && ids[1] == 12) return {{0.1 * t}};
    return std::nullopt;
  });
  // Steps 0 to 20 give 21 evaluations, at t = 0 to 2.0. The last one yields 0.1 * 2.0 = 0.2, which
  // the control sends as -0.2.
  for (int step = 0; step <= 20; ++step) {
    hostsim::setTime(step * 0.1);
    zt::request({1163, 11, 12});
  }
  hostsim::setTime(2.0);
  zt::control({1167});

  // All 21 calls come from the requests: the control sends the kept angle and does not evaluate AZ
  // again.
  EXPECT_EQ(hostsim::functionCalls().size(), 21u);
  EXPECT_TRUE(hostsim::errors().empty());
  ASSERT_EQ(hostsim::commands().size(), 1u);
  EXPECT_EQ(hostsim::commands()[0].text, command("-0.2000000"));
  EXPECT_TRUE(hostsim::commands()[0].applied);
  EXPECT_EQ(hostsim::array(1531), std::vector<double>{-0.2});
}

}  // namespace
