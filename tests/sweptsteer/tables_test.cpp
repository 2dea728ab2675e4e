// CON102, CON1162, CON1159: the test data table header, files_are records and direction/scale
// records on channel 68.
#include <gtest/gtest.h>
#include <hostsim/hostsim.h>

#include <filesystem>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "support/library.h"
#include "support/names.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const Lines kHeader = {
    "TIRE_AND_BODY.BTT  Datafile for the RAVADERI preprocessor (Ver11.0)",
    "",
    "TABLE DOUBLE test_1",
    "----------  ------  ------",
};
// This differs from kHeader only in the missing blank before "preprocessor". CON1162 writes this
// form and CON102 the other, so the two lists must not be merged.
const Lines kHeaderJoined = {
    "TIRE_AND_BODY.BTT  Datafile for the RAVADERIpreprocessor (Ver11.0)",
    "",
    "TABLE DOUBLE test_1",
    "----------  ------  ------",
};

Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The trailing blanks in the string must not become part of the file name. The value and the time
// follow the label in eight characters each, with two decimals.
TEST(Table, Con102WritesTheHeaderAndARecordAtEveryCallAndLeavesTheFileOpen) {
  zt::freshWorkdir();
  hostsim::setString(10, "table.txt   ");
  hostsim::setTime(0.0);
  zt::control({102, 10, 1});
  // The file is read while the channel is still open, so the lines must have reached it by the end
  // of the call.
  EXPECT_EQ(zt::readLines("table.txt"), kHeader + Lines{"files_are    1.00    0.00"});

  // Nothing closed the channel: the second call goes on after the first one's lines.
  hostsim::setTime(2.5);
  zt::controlNamed("CON102", {102, 9.6, -12.5});
  EXPECT_EQ(zt::readLines("table.txt"), kHeader + Lines{"files_are    1.00    0.00"} + kHeader +
                                            Lines{"files_are  -12.50    2.50"});

  std::vector<std::string> services;
  for (const auto& e : hostsim::events()) services.push_back(e.service + " " + e.detail);
  // PAR(2) is taken to the nearest integer, so 9.6 asks for string 10 again. The list is complete:
  // each call fetches the string first and then the time, and uses no other service.
  EXPECT_EQ(services, (std::vector<std::string>{"GTSTRG 10", "TIMGET ", "GTSTRG 10", "TIMGET "}));
  EXPECT_TRUE(hostsim::errors().empty());
}

// The header is tied to the process and not to the file, so this test counts on no earlier CON1162
// call in the same process having written it.
TEST(Table, Con1162WritesItsHeaderOnceInTheProcess) {
  zt::freshWorkdir();
  hostsim::setString(10, "table.txt");
  zt::control({1162, 10, 1});
  hostsim::setTime(1.0);
  zt::controlNamed("CON1162", {1162, 10, 2});
  const Lines records =
      kHeaderJoined + Lines{"files_are    1.00    0.00", "files_are    2.00    1.00"};
  EXPECT_EQ(zt::readLines("table.txt"), records);

  // CON1159 on the same file: the open changes nothing, the record follows, the channel closes.
  zt::control({1159, 10, 1, 100, 0.5, 10, 2, 1});
  EXPECT_EQ(
      zt::readLines("table.txt"),
      records + Lines{"dir_and_scale-deg_are       1      100.00         0.5        10.0       2"});

  // Reopened afresh after the close, and the header is not written again.
  hostsim::setTime(3.0);
  zt::control({1162, 10, 3});
  EXPECT_EQ(zt::readLines("table.txt"), Lines{"files_are    3.00    3.00"});
  EXPECT_TRUE(hostsim::errors().empty());
}

struct RecordCase {
  std::vector<double> par;  // PAR(3) to PAR(7)
  const char* line;
};

void PrintTo(const RecordCase& c, std::ostream* os) {
  *os << c.line;
}

class DirectionScaleRecord : public ::testing::TestWithParam<RecordCase> {};

// The mode 1 added at the end becomes PAR(8), after the five values of the case. After the label
// come fields of 8, 12, 12, 12 and 8 characters, with two decimals in the second and one in the
// third and fourth.
TEST_P(DirectionScaleRecord, IsLaidOutInItsFields) {
  zt::freshWorkdir();
  hostsim::setString(10, "table.txt");
  std::vector<double> par = {1159, 10};
  par.insert(par.end(), GetParam().par.begin(), GetParam().par.end());
  par.push_back(1);
  zt::controlNamed("CON1159", par);
  EXPECT_EQ(zt::readLines("table.txt"), Lines{GetParam().line});
}

