// REQ1154: request results, the fishhook summary once after the set-up, and the log of velocity
// and direction changes.
#include <gtest/gtest.h>
#include <hostsim/hostsim.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "calls.h"
#include "support/names.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using sweptsteer::sweptSteer;

// Calls REQ1154 and compares its results, the text file it writes, and the calls and errors
// recorded by the simulated host with expected ones. A test takes a fresh working directory, puts
// the file name in a STRING, sets the flags of sweptSteer and the ARRAY values, then calls through
// fish or sst::request. Expected files are built from block and velocityLine, joined with +. The
// tests do not put sweptSteer back afterwards, so they count on starting from its state at load.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// PAR for velocity v and direction d: file STRING 30, speed increment 5, initial velocity 50,
// fishhook direction 1, final velocity 90, multiplier 1.5, then the switch.
std::vector<double> par(double v, double d, double level = 2) {
  // The switch is the last element, PAR(10) at index 9; the handler takes its switch from the end
  // of the counted elements, so nothing may be added after it.
  return {1154, v, d, 30, 5, 50, 1, 90, 1.5, level};
}

// The result array starts as zeros here, so a 0 in the result can also mean that the handler left
// the element alone. Tests that must tell the two apart pass an array filled with -1 to
// sst::request.
zt::Result fish(double v, double d, double level = 2) {
  return sst::request(REQ1154, par(v, d, level));
}

