// CON206: marker 5141 moved midway in x between the markers of ARRAY 77780 and 77781, at the
// height of the marker PAR(2), when the switches ARRAY 77778 and 77779 both hold 1.
#include <gtest/gtest.h>
#include <hostsim/hostsim.h>

#include <climits>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>

#include "support/library.h"
#include "support/names.h"

namespace {

using zt::padded;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Both fields come in at their full nine characters, leading blanks included, because the tests
// compare the whole command text. The y coordinate and the angles are constant in every command.
std::string command(const std::string& xm, const std::string& z) {
  return padded("MARKER/5141,QP=" + xm + ",0.0," + z + ",REU=180D,180D,0.0", 200);
}

// Sets the two switches and the two marker ids. All four are doubles because an ARRAY holds reals,
// so a case can pass 1.7 or NaN and see how it becomes an integer.
void model(double s1, double s2, double m1, double m2) {
  hostsim::setArray(77778, {s1});
  hostsim::setArray(77779, {s2});
  hostsim::setArray(77780, {m1});
  hostsim::setArray(77781, {m2});
}

void marker(int id, double x, double z) {
  hostsim::setMarker(id, {{x, 0.0, z}, {}});
}

// Name and ids of one function call, without its other data, so that a whole sequence of calls can
// be compared with a literal list, order included.
struct Call {
  std::string name;
  std::vector<int> ids;
  bool operator==(const Call&) const = default;
};

std::vector<Call> functionCalls() {
  std::vector<Call> out;
  for (const auto& f : hostsim::functionCalls()) out.push_back({f.name, f.ids});
  return out;
}

// The three markers have different x and z, so a coordinate taken from the wrong one would show: x
// is (100.0 + 180.5) / 2 = 140.25 and z is 312.5 from marker 30, not 7.0 or 8.0. Marker 5141
// starts at y = 2.0 with small angles, which the command must replace.
TEST(Placement, MovesMarker5141MidwayAtTheHeightOfTheThirdMarker) {
  model(1, 1, 10, 20);
  marker(10, 100.0, 7.0);
  marker(20, 180.5, 8.0);
  marker(30, -3.0, 312.5);
  hostsim::setMarker(5141, {{1.0, 2.0, 3.0}, {0.1, 0.2, 0.3}});
  zt::control({206, 30});

  std::vector<std::string> services;
  for (const auto& e : hostsim::events()) services.push_back(e.service + " " + e.detail);
  // The order is part of the check: the four arrays by rising id, then the height, then the two x
  // values, and the command last.
  EXPECT_EQ(services, (std::vector<std::string>{
                          "GTARAY 77778", "GTARAY 77779", "GTARAY 77780", "GTARAY 77781",
                          "SYSFNC DZ 30", "SYSFNC DX 10", "SYSFNC DX 20",
                          "MODIFY MARKER/5141,QP= 140.2500,0.0, 312.5000,REU=180D,180D,0.0"}));
  ASSERT_EQ(hostsim::commands().size(), 1u);
  EXPECT_EQ(hostsim::commands()[0].text, command(" 140.2500", " 312.5000"));
  EXPECT_TRUE(hostsim::commands()[0].applied);
  EXPECT_TRUE(hostsim::errors().empty());

  const auto moved = hostsim::marker(5141);
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->position, (std::array<double, 3>{140.25, 0.0, 312.5}));
  // The host turns the 180D of the command into radians.
  EXPECT_DOUBLE_EQ(moved->orientation[0], std::numbers::pi);
  EXPECT_DOUBLE_EQ(moved->orientation[1], std::numbers::pi);
  EXPECT_EQ(moved->orientation[2], 0.0);
}

// The functions are answered directly here, with no markers placed: x is (2.0 + 4.0) / 2 = 3.0 and
// the height is 1.0.
TEST(Placement, AnsweredUnderItsOwnName) {
  model(1, 1, 10, 20);
  hostsim::setFunction("DZ", {30}, {1.0});
  hostsim::setFunction("DX", {10}, {2.0});
  hostsim::setFunction("DX", {20}, {4.0});
  zt::controlNamed("CON206", {206, 30});
  ASSERT_EQ(hostsim::commands().size(), 1u);
  EXPECT_EQ(hostsim::commands()[0].text, command("   3.0000", "   1.0000"));
}

// ---- Switches and marker ids ---------------------------------------------------------------

struct SwitchCase {
  double s1, s2;
  bool moves;
};

void PrintTo(const SwitchCase& c, std::ostream* os) {
  *os << c.s1 << "," << c.s2;
}

