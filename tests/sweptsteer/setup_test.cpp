// CON1153: the "ARRAY/777,NUM=" command, the swept-steer summary and the modes that replace the
// swept-steer result.
#include <gtest/gtest.h>
#include <hostsim/hostsim.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "calls.h"
#include "support/names.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using sweptsteer::sweptSteer;

// The field is the angle already laid out in nine characters, and the text is filled up to the 200
// characters of the whole command.
std::string setupCommand(const std::string& field) {
  return zt::padded("ARRAY/777,NUM=" + field, 200);
}

// CON1153 gets a pointer and no count, so the list must hold each PAR value that the chosen mode
// reads. Taking the vector by value gives the call a writable copy.
void setup(std::vector<double> par) {
  CON1153(par.data());
}

std::vector<std::string> commandTexts() {
  std::vector<std::string> out;
  for (const auto& c : hostsim::commands()) out.push_back(c.text);
  return out;
}

// reachedAfter 1 means that both flags end as 1, while 0 means that they keep the values in
// leftReached and rightReached.
struct ModeCase {
  const char* label;
  double summary;  // PAR(3)
  double mode;     // PAR(4)
  int leftReached;
  int rightReached;
  int commands;
  Lines lines;  // the summary file; empty: no file
  int reachedAfter;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
  *os << c.label;
}

class Mode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(Mode, SendsWritesAndMarksAsItsModeSays) {
  const ModeCase& c = GetParam();
  const fs::path dir = zt::freshWorkdir();
  hostsim::setString(20, "swept.txt");
  // The mean of the two magnitudes would be (43.25 + 40.0) / 2 = 41.625, so an expected 41.5 shows
  // that the stored average is used and not worked out again from the sides.
  sweptSteer = {c.leftReached, c.rightReached, -43.25, 40.0, 41.5, 0};
  setup({1153, 20, c.summary, c.mode, 21});

  // A count of 0 makes an empty list, so the cases without a command also check that nothing was
  // sent.
  EXPECT_EQ(commandTexts(), std::vector<std::string>(c.commands, setupCommand("  41.5000")));
  if (c.lines.empty()) {
    // Looking at the whole directory also catches a file written under another name.
    EXPECT_TRUE(fs::is_empty(dir));
  } else {
    EXPECT_EQ(zt::readLines("swept.txt"), c.lines);
  }
  EXPECT_EQ(sweptSteer.leftReached, c.reachedAfter == 1 ? 1 : c.leftReached);
  EXPECT_EQ(sweptSteer.rightReached, c.reachedAfter == 1 ? 1 : c.rightReached);
  EXPECT_EQ(sweptSteer.setupDone, 1);
  EXPECT_TRUE(hostsim::errors().empty());
}

const Lines kAngles = {
    "ang right is       40.00000",
    "ang left is      -43.25000",
    "ang average is       41.50000",
};

Lines withAngles(Lines status) {
  status.insert(status.end(), kAngles.begin(), kAngles.end());
  return status;
}

// The mode is taken to the nearest integer as well: 0.6 works as 1 and 2.5 as 3. A mode of -7
// still sends the command and leaves the flags alone, as mode 1 does. A summary switch of 2 writes
// no file, so being nonzero is not enough to turn the summary on.
INSTANTIATE_TEST_SUITE_P(
    Modes, Mode,
    ::testing::Values(
        ModeCase{"normal without summary", 0, 1, 1, 1, 1, {}, 0},
        ModeCase{"normal with summary", 1, 0.6, 1, 1, 1, withAngles({"both sweptsteer ran"}), 0},
        ModeCase{"neither side reached", 1, -7, 0, 0, 1,
                 withAngles({"left sweptsteer did not achieve 0.375 g",
                             "right sweptsteer did not achieve 0.375 g"}),
                 0},
        ModeCase{"summary switch taken to the nearest", 1.4, 1, 1, 0, 1,
                 withAngles({"right sweptsteer did not achieve 0.375 g"}), 0},
        // Mode 3: the summary shows the sides before they are marked reached; no command.
        ModeCase{"mark both reached", 1, 3, 0, 1, 0,
                 withAngles({"left sweptsteer did not achieve 0.375 g"}), 1},
        ModeCase{"mark both reached without summary", 2, 2.5, 0, 0, 0, {}, 1},
        ModeCase{"summary only", 1, 4, 1, 1, 0, withAngles({"both sweptsteer ran"}), 0},
        ModeCase{"nothing but the set-up flag", 0, 4, 0, 1, 0, {}, 0}),
    zt::PrintedName());