// The pattern must hold exactly one conversion, and that for a double: "%12.6f" with 41.5 gives
// 41.500000 after three blanks. Text beyond 127 characters would be cut.
std::string format(const char* pattern, double value) {
  char text[128];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// The direction is the whole number the handler arrives at, not the PAR value: a call with -1.5 is
// expected as -2.
std::string velocityLine(double v, int d) {
  char text[128];
  std::snprintf(text, sizeof text, "velocity and dir are   %12.6f%8d", v, d);
  return text;
}

// One summary block of seven lines. Tests reach into it by position: index 1 is the status and
// index 4 the swa line. A scale of 0 gives the block for parameters that were not passed; swa is
// given apart because it comes from an ARRAY, not from PAR.
Lines block(const std::string& status, double swa, double scale = 1) {
  return {format("final velocity is   %12.6f", 90 * scale),
          status,
          format("initial velocity is   %12.6f", 50 * scale),
          format("speed increment is   %12.6f", 5 * scale),
          format("swa is   %12.6f", swa),
          format("fishhook dir is   %8.0f", 1 * scale),
          format(" multipler is %9.1f", 1.5 * scale)};
}

// The left operand is taken by value, so neither operand changes and a chain appends from left to
// right. Lines is only an alias of a std type, so the operator is found because its users sit in
// this same namespace.
Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The parameter is the switch in PAR(10), with values for which the handler must leave both host
// and file alone.
class NoFileWork : public ::testing::TestWithParam<double> {};

TEST_P(NoFileWork, StillSetsTheFourResults) {
  const fs::path dir = zt::freshWorkdir();
  hostsim::setString(30, "fish.txt");
  // With the set-up done a summary would be due, so an empty directory shows that the switch alone
  // held it back.
  sweptSteer.setupDone = 1;
  zt::Result initial;
  // The -1 marks untouched elements: the handler writes indices 1, 2, 3 and 5 and leaves the other
  // four.
  initial.fill(-1.0);
  const zt::Result r = sst::request(REQ1154, par(80, 1, GetParam()), -1, initial);
  EXPECT_EQ(r, (zt::Result{-1, 80, 50, 0, -1, 1.5, -1, -1}));
  EXPECT_TRUE(hostsim::events().empty());
  EXPECT_TRUE(fs::is_empty(dir));
}

// 1.49 has 1 as its nearest whole number and must act like 1; NaN must not pass as a switch
// either.
INSTANTIATE_TEST_SUITE_P(Switches, NoFileWork, ::testing::Values(1, 1.49, 0, -3, kNaN),
    zt::PrintedName());

TEST(Fishhook, LogsEachChangeOfVelocityOrDirection) {
  zt::freshWorkdir();
  hostsim::setString(30, "fish.txt");
  // Nine blanks and "NaN" fill the 12 columns of the velocity, and -2 ends the 8 columns of the
  // direction.
  const std::string kNaNLine = "velocity and dir are   " + std::string(9, ' ') + "NaN      -2";
  // A number too wide for its field becomes asterisks: 1e12 with six decimals needs 20 characters
  // but has 12 columns. With the 8 of the direction that makes 20 stars.
  const std::string kStarLine = "velocity and dir are   " + std::string(20, '*');
  fish(0, 0);  // nothing differs from the state at load
  EXPECT_EQ(zt::readLines("fish.txt"), Lines{});

  fish(80, 1);  // both differ: two lines
  fish(80, 1.4);
  fish(90, 1);  // the velocity alone
  fish(90, 1);
  fish(90, -1.5);  // the direction alone, to the nearest
  fish(55.5, -2);  // a fraction differs from its whole-number part at every call
  fish(55.5, -2);
  fish(kNaN, -2);  // so does NaN
  fish(kNaN, -2);
  // Two lines come from this call and one from the next: the direction then equals the value kept
  // for it, while 1e12 still differs from the kept velocity.
  fish(1e12, kNaN);  // beyond the integer range: logged, and kept as the out-of-range value
  fish(1e12, kNaN);
  EXPECT_EQ(zt::readLines("fish.txt"),
            (Lines{velocityLine(80, 1), velocityLine(80, 1), velocityLine(90, 1),
                   velocityLine(90, -2), velocityLine(55.5, -2), velocityLine(55.5, -2), kNaNLine,
                   kNaNLine, kStarLine, kStarLine, kStarLine}));
  EXPECT_TRUE(hostsim::errors().empty());
}

// The two flags set before the call and the status lines expected from them, in the order of their
// blocks.
struct BlockCase {
  int leftReached;
  int rightReached;
  Lines statuses;
};

void PrintTo(const BlockCase& c, std::ostream* os) {
  *os << "left " << c.leftReached << " right " << c.rightReached;
}

class Summary : public ::testing::TestWithParam<BlockCase> {};

TEST_P(Summary, HasABlockForEachShortSideOrTheBothBlock) {
  const BlockCase& c = GetParam();
  zt::freshWorkdir();
  hostsim::setString(30, "fish.txt");
  // The second element would show up in the swa line if anything but the first were used.
  hostsim::setArray(777, {41.5, 7});
  sweptSteer.leftReached = c.leftReached;
  sweptSteer.rightReached = c.rightReached;
  sweptSteer.setupDone = 1;
  const zt::Result r = fish(80, 1);

  // The blocks come before the log. Both 80 and 1 differ from the zeros at load, hence two equal
  // velocity lines.
  Lines expected;
  for (const std::string& status : c.statuses) expected = expected + block(status, 41.5);
  expected = expected + Lines{velocityLine(80, 1), velocityLine(80, 1)};
  EXPECT_EQ(zt::readLines("fish.txt"), expected);
  EXPECT_EQ(r[3], 41.5);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, Summary,
    ::testing::Values(BlockCase{0,
                                0,
                                {"left sweptsteer did not achieve 0.3 g",
                                 "right sweptsteer did not achieve 0.3 g"}},
                      BlockCase{1, 0, {"right sweptsteer did not achieve 0.3 g"}},
                      BlockCase{0, 1, {"left sweptsteer did not achieve 0.3 g"}},
                      BlockCase{1, 1, {"both sweptsteer ran"}}),
    zt::PrintedName());

// The first call logs two lines, the second writes the block alone because velocity and direction
// are unchanged, and the third logs one line for the new velocity.
TEST(Fishhook, SummaryIsWrittenOnceAtTheFirstCallAfterTheSetUp) {
  zt::freshWorkdir();
  hostsim::setString(30, "fish.txt");
  hostsim::setArray(777, {41.5});
  sweptSteer.leftReached = sweptSteer.rightReached = 1;
  EXPECT_EQ(fish(80, 1)[3], 0.0);  // before the set-up: the log only

  sweptSteer.setupDone = 1;
  EXPECT_EQ(fish(80, 1)[3], 41.5);
  hostsim::setArray(777, {50});
  sweptSteer.leftReached = 0;
  // The result still gives 41.5 although ARRAY 777 now holds 50: the value fetched for the summary
  // is kept.
  EXPECT_EQ(fish(90, 1)[3], 41.5);  // later changes are not reported

  const Lines expected = Lines{velocityLine(80, 1), velocityLine(80, 1)} +
                         block("both sweptsteer ran", 41.5) + Lines{velocityLine(90, 1)};
  EXPECT_EQ(zt::readLines("fish.txt"), expected);
  int fetches = 0;
  for (const auto& e : hostsim::events()) fetches += e.service == "GTARAY";
  EXPECT_EQ(fetches, 1);
}

// The count covers the nine fixed elements and the counted part of the tail, so 10 hides a second
// tail element.
struct ArrayCase {
  std::vector<double> tail;  // PAR(10) onward
  int npar;
  int array;
};

void PrintTo(const ArrayCase& c, std::ostream* os) {
  *os << c.npar << " parameters";
  for (double v : c.tail) *os << " " << v;
}

class AmplitudeArray : public ::testing::TestWithParam<ArrayCase> {};

// The last counted element is the switch. With the tail 0, 900 and a count of 11, 900 is both
// switch and ARRAY id; with 0, 900, 2 and a count of 12 the switch is 2, so ARRAY 777 is used.
TEST_P(AmplitudeArray, IsPar11OnlyWhenPassedAndTheSwitchExceedsTen) {
  const ArrayCase& c = GetParam();
  zt::freshWorkdir();
  hostsim::setString(30, "fish.txt");
  hostsim::setArray(777, {41.5});
  sweptSteer.setupDone = 1;
  std::vector<double> p = {1154, 80, 1, 30, 5, 50, 1, 90, 1.5};
  p.insert(p.end(), c.tail.begin(), c.tail.end());
  const zt::Result r = sst::request(REQ1154, p, c.npar);

  std::vector<std::string> fetched;
  for (const auto& e : hostsim::events()) {
    if (e.service == "GTARAY") fetched.push_back(e.detail);
  }
  // One fetch is expected even though two blocks are written, as neither side's reached flag is
  // set.
  EXPECT_EQ(fetched, std::vector<std::string>{std::to_string(c.array)});
  // An ARRAY the host does not have gives 0.
  EXPECT_EQ(r[3], c.array == 777 ? 41.5 : 0.0);
  EXPECT_EQ(zt::readLines("fish.txt")[4], format("swa is   %12.6f", r[3]));
}

INSTANTIATE_TEST_SUITE_P(Tails, AmplitudeArray,
                         ::testing::Values(ArrayCase{{2}, 10, 777}, ArrayCase{{12}, 10, 777},
                                           ArrayCase{{12, kNaN}, 10, 777},
                                           ArrayCase{{0, 900}, 11, 900}, ArrayCase{{0, 5}, 11, 777},
                                           ArrayCase{{0, 900.4, 11}, 12, 900},
                                           ArrayCase{{0, 900, 2}, 12, 777}),
    zt::PrintedName());

TEST(Fishhook, ElementsPastTheCountReadAsZero) {
  // The NaN elements lie past the count of 4 and would spoil the results or the file if they were
  // read.
  zt::freshWorkdir();
  hostsim::setString(4, "fish.txt");
  sweptSteer.setupDone = 1;
  // Four elements: PAR(4) is the STRING id and the switch.
  const zt::Result r = sst::request(REQ1154, {1154, 80, 1, 4.2, kNaN, kNaN, kNaN, kNaN, kNaN}, 4);
  EXPECT_EQ(r, (zt::Result{0, 80, 0, 0, 0, 0, 0, 0}));
  const Lines zeros = block("left sweptsteer did not achieve 0.3 g", 0, 0);
  Lines right = zeros;
  right[1] = "right sweptsteer did not achieve 0.3 g";
  EXPECT_EQ(zt::readLines("fish.txt"),
            zeros + right + Lines{velocityLine(80, 1)} + Lines{velocityLine(80, 1)});

  // No element at all: no switch, nothing read.
  zt::Result initial;
  // With a count of 0 even the velocity in PAR(2) reads as 0, while the untouched elements keep
  // their -1.
  initial.fill(-1.0);
  EXPECT_EQ(sst::request(REQ1154, {1154, 80, 1, 4, 5}, 0, initial),
            (zt::Result{-1, 0, 0, 0, -1, 0, -1, -1}));
}

TEST(Fishhook, UnreadableStringIsReportedAndNoFileIsTouched) {
  const fs::path dir = zt::freshWorkdir();
  hostsim::setStringUnreadable(30);
  sweptSteer.setupDone = 1;
  const zt::Result r = fish(80, 1);
  ASSERT_EQ(hostsim::errors().size(), 1u);
  EXPECT_EQ(hostsim::errors()[0].message, "COULD NOT READ (STRING).");
  EXPECT_EQ(hostsim::errors()[0].id, 30);
  EXPECT_EQ(hostsim::errors()[0].endFlag, "STOP");
  EXPECT_TRUE(fs::is_empty(dir));
  EXPECT_EQ(r, (zt::Result{0, 80, 50, 0, 0, 1.5, 0, 0}));

  // Nothing was logged or summed up: a readable name later gets all of it.
  hostsim::setString(30, "fish.txt");
  fish(80, 1);
  // Two blocks of seven lines and two velocity lines make 16, so the failed call must not have
  // marked the summary as written or kept the velocity and direction.
  EXPECT_EQ(zt::readLines("fish.txt").size(), 16u);
}

TEST(Fishhook, FileTakenOverByAnotherHandlerIsStartedAfresh) {
  zt::freshWorkdir();
  hostsim::setString(30, "fish.txt");
  hostsim::setString(10, "table.txt");
  fish(80, 1);
  // Both handlers write through one channel, so opening the table closes the log. The vector lives
  // until the end of the statement, long enough for the call.
  CON102(std::vector<double>{102, 10, 1}.data());
  fish(90, 1);
  // The line for 80 is gone because the file starts anew, and the one line left is for the
  // velocity, as the direction did not change.
  EXPECT_EQ(zt::readLines("fish.txt"), Lines{velocityLine(90, 1)});
  EXPECT_EQ(zt::readLines("table.txt").size(), 5u);
}

#if defined(__linux__)
// The number of write calls this process has made so far.
long long writeCalls() {
  // If the file cannot be opened the loop does not run and the result is -1, which the caller
  // takes as a reason to skip.
  std::ifstream io("/proc/self/io");
  for (std::string key; io >> key;) {
    long long value = 0;
    io >> value;
    if (key == "syscw:") return value;
  }
  return -1;
}

TEST(Fishhook, CallWithNothingChangedReachesNoFile) {
  zt::freshWorkdir();
  hostsim::setString(30, "fish.txt");
  fish(80, 1);
  // The channel keeps the file it holds: a call that logs nothing neither reopens nor writes.
  fs::rename("fish.txt", "moved.txt");
  // Counted after the first call and the rename, so that their own work is left out.
  const long long before = writeCalls();
  if (before < 0) GTEST_SKIP() << "no write count in /proc/self/io";
  for (int i = 0; i < 100; ++i) fish(80, 1);
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizers' runtime makes write calls of its own
  EXPECT_EQ(writeCalls(), before);
#endif
  // A reopening by name would have created this file again; the next logged line instead lands in
  // the renamed one.
  EXPECT_FALSE(fs::exists("fish.txt"));
  fish(90, 1);
  EXPECT_EQ(zt::readLines("moved.txt"),
            (Lines{velocityLine(80, 1), velocityLine(80, 1), velocityLine(90, 1)}));
}
#endif

}  // namespace