class Switches : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(Switches, MoveOnlyWhenBothTruncateToOneButTheMarkersAreAlwaysEvaluated) {
  const SwitchCase& c = GetParam();
  model(c.s1, c.s2, 10, 20);
  zt::control({206, 30});
  EXPECT_EQ(functionCalls(), (std::vector<Call>{{"DZ", {30}}, {"DX", {10}}, {"DX", {20}}}));
  EXPECT_EQ(hostsim::commands().size(), c.moves ? 1u : 0u);
  EXPECT_TRUE(hostsim::errors().empty());
}

// 4294967297 is 2^32 + 1: a conversion that kept only the low 32 bits would make it 1 and move the
// marker. NaN must not count as 1 either.
INSTANTIATE_TEST_SUITE_P(Values, Switches,
                         ::testing::Values(SwitchCase{1, 1, true}, SwitchCase{1.7, 1, true},
                                           SwitchCase{1, 1.999, true}, SwitchCase{0, 1, false},
                                           SwitchCase{2, 1, false}, SwitchCase{0.99, 1, false},
                                           SwitchCase{1, 0, false}, SwitchCase{-1, -1, false},
                                           SwitchCase{kNaN, 1, false},
                                           SwitchCase{1, 4294967297.0, false}),
    zt::PrintedName());

// An ARRAY with no values reads as 0, not as whatever the array before it held.
TEST(Switches, AnEmptyArrayCountsAsZero) {
  model(1, 1, 10, 20);
  // The array read just before this one, 77778, holds 1. A value left over from it would switch
  // the move on.
  hostsim::setArray(77779, {});
  zt::control({206, 30});
  EXPECT_TRUE(hostsim::commands().empty());
}

// Only the first value of an array is used.
TEST(Switches, OnlyTheFirstValueCounts) {
  model(1, 1, 10, 20);
  hostsim::setArray(77778, {1, 0, 0});
  // The 99 would turn up among the DX ids if a later value were used.
  hostsim::setArray(77780, {10, 99});
  zt::control({206, 30});
  EXPECT_EQ(functionCalls(), (std::vector<Call>{{"DZ", {30}}, {"DX", {10}}, {"DX", {20}}}));
  EXPECT_EQ(hostsim::commands().size(), 1u);
}

// The three ids as the model gives them, and the integers the host must be asked for: h from
// PAR(2), i1 and i2 from the two arrays.
struct IdCase {
  double par2, m1, m2;
  int h, i1, i2;
};

void PrintTo(const IdCase& c, std::ostream* os) {
  *os << c.par2 << "," << c.m1 << "," << c.m2;
}

class MarkerIds : public ::testing::TestWithParam<IdCase> {};

// Two conversions are told apart: PAR(2) is rounded with halves going away from zero (29.5 to 30,
// -29.5 to -30, 29.49 to 29), while the array values lose their fraction (10.9 to 10, -10.9 to
// -10, 0.99 to 0).
TEST_P(MarkerIds, HeightIsTheNearestAndTheArrayIdsAreTruncated) {
  const IdCase& c = GetParam();
  model(1, 1, c.m1, c.m2);
  zt::control({206, c.par2});
  EXPECT_EQ(functionCalls(), (std::vector<Call>{{"DZ", {c.h}}, {"DX", {c.i1}}, {"DX", {c.i2}}}));
}

// NaN, infinity and 1e300 fit no int and give INT_MIN. 2147483647.9 and -2147483648.9 still fit
// once the fraction is cut, and give the largest and the smallest int.
INSTANTIATE_TEST_SUITE_P(Ids, MarkerIds,
                         ::testing::Values(IdCase{29.5, 10.9, 20.1, 30, 10, 20},
                                           IdCase{-29.5, -10.9, 0.99, -30, -10, 0},
                                           IdCase{29.49, 10, 20, 29, 10, 20},
                                           IdCase{kNaN, kNaN, 1e300, INT_MIN, INT_MIN, INT_MIN},
                                           IdCase{std::numeric_limits<double>::infinity(),
                                                  2147483647.9, -2147483648.9, INT_MIN, 2147483647,
                                                  INT_MIN}),
    zt::PrintedName());

// ---- Fields --------------------------------------------------------------------------------

struct FieldCase {
  // Answers for DX of markers 10 and 20 and for DZ of marker 30. The x field shows the mean of the
  // first two, not either one.
  double x1, x2, z;
  const char* xm;
  const char* zf;
  bool applied;
};

void PrintTo(const FieldCase& c, std::ostream* os) {
  *os << c.x1 << "," << c.x2 << "," << c.z;
}

class Fields : public ::testing::TestWithParam<FieldCase> {};

