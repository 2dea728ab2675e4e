// Whole conversions through the control entry and the handlers' own names, with hostsim as the
// host: the form against the expected files, the ARRAY/779 command, and every way a conversion
// stops early.
#include <gtest/gtest.h>
#include <hostsim/hostsim.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/library.h"
#include "support/names.h"

namespace {

namespace fs = std::filesystem;
using zt::padded;

// Reads one fixture by name from the VEHCHAR_DATA directory, so an absolute or work-directory path
// is not needed. Reports, control files and the expected forms all come through here.
std::string data(const std::string& name) {
  return zt::readFile(fs::path(VEHCHAR_DATA) / name);
}

// A work directory holding the fixture control file (STRING 12 names it) and a report.
void setUp(const std::string& report) {
  // The work directory has to come first, because the two files below are written under relative
  // names and the handlers later open them by those same names.
  zt::freshWorkdir();
  zt::writeFile("control.txt", data("control.txt"));
  zt::writeFile("report.txt", data(report));
  hostsim::setString(12, "control.txt");
}

// Picks the entry to call from the handler's id. At most one condition holds for an id, so par is
// moved from only once; an id other than 1151 or 122 runs nothing at all.
void runHandler(int id, std::vector<double> par) {
  if (id == 1151) zt::control(std::move(par));
  if (id == 122) zt::controlNamed("CON122", std::move(par));
}

// Gives the names of the host services called so far, in order. Comparing the whole list checks
// the order and also that no further service was called.
std::vector<std::string> services() {
  std::vector<std::string> names;
  for (const auto& e : hostsim::events()) names.push_back(e.service);
  return names;
}

// Checks that the host got exactly one error since the log began, not just one more. The ASSERT
// guards the index below it; when it fails it leaves only this helper, and the calling test goes
// on.
void expectOneStop(const std::string& message, int id) {
  ASSERT_EQ(hostsim::errors().size(), 1u);
  const auto& e = hostsim::errors()[0];
  EXPECT_EQ(e.flag, -1);
  EXPECT_EQ(e.message, message);
  EXPECT_EQ(e.id, id);
  EXPECT_EQ(e.endFlag, "STOP");
}

// The expected form of a fixture with the value line of the global VEHNUM replaced.
std::string withVehicleNumber(std::string form, const std::string& value) {
  // The line end is part of the search text, so the position found plus its length is the first
  // character of the value line. The replacement stops before the next CR LF, which keeps the line
  // end. The form must contain the directive.
  const std::string directive = "^global VEHNUM\r\n";
  const std::size_t at = form.find(directive) + directive.size();
  return form.replace(at, form.find("\r\n", at) - at, value);
}

// ---- Whole conversions -----------------------------------------------------------------------

struct GoldenCase {
  const char* name;
  int id;
  const char* report;
  const char* form;
  const char* weight;  // as the command carries it
  double arrayValue;   // as the host then holds it
  // True where the report's total has to be divided by gravity, which adds a GTGRAV call to the
  // expected sequence.
  bool kilograms;
};

class Conversion : public ::testing::TestWithParam<GoldenCase> {};

// Runs a full conversion for either twin and checks everything it leaves behind: the form, the
// command, the host's array, the order of service calls and the untouched control file.
TEST_P(Conversion, WritesTheExpectedFormAndSendsTheTotalWeight) {
  const GoldenCase& c = GetParam();
  setUp(c.report);
  // An older, longer form is replaced as a whole.
  std::string old;
  // With 300 lines the old form is longer than the 272 of the new one, so a form written over it
  // without truncation would leave a tail and fail both checks below.
  for (int i = 0; i < 300; ++i) old += "old line\r\n";
  zt::writeFile("form.txt", old);

  // The parameters are the handler's id, the number of the STRING holding the control file's name,
  // and 1 to have the total weight sent.
  runHandler(c.id, {static_cast<double>(c.id), 12, 1});

  std::string expected = data(c.form);
  // The expected file already fits handler 1151. Its twin writes the bare tag without trailing
  // blanks, so only that line is swapped.
  if (c.id == 122) expected = withVehicleNumber(expected, "CAE_Tag");
  EXPECT_EQ(zt::readFile("form.txt"), expected);
  EXPECT_EQ(zt::readLines("form.txt").size(), 272u);
  EXPECT_TRUE(hostsim::errors().empty());
  ASSERT_EQ(hostsim::commands().size(), 1u);
  EXPECT_EQ(hostsim::commands()[0].text, padded(std::string("ARRAY/779, NUM =") + c.weight, 200));
  EXPECT_TRUE(hostsim::commands()[0].applied);
  // Compared exactly, because the array gets the number as the command spells it, cut to four
  // decimals: 14710.0 / 9.80665 is 1500.00254..., but the host holds 1500.0025.
  EXPECT_EQ(hostsim::array(779), std::vector<double>{c.arrayValue});

  std::vector<std::string> calls;
  // Only handler 1151 looks at the environment, and it does so before fetching the string. This
  // shifts every later event by one.
  if (c.id == 1151) calls.push_back("KLV_GETENV");
  calls.push_back("GTSTRG");
  if (c.kilograms) calls.push_back("GTGRAV");
  calls.push_back("MODIFY");
  EXPECT_EQ(services(), calls);
  // The GTSTRG event is second for 1151 and first for 122; its detail is the number of the string
  // asked for.
  EXPECT_EQ(hostsim::events()[c.id == 1151 ? 1 : 0].detail, "12");
  // The control file is only read.
  EXPECT_EQ(zt::readFile("control.txt"), data("control.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, Conversion,
    ::testing::Values(GoldenCase{"Con1151Kilograms", 1151, "report_kg.txt", "form_kg.golden",
                                 "1500.0025", 1500.0025, true},
                      GoldenCase{"Con1151Pounds", 1151, "report_lb.txt", "form_lb.golden",
                                 "3306.9000", 3306.9, false},
                      GoldenCase{"Con122Kilograms", 122, "report_kg.txt", "form_kg.golden",
                                 "1500.0025", 1500.0025, true},
                      GoldenCase{"Con122Pounds", 122, "report_lb.txt", "form_lb.golden",
                                 "3306.9000", 3306.9, false}),
    [](const auto& info) { return info.param.name; });

TEST(Conversion, PoundFormGivesEveryLengthInMillimetres) {
  setUp("report_lb.txt");
  zt::control({1151, 12, 0});
  const auto form = zt::readLines("form.txt");
  // Finds the line after a directive. The bound i + 1 < size() keeps the last line from being read
  // past and also holds for an empty form; an absent directive gives a text that no expectation
  // matches.
  auto after = [&](const std::string& directive) {
    for (std::size_t i = 0; i + 1 < form.size(); ++i) {
      if (form[i] == directive) return form[i + 1];
    }
    return std::string("missing");
  };
  // 60 and 61 inches of track; 106.30, 106.35 and 106.25 inches of wheelbase; radii of 12.22 and
  // 12.31 inches: all in millimetres, the side wheelbases and radii as well as the rest.
  EXPECT_EQ(after("^field FTRACKRIG"), " 1524.00");
  EXPECT_EQ(after("^field RTRACKRIG"), " 1549.40");
  // 106.30 * 25.4 = 2700.02. The two sides lie 0.05 inch, or 1.27 mm, above and below this
  // average, so swapping a side or using the average for all three would show.
  EXPECT_EQ(after("^field AVGWBRIG"), " 2700.02");
  EXPECT_EQ(after("^field LWBASERIG"), " 2701.29");
  EXPECT_EQ(after("^field RWBASERIG"), " 2698.75");
  EXPECT_EQ(after("^field LFSLRTEST"), "310.388");
  EXPECT_EQ(after("^field LRSLRTEST"), "312.674");
  // Only lengths are converted: the weight keeps its pounds and the form says so in the units
  // field.
  EXPECT_EQ(after("^field HWTUNITS"), "Lbs");
  EXPECT_EQ(after("^field HTESTTOT"), " 3306.90");
  // The third parameter was 0, so the form is written but nothing is sent to the model.
  EXPECT_TRUE(hostsim::commands().empty());
}

// Sets the variable, or removes it for a null value.
void setEnvironment(const char* name, const char* value) {
  // A null pointer and an empty string are different cases here: the empty string still goes to
  // setEnv, so both can be tested.
  if (value) {
    zt::setEnv(name, value);
  } else {
    zt::unsetEnv(name);
  }
}

// ---- The twins' VEHNUM --------------------------------------------------------------------

struct NameCase {
  const char* name;
  int id;
  const char* env;  // nullptr: unset
  // The exact value line, trailing blanks included.
  std::string vehicleNumber;
};

class VehicleNumber : public ::testing::TestWithParam<NameCase> {};

// Converts with KLV_C2C in a given state and compares the whole form, so that nothing but the
// VEHNUM line may depend on the variable.
TEST_P(VehicleNumber, FollowsTheTwinAndKlvC2c) {
  const NameCase& c = GetParam();
  setUp("report_kg.txt");
  setEnvironment("KLV_C2C", c.env);
  runHandler(c.id, {static_cast<double>(c.id), 12, 0});
  EXPECT_EQ(zt::readFile("form.txt"), withVehicleNumber(data("form_kg.golden"), c.vehicleNumber));
  // Looks only at the first event, since the environment is asked before any other service.
  // Handler 1151 must ask whatever the variable holds, and 122 must not, even when it is set.
  const bool asked = !hostsim::events().empty() && hostsim::events()[0].service == "KLV_GETENV";
  EXPECT_EQ(asked, c.id == 1151);
  if (asked) {
    EXPECT_EQ(hostsim::events()[0].detail, "KLV_C2C");
  }
}

// Handler 1151 writes the value blank-filled to 80 characters, whichever of the two it chooses.
const std::string kTag80 = padded("CAE_Tag", 80);
const std::string kName80 = padded("TC-20 prototype 3", 80);

// For 1151 the first ten characters of the variable decide: if all are blank the tag is written,
// otherwise the name. An x in column 10 therefore counts, while one in column 11 does not.
INSTANTIATE_TEST_SUITE_P(
    Twins, VehicleNumber,
    ::testing::Values(NameCase{"Con1151Unset", 1151, nullptr, kTag80},
                      NameCase{"Con1151Empty", 1151, "", kTag80},
                      NameCase{"Con1151Blanks", 1151, "          ", kTag80},
                      NameCase{"Con1151Set", 1151, "1", kName80},
                      NameCase{"Con1151SetInColumn10", 1151, "         x", kName80},
                      NameCase{"Con1151OnlyAfterTenCharacters", 1151, "          x", kTag80},
                      NameCase{"Con122Set", 122, "yes", "CAE_Tag"},
                      NameCase{"Con122Unset", 122, nullptr, "CAE_Tag"}),
    [](const auto& info) { return info.param.name; });

// ---- Parameters ----------------------------------------------------------------------------

struct ParCase {
  const char* name;
  double par2;
  double par3;
  // The string number as the GTSTRG event shows it, after the fraction of par2 is dropped.
  const char* stringFetched;
  bool sends;
};

class Parameters : public ::testing::TestWithParam<ParCase> {};

// Runs handler 1151 with fractional, negative and NaN parameters. The form must be complete in
// each case; the parameters only change which string is fetched and whether the command goes out.
TEST_P(Parameters, AreTakenByDroppingTheirFraction) {
  const ParCase& c = GetParam();
  setUp("report_kg.txt");
  // STRING 5 names the same control file as STRING 12, so the conversion succeeds with either and
  // the event's detail alone tells which was fetched.
  hostsim::setString(5, "control.txt");
  zt::control({1151, c.par2, c.par3});
  EXPECT_EQ(hostsim::events()[1].service, "GTSTRG");
  EXPECT_EQ(hostsim::events()[1].detail, c.stringFetched);
  EXPECT_EQ(hostsim::commands().size(), c.sends ? 1u : 0u);
  EXPECT_EQ(zt::readLines("form.txt").size(), 272u);
  EXPECT_TRUE(hostsim::errors().empty());
}

// The command goes out only when par3 truncates to 1: 1.7 does, while 0.99 gives 0 and 2.0 stays
// 2. Truncating rather than rounding also turns 5.99 into string 5.
INSTANTIATE_TEST_SUITE_P(Par, Parameters,
                         ::testing::Values(ParCase{"One", 12, 1.0, "12", true},
                                           ParCase{"OnePointSeven", 12.9, 1.7, "12", true},
                                           ParCase{"Two", 12, 2.0, "12", false},
                                           ParCase{"JustBelowOne", 12, 0.99, "12", false},
                                           ParCase{"MinusOne", 12, -1.0, "12", false},
                                           ParCase{"NotANumber", 12,
                                                   std::numeric_limits<double>::quiet_NaN(), "12",
                                                   false},
                                           ParCase{"StringFiveDotNinetyNine", 5.99, 1, "5", true}),
                         [](const auto& info) { return info.param.name; });

// ---- Early ends ----------------------------------------------------------------------------

TEST(EarlyEnd, ControlFileWithoutEndfileEndsQuietlyAndStaysAtItsEnd) {
  setUp("report_kg.txt");
  zt::writeFile("control.txt", "svcfile   report.txt\nvhifile   form.txt\n");
  zt::control({1151, 12, 1});
  EXPECT_FALSE(fs::exists("form.txt"));
  EXPECT_TRUE(hostsim::commands().empty());
  EXPECT_TRUE(hostsim::errors().empty());
  EXPECT_EQ(services(), (std::vector<std::string>{"KLV_GETENV", "GTSTRG"}));

  // Channel 68 still holds the file at its end: a completed file is not read again.
  zt::writeFile("control.txt", "svcfile   report.txt\nvhifile   form.txt\nendfile\n");
  // setUp is deliberately not repeated before this call, because the check depends on the state
  // the first call left behind.
  zt::control({1151, 12, 1});
  EXPECT_FALSE(fs::exists("form.txt"));
  EXPECT_TRUE(hostsim::commands().empty());
}

class MissingControlFile : public ::testing::TestWithParam<int> {};

TEST_P(MissingControlFile, IsReportedWithTheHandlersIdAndNoFileIsMade) {
  const int id = GetParam();
  setUp("report_kg.txt");
  hostsim::setString(12, "missing.txt");
  runHandler(id, {static_cast<double>(id), 12, 1});
  expectOneStop("COULD NOT OPEN FILE: missing.txt (No such file or directory)", id);
  EXPECT_FALSE(fs::exists("missing.txt"));
  EXPECT_FALSE(fs::exists("form.txt"));
  EXPECT_TRUE(hostsim::commands().empty());
  std::vector<std::string> calls = {"GTSTRG", "ERRMES"};
  // The list is written for 122; handler 1151 has its environment query in front.
  if (id == 1151) calls.insert(calls.begin(), "KLV_GETENV");
  EXPECT_EQ(services(), calls) << "no report read (GTGRAV), no command (MODIFY)";

  // Channel 68 is left free: once the file exists, the next call converts.
  zt::writeFile("missing.txt", data("control.txt"));
  runHandler(id, {static_cast<double>(id), 12, 1});
  // Still the one error of the first call: the log was not cleared, so the second call added none.
  EXPECT_EQ(hostsim::errors().size(), 1u);
  EXPECT_EQ(hostsim::commands().size(), 1u);
  EXPECT_TRUE(fs::exists("form.txt"));
}

INSTANTIATE_TEST_SUITE_P(Twins, MissingControlFile, ::testing::Values(1151, 122),
    zt::PrintedName());

class MissingReport : public ::testing::TestWithParam<int> {};

TEST_P(MissingReport, IsReportedWithId1151ByBothTwins) {
  const int id = GetParam();
  setUp("report_kg.txt");
  fs::remove("report.txt");
  runHandler(id, {static_cast<double>(id), 12, 1});
  // The id is 1151 even when 122 ran, unlike a control file that cannot be opened, which is
  // reported under the id of the handler called.
  expectOneStop("NO SVC FILE. CHECK MODEL.", 1151);
  EXPECT_FALSE(fs::exists("form.txt"));
  EXPECT_TRUE(hostsim::commands().empty());

  // The control file stays open after its "endfile" line: a second call reads on from there,
  // finds no further "endfile" and ends quietly, although the report now exists.
  zt::writeFile("report.txt", data("report_kg.txt"));
  runHandler(id, {static_cast<double>(id), 12, 1});
  EXPECT_EQ(hostsim::errors().size(), 1u);
  EXPECT_FALSE(fs::exists("form.txt"));
  EXPECT_FALSE(fs::exists("never-read.txt"));
}

INSTANTIATE_TEST_SUITE_P(Twins, MissingReport, ::testing::Values(1151, 122),
    zt::PrintedName());

TEST(EarlyEnd, UnreadableStringIsReportedWithItsIdAndNothingIsOpened) {
  setUp("report_kg.txt");
  hostsim::setStringUnreadable(12);
  zt::control({1151, 12, 1});
  // The id reported here is the number of the string, 12, and not that of the handler.
  expectOneStop("COULD NOT READ (STRING).", 12);
  EXPECT_EQ(services(), (std::vector<std::string>{"KLV_GETENV", "GTSTRG", "ERRMES"}));
  EXPECT_FALSE(fs::exists("form.txt"));
}

struct OpenCase {
  const char* name;
  int id;
  std::string controlName;
  std::string control;   // content of control.txt; empty: no file written
  std::string reported;  // the file the message names
};

class OpenFailure : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenFailure, IsReportedWithTheHandlersIdAndSendsNothing) {
  const OpenCase& c = GetParam();
  setUp("report_kg.txt");
  // Opening a directory as a file fails, which gives both the control file and the form a name
  // that exists but cannot be used.
  fs::create_directory("folder");
  hostsim::setString(12, c.controlName);
  // With an empty control the fixture file from setUp stays in place. It plays no part in those
  // cases, since their STRING 12 is empty or names the folder.
  if (!c.control.empty()) zt::writeFile("control.txt", c.control);
  runHandler(c.id, {static_cast<double>(c.id), 12, 1});
  ASSERT_EQ(hostsim::errors().size(), 1u);
  const auto& e = hostsim::errors()[0];
  EXPECT_EQ(e.flag, -1);
  // Only the start is compared, because the reason in brackets is left open. The bracket right
  // after the name still pins the name, an empty one included.
  EXPECT_TRUE(e.message.starts_with("COULD NOT OPEN FILE: " + c.reported + " (")) << e.message;
  EXPECT_EQ(e.id, c.id);
  EXPECT_EQ(e.endFlag, "STOP");
  EXPECT_TRUE(hostsim::commands().empty());
  EXPECT_FALSE(fs::exists("form.txt"));
  // The report is one in newtons, which needs gravity for its conversion, so the absence of GTGRAV
  // shows that the handler stopped before that point.
  for (const auto& event : hostsim::events()) EXPECT_NE(event.service, "GTGRAV");
}

INSTANTIATE_TEST_SUITE_P(
    Files, OpenFailure,
    ::testing::Values(OpenCase{"EmptyControlName", 1151, "", "", ""},
                      OpenCase{"ControlIsADirectory", 122, "folder", "", "folder"},
                      OpenCase{"FormIsADirectory", 1151, "control.txt",
                               "svcfile   report.txt\nvhifile   folder\nendfile\n", "folder"},
                      OpenCase{"FormNameEmpty", 122, "control.txt",
                               "svcfile   report.txt\nendfile\n", ""}),
    [](const auto& info) { return info.param.name; });

// ---- The total weight sent -----------------------------------------------------------------

struct WeightCase {
  const char* name;
  std::string total;  // the "Total weight" line
  double gravityZ;
  double par3;
  std::string message;  // empty: no report
  // The nine characters expected after "NUM =", or nullopt where no command may be sent.
  std::optional<std::string> command;
  const char* formTotal;
  const char* formFrontShare;
};

class TotalWeight : public ::testing::TestWithParam<WeightCase> {};

// Feeds a two-line report with a chosen total and gravity, then checks the error, the command and
// two fields of the form separately, since the form is written even when the command is withheld.
TEST_P(TotalWeight, NeverReachesTheModelAsANonNumber) {
  const WeightCase& c = GetParam();
  setUp("report_kg.txt");
  zt::writeFile("report.txt",
                c.total + "\n" + padded("    Front ground", 39) + "8826.0 4413.0 4413.0\n");
  // Set after setUp and before the conversion, which fetches it while working out the weight.
  hostsim::setGravity(0, 0, c.gravityZ);
  zt::control({1151, 12, c.par3});

  if (c.message.empty()) {
    EXPECT_TRUE(hostsim::errors().empty());
  } else {
    expectOneStop(c.message, 1151);
  }
  if (c.command) {
    ASSERT_EQ(hostsim::commands().size(), 1u);
    EXPECT_EQ(hostsim::commands()[0].text, padded("ARRAY/779, NUM =" + *c.command, 200));
  } else {
    EXPECT_TRUE(hostsim::commands().empty());
  }
  // The form is written whatever the weights, in the fields' own way.
  const auto form = zt::readLines("form.txt");
  // Without this ASSERT a missing or short form would let the loop below find no field and pass
  // without checking anything.
  ASSERT_EQ(form.size(), 272u);
  for (std::size_t i = 0; i + 1 < form.size(); ++i) {
    if (form[i] == "^field HTESTTOT") {
      EXPECT_EQ(form[i + 1], c.formTotal);
    }
    if (form[i] == "^field HTESTFP") {
      EXPECT_EQ(form[i + 1], c.formFrontShare);
    }
  }
}

// The unit in the label selects the conversion: a total in N is divided by gravity, one in Lbs is
// taken as it stands. Padding to 39 puts the number in column 40.
const std::string kNewtons = padded("    Total weight (N)", 39);
const std::string kPounds = padded("    Total weight (Lbs)", 39);

// The share is front over total as read: 8826 / 14710 gives 60.00, even with zero gravity, and
// 8826 / 0 gives Inf. A pound total of 12345.6 fits the form's eight characters with two decimals,
// but needs ten with the command's four, where nine are available. A zero or infinite weight is
// reported only when par3 asks for the command; otherwise only the form shows it.
INSTANTIATE_TEST_SUITE_P(
    Weights, TotalWeight,
    ::testing::Values(
        WeightCase{"Kilograms", kNewtons + "14710.0", -9806.65, 1, "", "1500.0025", " 1500.00",
                   "60.00"},
        WeightCase{"TooWideIsSentAsAsterisks", kPounds + "12345.6", -9806.65, 1, "", "*********",
                   "12345.60", "71.49"},
        WeightCase{"ZeroTotal", kNewtons + "0.0", -9806.65, 1,
                   "TOTAL WEIGHT IS ZERO. ARRAY/779 NOT SET.", std::nullopt, "    0.00", "  Inf"},
        WeightCase{"ZeroTotalInPounds", kPounds + "0.0", -9806.65, 1,
                   "TOTAL WEIGHT IS ZERO. ARRAY/779 NOT SET.", std::nullopt, "    0.00", "  Inf"},
        WeightCase{"ZeroTotalWithoutUpdate", kNewtons + "0.0", -9806.65, 0, "", std::nullopt,
                   "    0.00", "  Inf"},
        WeightCase{"ZeroGravity", kNewtons + "14710.0", 0.0, 1,
                   "GRAVITY Z IS ZERO. ARRAY/779 NOT SET.", std::nullopt, "    -Inf", "60.00"},
        WeightCase{"ZeroGravityWithoutUpdate", kNewtons + "14710.0", 0.0, 2, "", std::nullopt,
                   "    -Inf", "60.00"},
        WeightCase{"OverflowingTotal", kNewtons + "1.0E308", -0.001, 1,
                   "TOTAL WEIGHT IS NOT FINITE. ARRAY/779 NOT SET.", std::nullopt, "Infinity",
                   " 0.00"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