TEST(Setup, CommandGivesArray777TheAverageAngle) {
  sweptSteer.averageAngle = 41.5;
  setup({1153, 20, 0, 1});
  ASSERT_EQ(hostsim::commands().size(), 1u);
  // The prefix has 14 characters and the angle 9, so 177 blanks complete the 200.
  EXPECT_EQ(hostsim::commands()[0].text, "ARRAY/777,NUM=  41.5000" + std::string(177, ' '));
  EXPECT_TRUE(hostsim::commands()[0].applied);
  EXPECT_EQ(hostsim::array(777), std::vector<double>{41.5});

  // An angle too wide for the field fills it with asterisks.
  sweptSteer.averageAngle = 10000.0;
  // With four decimals this angle needs the ten characters of 10000.0000, one more than the field
  // has. The command is found at index 1 because the list keeps the one from the first call.
  setup({1153, 20, 0, 1});
  EXPECT_EQ(hostsim::commands()[1].text, setupCommand("*********"));
}

// A missing file and an empty one are different cases with different reports, so no content must
// not be written as an empty string.
struct AngleFileCase {
  const char* label;
  std::optional<std::string> content;  // none: no file
  const char* field;                   // the command's angle
  const char* report;                  // nullptr: none
};

void PrintTo(const AngleFileCase& c, std::ostream* os) {
  *os << c.label;
}

class AngleFile : public ::testing::TestWithParam<AngleFileCase> {};

TEST_P(AngleFile, ReplacesBothAnglesAndSendsTheCommandTwice) {
  const AngleFileCase& c = GetParam();
  zt::freshWorkdir();
  hostsim::setString(20, "swept.txt");
  hostsim::setString(21, "angle.txt");
  if (c.content) zt::writeFile("angle.txt", *c.content);
  // The three angles differ from each other and from the angles in the cases, so a value that was
  // not replaced shows up in the summary. Both flags start at 0, yet the summary must say that
  // both sides ran: mode 2 marks them before it writes, unlike mode 3.
  sweptSteer = {0, 0, 1.0, 2.0, 3.0, 0};
  setup({1153, 20, 1, 2, 21});

  const std::string field = c.field;
  EXPECT_EQ(commandTexts(), (Lines{setupCommand(field), setupCommand(field)}));
  // Two blanks, the nine characters and one more zero make the twelve of the wider field. This
  // holds only while the fifth decimal of each case's angle is zero.
  const std::string angle = "  " + field + "0";  // %12.5f of the same angle
  EXPECT_EQ(zt::readLines("swept.txt"),
            (Lines{"both sweptsteer ran", "ang right is   " + angle, "ang left is   " + angle,
                   "ang average is   " + angle}));
  EXPECT_EQ(sweptSteer.leftReached, 1);
  EXPECT_EQ(sweptSteer.rightReached, 1);
  EXPECT_EQ(sweptSteer.setupDone, 1);
  // A failed read still gives both commands, the summary and the flags, with an angle of 0. The
  // single report is the only other difference.
  if (c.report == nullptr) {
    EXPECT_TRUE(hostsim::errors().empty());
  } else {
    ASSERT_EQ(hostsim::errors().size(), 1u);
    EXPECT_EQ(hostsim::errors()[0].message, c.report);
    EXPECT_EQ(hostsim::errors()[0].id, 1153);
    EXPECT_EQ(hostsim::errors()[0].endFlag, "STOP");
  }
  if (c.content) {
    EXPECT_EQ(zt::readFile("angle.txt"), *c.content);  // only read
  }
}