// The width is judged after rounding to four decimals: -999.99994 becomes -999.9999, which just
// fills nine characters, but -999.99996 becomes -1000.0000, which needs ten and turns into
// asterisks. A field that cannot be shown does not hold the command back; the host receives it and
// fails to apply it.
TEST_P(Fields, AreNineCharactersWithFourDecimalsOrAsterisks) {
  const FieldCase& c = GetParam();
  model(1, 1, 10, 20);
  hostsim::setFunction("DX", {10}, {c.x1});
  hostsim::setFunction("DX", {20}, {c.x2});
  hostsim::setFunction("DZ", {30}, {c.z});
  zt::control({206, 30});
  ASSERT_EQ(hostsim::commands().size(), 1u);
  EXPECT_EQ(hostsim::commands()[0].text, command(c.xm, c.zf));
  EXPECT_EQ(hostsim::commands()[0].applied, c.applied);
}

// Where x1 and x2 are equal, their mean is that same value, so the case tests the field and not
// the averaging. In the first case -10 and 10 cancel to a zero without a sign.
INSTANTIATE_TEST_SUITE_P(
    Values, Fields,
    ::testing::Values(FieldCase{-10.0, 10.0, 0.25, "   0.0000", "   0.2500", true},
                      FieldCase{-0.5, 0.0, -0.5, "  -0.2500", "  -0.5000", true},
                      FieldCase{9999.9999, 9999.9999, -999.99994, "9999.9999", "-999.9999", true},
                      // Too wide: asterisks, and the command still goes to the host.
                      FieldCase{-1234.5, -1234.5, 1.0, "*********", "   1.0000", false},
                      FieldCase{0.0, 0.0, 10000.0, "   0.0000", "*********", false},
                      FieldCase{-999.99996, -999.99996, 0.0, "*********", "   0.0000", false},
                      FieldCase{kNaN, 0.0, 0.0, "      NaN", "   0.0000", false}),
    zt::PrintedName());

// ---- Missing arrays ------------------------------------------------------------------------

struct MissingCase {
  // The order of the ids here does not matter, as the expected reports are built by rising id.
  std::vector<int> missing;
};

void PrintTo(const MissingCase& c, std::ostream* os) {
  for (int id : c.missing) *os << id << " ";
}

class MissingArrays : public ::testing::TestWithParam<MissingCase> {};

// One missing array does not end the reading: the other arrays are still asked for, and each error
// follows directly on its own GTARAY. With 77778 and 77780 missing the services are GTARAY,
// ERRMES, GTARAY, GTARAY, ERRMES, GTARAY, with no SYSFNC or MODIFY after them.
TEST_P(MissingArrays, AreEachReportedInOrderAndNothingIsEvaluatedOrMoved) {
  model(1, 1, 10, 20);
  for (int id : GetParam().missing) hostsim::removeArray(id);
  zt::control({206, 30});

  std::vector<std::string> services;
  for (const auto& e : hostsim::events()) services.push_back(e.service);
  std::vector<std::string> expectedServices;
  std::vector<std::string> expectedMessages;
  for (int id = 77778; id <= 77781; ++id) {
    expectedServices.push_back("GTARAY");
    for (int m : GetParam().missing) {
      if (m != id) continue;
      expectedServices.push_back("ERRMES");
      // The message for 77778 ends in a blank and the other three do not, so the texts are 31 and
      // 30 characters long.
      expectedMessages.push_back("Cannot find array/" + std::to_string(id) + " in qmf" +
                                 (id == 77778 ? " " : ""));
    }
  }
  EXPECT_EQ(services, expectedServices);
  std::vector<std::string> messages;
  for (const auto& e : hostsim::errors()) {
    messages.push_back(e.message);
    EXPECT_EQ(e.flag, -1);
    EXPECT_EQ(e.id, 206);
    EXPECT_EQ(e.endFlag, "stop");
  }
  EXPECT_EQ(messages, expectedMessages);
  EXPECT_TRUE(hostsim::commands().empty());
}

INSTANTIATE_TEST_SUITE_P(Arrays, MissingArrays,
                         ::testing::Values(MissingCase{{77779}}, MissingCase{{77778}},
                                           MissingCase{{77781}}, MissingCase{{77778, 77780}},
                                           MissingCase{{77778, 77779, 77780, 77781}}),
    zt::PrintedName());

// Pins the blank with a literal text and its length, apart from the expression that builds the
// expected messages in the test above.
TEST(MissingArrays, TheFirstSwitchMessageEndsInABlank) {
  model(1, 1, 10, 20);
  hostsim::removeArray(77778);
  zt::control({206, 30});
  ASSERT_EQ(hostsim::errors().size(), 1u);
  EXPECT_EQ(hostsim::errors()[0].message.size(), 31u);
  EXPECT_EQ(hostsim::errors()[0].message, "Cannot find array/77778 in qmf ");
}

}  // namespace