// In the third case 1234567890.50 needs 13 characters and -10000000000.0 needs 14, so both fields
// of 12 fill up and the asterisks run together to 24. The doubles nearest to 0.005 and 0.05 lie
// slightly above those decimals, so -0.005 and 0.05 are not exact ties.
INSTANTIATE_TEST_SUITE_P(
    Fields, DirectionScaleRecord,
    ::testing::Values(
        RecordCase{{1, 100, 0.5, 10, 2},
                   "dir_and_scale-deg_are       1      100.00         0.5        10.0       2"},
        // Integers to the nearest, halves away from zero.
        RecordCase{{2.5, -0.005, 0.05, -0.05, -2.5},
                   "dir_and_scale-deg_are       3       -0.01         0.1        -0.1      -3"},
        RecordCase{{-2.5, 1234567890.5, -1e10, 0, 2.49},
                   "dir_and_scale-deg_are      -3************************         0.0       2"},
        // Values without a number: asterisks for the integers, the value's name for the others.
        RecordCase{{kNaN, kNaN, kInf, -kInf, kInf},
                   "dir_and_scale-deg_are********         NaN    Infinity   -Infinity********"}),
    zt::PrintedName());

// CON1159 closes the channel at the end of each call, so each of these calls opens the file again
// and its own mode decides what happens to the old lines.
TEST(Table, Con1159AppendsOrOverwritesAFileThatIsNotOpen) {
  zt::freshWorkdir();
  hostsim::setString(10, "table.txt");
  const std::string record =
      "dir_and_scale-deg_are       1        1.00         1.0         1.0       1";
  zt::writeFile("table.txt", "old line\r\n");
  zt::control({1159, 10, 1, 1, 1, 1, 1, 2});
  EXPECT_EQ(zt::readLines("table.txt"), (Lines{"old line", record}));
  zt::control({1159, 10, 1, 1, 1, 1, 1, 1.6});  // 2 to the nearest: append
  EXPECT_EQ(zt::readLines("table.txt"), (Lines{"old line", record, record}));
  zt::control({1159, 10, 1, 1, 1, 1, 1, 1});
  EXPECT_EQ(zt::readLines("table.txt"), Lines{record});
  zt::control({1159, 10, 1, 1, 1, 1, 1, kNaN});  // any mode but 2 overwrites
  EXPECT_EQ(zt::readLines("table.txt"), Lines{record});
  EXPECT_TRUE(hostsim::errors().empty());
}

// The file is compared as raw text because the line break itself matters: one must be added after
// "prior line", or the record would continue that line.
TEST(Table, Con1159AppendsOnALineOfItsOwnAfterALastLineWithoutLineBreak) {
  zt::freshWorkdir();
  hostsim::setString(10, "table.txt");
  zt::writeFile("table.txt", "prior line");
  zt::control({1159, 10, 1, 100, 0.5, 10, 2, 2});
  EXPECT_EQ(zt::readFile("table.txt"),
            "prior line\r\n"
            "dir_and_scale-deg_are       1      100.00         0.5        10.0       2\r\n");
  EXPECT_TRUE(hostsim::errors().empty());
}

TEST(Table, Con1159AppendingToAMissingFileIsReportedAndWritesNothing) {
  zt::freshWorkdir();
  hostsim::setString(10, "missing.txt");
  zt::control({1159, 10, 1, 1, 1, 1, 1, 2});
  ASSERT_EQ(hostsim::errors().size(), 1u);
  // Only the start of the message is compared, so text after the file name does not matter. Append
  // mode must not create the file.
  EXPECT_TRUE(hostsim::errors()[0].message.starts_with("COULD NOT OPEN FILE: missing.txt"));
  EXPECT_EQ(hostsim::errors()[0].id, 1159);
  EXPECT_EQ(hostsim::errors()[0].endFlag, "STOP");
  EXPECT_FALSE(fs::exists("missing.txt"));
}

class UnreadableString : public ::testing::TestWithParam<double> {};

// The parameter is the handler's number, passed as PAR(1). 12.6 is taken to the nearest integer,
// 13, and the error must carry that rounded id. The list has the eight values CON1159 takes; the
// other two handlers are called with three elsewhere.
TEST_P(UnreadableString, IsReportedWithItsIdAndNoFileIsTouched) {
  const fs::path dir = zt::freshWorkdir();
  hostsim::setStringUnreadable(13);
  zt::control({GetParam(), 12.6, 1, 1, 1, 1, 1, 1});
  ASSERT_EQ(hostsim::errors().size(), 1u);
  const auto& e = hostsim::errors()[0];
  EXPECT_EQ(e.flag, -1);
  EXPECT_EQ(e.message, "COULD NOT READ (STRING).");
  EXPECT_EQ(e.id, 13);
  EXPECT_EQ(e.endFlag, "STOP");
  EXPECT_TRUE(fs::is_empty(dir));
  // Two events also mean that the time was not asked for, so the call ends right at the failed
  // string.
  EXPECT_EQ(hostsim::events().size(), 2u);  // GTSTRG and ERRMES, nothing else
}

INSTANTIATE_TEST_SUITE_P(Handlers, UnreadableString, ::testing::Values(102, 1162, 1159),
    zt::PrintedName());

}  // namespace