// Without a point the last five digits are decimals, so 4150 is read as 4150 / 100000 = 0.0415. In
// the third case 1.25 ends in column 8 and 99 starts in column 13, just past the field. A blank
// field counts as 0 without a report, and the 2 on the next line is not used.
INSTANTIATE_TEST_SUITE_P(
    Contents, AngleFile,
    ::testing::Values(
        AngleFileCase{"with a point", "  41.5\n", "  41.5000", nullptr},
        AngleFileCase{"implied decimals", "4150\r\n", "   0.0415", nullptr},
        AngleFileCase{"beyond column 12 not read", "    1.25    99\n", "   1.2500", nullptr},
        AngleFileCase{"blanks", "            \n2\n", "   0.0000", nullptr},
        AngleFileCase{"negative, last line without end", "-41.5", " -41.5000", nullptr},
        AngleFileCase{"missing", std::nullopt, "   0.0000", "COULD NOT OPEN ANGLE FILE: angle.txt"},
        AngleFileCase{"empty", "", "   0.0000", "ANGLE FILE IS EMPTY: angle.txt"},
        AngleFileCase{"not a number", "angle 41.5\n", "   0.0000",
                      "NO ANGLE IN COLUMNS 1-12 OF ANGLE FILE: angle.txt"},
        AngleFileCase{"not finite", "NaN\n", "   0.0000",
                      "NO ANGLE IN COLUMNS 1-12 OF ANGLE FILE: angle.txt"}),
    zt::PrintedName());

TEST(Setup, AngleFileIsClosedAfterReading) {
  zt::freshWorkdir();
  hostsim::setString(21, "angle.txt");
  zt::writeFile("angle.txt", "  10.0\n");
  setup({1153, 20, 0, 2, 21});
  zt::writeFile("angle.txt", "  20.0\n");
  setup({1153, 20, 0, 2, 21});
  // Mode 2 sends two commands per call, so the last one belongs to the second call. A file left
  // open could carry on from the old reading position instead of giving 20.
  EXPECT_EQ(commandTexts().back(), setupCommand("  20.0000"));
}

// The id serves twice: it names the string made unreadable and is the id expected in the error.
// The command count is what was sent before the call ended.
struct UnreadableCase {
  const char* label;
  std::vector<double> par;
  int id;
  int commands;
};

void PrintTo(const UnreadableCase& c, std::ostream* os) {
  *os << c.label;
}

class Unreadable : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(Unreadable, StringIsReportedAndTheCallEndsThere) {
  const UnreadableCase& c = GetParam();
  const fs::path dir = zt::freshWorkdir();
  hostsim::setString(20, "swept.txt");
  hostsim::setString(21, "angle.txt");
  hostsim::setStringUnreadable(c.id);
  zt::writeFile("angle.txt", "  41.5\n");
  setup(c.par);

  ASSERT_EQ(hostsim::errors().size(), 1u);
  EXPECT_EQ(hostsim::errors()[0].message, "COULD NOT READ (STRING).");
  EXPECT_EQ(hostsim::errors()[0].id, c.id);
  EXPECT_EQ(hostsim::errors()[0].endFlag, "STOP");
  EXPECT_EQ(hostsim::commands().size(), static_cast<std::size_t>(c.commands));
  // The one entry is the angle file that the test wrote itself, so no summary was created.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  // The test sets none of these fields, so it relies on their being zero when it starts.
  EXPECT_EQ(sweptSteer.averageAngle, 0.0);
  EXPECT_EQ(sweptSteer.setupDone, 0);
  EXPECT_EQ(sweptSteer.leftReached, 0);
}

// The command goes out before the summary string is read, hence one command in the second case. In
// mode 3 the sides are marked only after the summary, so the failure leaves leftReached at 0.
INSTANTIATE_TEST_SUITE_P(
    Ids, Unreadable,
    ::testing::Values(UnreadableCase{"angle file", {1153, 20, 1, 2, 21}, 21, 0},
                      UnreadableCase{"summary file", {1153, 20, 1, 1}, 20, 1},
                      UnreadableCase{"summary file in mode 3", {1153, 20, 1, 3}, 20, 0}),
    zt::PrintedName());

}  // namespace
