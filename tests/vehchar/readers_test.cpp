// The conversion's readers and form writer as procedures: the control file and the report taken
// line by line, the unit conversion, and the form's value lines.
#include <gtest/gtest.h>
#include <hostsim/hostsim.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/library.h"
#include "textio/channels.h"
#include "vehchar/control.h"
#include "vehchar/form.h"
#include "vehchar/report.h"

namespace {

using vehchar::ConversionControl;
using vehchar::VehicleCharacteristics;
using V = VehicleCharacteristics;

// One 80-column record as the channel hands it over: blank-filled, cut after column 80.
textio::Record record(std::string_view text) {
  // Filling with blanks before copying means a short text leaves columns up to 80 blank and not
  // indeterminate. The std::min bound stops a longer text at column 80. Bytes are copied by
  // length, so a NUL inside a std::string reaches the reader like any other byte.
  textio::Record r;
  r.fill(' ');
  text.copy(r.data(), std::min(text.size(), r.size()));
  return r;
}

// Uses the full length of the text, so trailing blanks and NUL bytes stay in the result. Expected
// values therefore have to be padded to 80 columns before they are compared.
std::string str(const vehchar::Text& t) {
  return std::string(t.data(), t.size());
}

// A report line: the label from column 5, the number field from column 40.
std::string labelled(std::string label, std::string numbers) {
  // Four blanks put the label at column 5. Padding to 39 columns puts the first character of
  // numbers in column 40, so leading blanks inside numbers shift a value further right within the
  // number field.
  return zt::padded("    " + label, 39) + numbers;
}

// ---- Control file ----------------------------------------------------------------------------

struct ControlLineCase {
  const char* name;
  std::string line;
  // Expected return value of takeControlLine: true when the line ends the control file, false when
  // reading goes on, which includes lines whose key is not known.
  bool ends;
  std::string condesc;  // the condesc text afterwards, without its blank fill
};

class ControlLine : public ::testing::TestWithParam<ControlLineCase> {};

// Each case starts from a fresh ConversionControl, so an expected empty condesc also shows that an
// unmatched line leaves the text at its initial 80 blanks.
TEST_P(ControlLine, IsTakenByItsFirstEightColumns) {
  const ControlLineCase& c = GetParam();
  ConversionControl control;
  EXPECT_EQ(vehchar::takeControlLine(control, record(c.line)), c.ends);
  EXPECT_EQ(str(control.condesc), zt::padded(c.condesc, 80));
}

// The key takes columns 1 to 8, blank included, and the value starts at column 11. With one blank
// after "condesc", the D and e of "Design" fall in columns 9 and 10 and are lost, which leaves
// "sign load". The byte case gives its length of 14 explicitly (10 columns of key and blanks plus
// 4 bytes), because a plain literal would end at the NUL. In the last case 70 characters fill
// columns 11 to 80, and the 80-character text keeps ten blanks behind them.
INSTANTIATE_TEST_SUITE_P(
    Lines, ControlLine,
    ::testing::Values(
        ControlLineCase{"ValueFromColumn11", "condesc   Design load", false, "Design load"},
        ControlLineCase{"ValueFromColumn9LosesTwo", "condesc Design load", false, "sign load"},
        ControlLineCase{"LeadingBlanksKept", "condesc     Design", false, "  Design"},
        ControlLineCase{"UpperCaseKeyIsNoKey", "CONDESC   Design", false, ""},
        ControlLineCase{"ColonInColumn8IsNoKey", "condesc:  Design", false, ""},
        ControlLineCase{"KeyInColumn2IsNoKey", " condesc  Design", false, ""},
        ControlLineCase{"LongerWordIsNoKey", "condescr  Design", false, ""},
        ControlLineCase{"EndfileWithTextAfterIt", "endfile and more", true, ""},
        ControlLineCase{"EndfileAlone", "endfile", true, ""},
        ControlLineCase{"EndfileWithColonGoesOn", "endfile:", false, ""},
        ControlLineCase{"UpperCaseEndfileGoesOn", "ENDFILE", false, ""},
        ControlLineCase{"BytesKeptAsTheyAre", std::string("condesc   \xe9t\0\x7f", 14), false,
                        std::string("\xe9t\0\x7f", 4)},
        ControlLineCase{"SeventyColumnsAndTenBlanks", "condesc   " + std::string(69, 'x') + "y",
                        false, std::string(69, 'x') + "y"}),
    [](const auto& info) { return info.param.name; });

// Lines arrive in mixed order, with another key between the two afmdate lines, so each key must
// find its own text regardless of sequence. A later value replaces the whole earlier one. fileName
// drops the trailing blanks of a text, and a text that is all blank gives an empty name.
TEST(ControlFile, EveryKeyFillsItsOwnTextAndTheLastOfTwoWins) {
  ConversionControl control;
  for (const char* line : {"vehname   Name", "afmdate   first", "vehdesc   Model", "rr_h_wc   RRH",
                           "afmdate   second", "svcfile   report.txt  "}) {
    EXPECT_FALSE(vehchar::takeControlLine(control, record(line)));
  }
  EXPECT_EQ(str(control.vehname), zt::padded("Name", 80));
  EXPECT_EQ(str(control.vehdesc), zt::padded("Model", 80));
  EXPECT_EQ(str(control.rr_h_wc), zt::padded("RRH", 80));
  EXPECT_EQ(str(control.afmdate), zt::padded("second", 80));
  EXPECT_EQ(vehchar::fileName(control.svcfile), "report.txt");
  EXPECT_EQ(str(control.condesc), std::string(80, ' '));
  EXPECT_EQ(vehchar::fileName(control.vhifile), "");
}

struct ControlFileCase {
  const char* name;
  std::string content;
  // Expected result of readControl: true only if an endfile line was met before the file ran out.
  bool complete;
  std::string vhifile;
};

class ControlFile : public ::testing::TestWithParam<ControlFileCase> {};

// A missing endfile line shows up only in the return value. The values read until then are kept,
// and no case may leave an entry in hostsim::errors().
TEST_P(ControlFile, IsReadUpToItsEndfileLine) {
  const ControlFileCase& c = GetParam();
  zt::freshWorkdir();
  zt::writeFile("control.txt", c.content);
  ASSERT_TRUE(textio::open(68, "control.txt", textio::Mode::Read, 1151));
  ConversionControl control;
  EXPECT_EQ(vehchar::readControl(68, control), c.complete);
  EXPECT_EQ(vehchar::fileName(control.vhifile), c.vhifile);
  textio::close(68);
  EXPECT_TRUE(hostsim::errors().empty());
}

// Ten columns of key and blanks plus 70 characters make exactly 80, so IGNORED starts at column 81
// and must not reach the file name.
const std::string kLong = "vhifile   " + std::string(70, 'f') + "IGNORED";

// Both LF and CRLF end a line, and a last line needs neither. In RestOfLongLineIsNotALine the word
// endfile stands in columns 81 to 87: taken as a new line, it would stop the reading before
// vhifile and leave the name empty. A CR without LF is no line break, so in the last case the
// whole file is one record, its endfile is part of the value, and the result is incomplete.
INSTANTIATE_TEST_SUITE_P(
    Files, ControlFile,
    ::testing::Values(
        ControlFileCase{"LF", "vhifile   form.txt\nendfile\n", true, "form.txt"},
        ControlFileCase{"CRLF", "vhifile   form.txt\r\nendfile\r\n", true, "form.txt"},
        ControlFileCase{"LastLineWithoutLineBreak", "vhifile   form.txt\r\nendfile", true,
                        "form.txt"},
        ControlFileCase{"LinesAfterEndfileAreNotRead",
                        "vhifile   form.txt\nendfile\nvhifile   other.txt\n", true, "form.txt"},
        ControlFileCase{"NoEndfile", "vhifile   form.txt\n", false, "form.txt"},
        ControlFileCase{"Empty", "", false, ""},
        ControlFileCase{"LongLineCutAtColumn80", kLong + "\nendfile\n", true, std::string(70, 'f')},
        // The rest of a long line is not a line of its own.
        ControlFileCase{"RestOfLongLineIsNotALine",
                        zt::padded("x", 80) + "endfile\nvhifile   form.txt\nendfile\n", true,
                        "form.txt"},
        ControlFileCase{"NulAndHighBytes",
                        std::string("\0\xff\xfe\n", 4) + "vhifile   f\xe9.txt\nendfile\n", true,
                        "f\xe9.txt"},
        ControlFileCase{"EndfileOnALoneCR", "vhifile   form.txt\rendfile\r", false,
                        "form.txt\rendfile"}),
    [](const auto& info) { return info.param.name; });

// ---- Characteristics report ------------------------------------------------------------------

VehicleCharacteristics scan(const std::vector<std::string>& lines, bool* ended = nullptr) {
  // The scan object carries state from line to line, such as whether the rear heading has been
  // passed, so every call starts with a new one. finishReport is not called here: the values come
  // back as read, without unit conversion or percentages.
  vehchar::ReportScan s;
  bool going = true;
  for (const std::string& line : lines) {
    // The assignment inside the condition is intended: a false result means the report is
    // finished, and the remaining lines are never handed over.
    if (!(going = vehchar::takeReportLine(s, record(line)))) break;
  }
  // Set on every call that passes a pointer, so one flag can serve several scans. It stays false
  // when the lines simply ran out.
  if (ended) *ended = !going;
  return s.values;
}

// The heading must start at exactly column 30, hence the 29 blanks. After it, labels shared by
// both axles fill the rear fields.
const std::string kRear = zt::padded("", 29) + "REAR SUSPENSION";

struct ValueCase {
  const char* name;
  std::vector<std::string> lines;
  // A pointer to member lets one test body check whichever double field the case names.
  double V::*field;
  double expected;
};

class ReportValue : public ::testing::TestWithParam<ValueCase> {};

// The comparison is exact, so the reader must produce the same double as the literal in the case.
// An expected 0.0 stands for a field that was not set or whose number could not be read.
TEST_P(ReportValue, IsTakenAsTheLabelTableSays) {
  const ValueCase& c = GetParam();
  EXPECT_EQ(scan(c.lines).*c.field, c.expected);
}

// Total weight and Track width read one fixed field, columns 40 to 59. Blanks inside it are
// skipped, and digits without a point get six implied decimals: 1500 becomes 1500 / 1000000 =
// 0.0015. The other labels read a list of up to three numbers separated by blanks or commas, which
// stops at the first text and leaves the rest zero. In NumberCutAtColumn80 the padding ends at
// column 78, so only the 44 of 4499 fits into columns 79 and 80.
INSTANTIATE_TEST_SUITE_P(
    Values, ReportValue,
    ::testing::Values(
        ValueCase{
            "FixedFieldWithPoint", {labelled("Total weight", "1500.")}, &V::totalWeight, 1500.0},
        ValueCase{"FixedFieldImpliedDecimals",
                  {labelled("Total weight", "1500")},
                  &V::totalWeight,
                  0.0015},
        ValueCase{"FixedFieldBlanksIgnored",
                  {labelled("Total weight", " 15 00.5")},
                  &V::totalWeight,
                  1500.5},
        ValueCase{"FixedFieldEndsAtColumn59",
                  {labelled("Track width", zt::padded("1524.0", 20) + " 99")},
                  &V::frontTrack,
                  1524.0},
        ValueCase{"FixedFieldWithText", {labelled("Track width", "wide")}, &V::frontTrack, 0.0},
        ValueCase{"FrontTrackBeforeRear",
                  {labelled("Track width", "1500."), kRear},
                  &V::frontTrack,
                  1500.0},
        ValueCase{"RearTrackAfterRear",
                  {labelled("Track width", "1500."), kRear, labelled("Track width", "1520.")},
                  &V::rearTrack,
                  1520.0},
        ValueCase{"FrontTrackKeptInRear",
                  {labelled("Track width", "1500."), kRear, labelled("Track width", "1520.")},
                  &V::frontTrack,
                  1500.0},
        ValueCase{"SecondFrontTrackReplacesFirst",
                  {labelled("Track width", "1500."), labelled("Track width", "1510.")},
                  &V::frontTrack,
                  1510.0},
        ValueCase{"TrackWidthFollowedByCharacterIsNoLabel",
                  {labelled("Track widths", "1500.")},
                  &V::frontTrack,
                  0.0},
        ValueCase{"LabelFromColumn5Only",
                  {"   " + labelled("Track width", "1500.")},
                  &V::frontTrack,
                  0.0},
        ValueCase{"RearGroundWithOneBlankIsNoLabel",
                  {labelled("Rear ground", "600 300 300")},
                  &V::rearAxleWeight,
                  0.0},
        ValueCase{"RearGround",
                  {labelled("Rear  ground", "600 300.5 299.5")},
                  &V::rearRightWeight,
                  299.5},
        ValueCase{"FrontGroundInRearSection",
                  {kRear, labelled("Front ground", "900 450 450")},
                  &V::frontAxleWeight,
                  900.0},
        ValueCase{"CommasAndTrailingText",
                  {labelled("Front ground", "900.0,450.5 449.5 N N")},
                  &V::frontRightWeight,
                  449.5},
        ValueCase{"ThirdNumberMissingIsZero",
                  {labelled("Front ground", "900.0 450.5")},
                  &V::frontRightWeight,
                  0.0},
        ValueCase{"NumbersBeforeTextAreTaken",
                  {labelled("Front ground", "900.0 450.5 heavy")},
                  &V::frontLeftWeight,
                  450.5},
        ValueCase{"TextWhereANumberIsDue",
                  {labelled("Front ground", "900.0 n/a 449.5")},
                  &V::frontRightWeight,
                  0.0},
        ValueCase{"TextBeforeColumn40IsNotRead",
                  {"    Front ground 900 450 450"},
                  &V::frontAxleWeight,
                  0.0},
        ValueCase{"NumberCutAtColumn80",
                  {labelled("Front ground", zt::padded("900 450", 39) + "4499")},
                  &V::frontRightWeight,
                  44.0},
        ValueCase{"WheelbaseNumbers",
                  {labelled("Wheelbase", "2700 2701.5 2698.5")},
                  &V::leftWheelbase,
                  2701.5},
        ValueCase{"TireRadiusSecondNumberIsLeft",
                  {labelled("Static loaded tire radius", "310 310.5 309.5")},
                  &V::frontLeftTireRadius,
                  310.5},
        ValueCase{"RearTireRadius",
                  {kRear, labelled("Static loaded tire radius", "312 312.5 311.5")},
                  &V::rearRightTireRadius,
                  311.5},
        ValueCase{"FrontToe", {labelled("Toe Angle", "0.04 0.12 -0.08")}, &V::frontRightToe, -0.08},
        ValueCase{
            "RearToe", {kRear, labelled("Toe Angle", "0.2 0.11 0.09")}, &V::rearLeftToe, 0.11},
        ValueCase{
            "FrontCaster", {labelled("Caster Angle", "4.5 4.52 4.48")}, &V::rightCaster, 4.48},
        ValueCase{"CasterNeedsItsFourBlanks",
                  {labelled("Caster Angle(deg)", "4.5 4.52 4.48")},
                  &V::rightCaster,
                  0.0},
        ValueCase{
            "FrontCasterDoesNotEndReading",
            {labelled("Caster Angle", "4.5 4.52 4.48"), labelled("Camber Angle", "-1 -0.52 -0.48")},
            &V::frontLeftCamber,
            -0.52},
        ValueCase{"RearCamber",
                  {kRear, labelled("Camber Angle", "-2 -1.02 -0.98")},
                  &V::rearRightCamber,
                  -0.98},
        ValueCase{
            "Kingpin", {labelled("Kingpin Angle", "12.5 12.48 12.52")}, &V::leftKingpin, 12.48},
        ValueCase{"RearCasterEndsReading",
                  {kRear, labelled("Caster Angle", "0 0 0"), labelled("Camber Angle", "-2 -1 -1")},
                  &V::rearLeftCamber,
                  0.0},
        ValueCase{"RearKingpinEndsReading",
                  {kRear, labelled("Kingpin Angle", "0 0 0"), labelled("Toe Angle", "0 0.1 0.1")},
                  &V::rearLeftToe,
                  0.0},
        ValueCase{"RearHeadingInALabelledLineIsNoHeading",
                  {zt::padded("    Track width", 29) + "REAR SUSPENSION",
                   labelled("Track width", "1510.")},
                  &V::frontTrack,
                  1510.0},
        ValueCase{"RearHeadingElsewhereIsNoHeading",
                  {zt::padded("", 28) + "REAR SUSPENSION", labelled("Track width", "1510.")},
                  &V::frontTrack,
                  1510.0},
        ValueCase{"NulAndHighBytesMatchNothing",
                  {std::string("    Track width\0\xff", 17) + zt::padded("", 22) + "1510."},
                  &V::frontTrack,
                  0.0}),
    [](const auto& info) { return info.param.name; });

// The same Caster Angle line is used in both scans and only its place changes. After the rear
// heading it stops the reading, before the heading it is an ordinary front value. A scan that
// stopped at every caster line would lose the whole rear section.
TEST(Report, RearCasterLineEndsTheReading) {
  bool ended = false;
  scan({kRear, labelled("Caster Angle", "0 0 0"), labelled("Camber Angle", "-2 -1 -1")}, &ended);
  EXPECT_TRUE(ended);
  scan({labelled("Caster Angle", "0 0 0"), kRear, labelled("Camber Angle", "-2 -1 -1")}, &ended);
  EXPECT_FALSE(ended);
}

struct UnitCase {
  const char* name;
  std::vector<std::string> lines;
  // Expected poundUnits after the scan. It is true until a Total weight line without "Lbs" clears
  // it, and a later line with "Lbs" does not set it again.
  bool pound;
  double total;
};

class WeightUnits : public ::testing::TestWithParam<UnitCase> {};

TEST_P(WeightUnits, ArePoundsOnlyWhileEveryTotalWeightLineSaysLbs) {
  const UnitCase& c = GetParam();
  const VehicleCharacteristics v = scan(c.lines);
  EXPECT_EQ(v.poundUnits, c.pound);
  EXPECT_EQ(v.totalWeight, c.total);
}

// "Lbs" counts only when it lies wholly within columns 1 to 40 and is spelled in exactly this
// case. Padding to 37 puts it in columns 38 to 40, which still counts; padding to 38 moves its
// last letter to column 41, which does not. The unit flag and the number are independent: each
// Total weight line replaces the total, so NewtonsThenLbs ends with 3300 while the mode stays
// non-pound.
INSTANTIATE_TEST_SUITE_P(
    Lines, WeightUnits,
    ::testing::Values(
        UnitCase{"LbsInLabel", {labelled("Total weight (Lbs)", "3300.")}, true, 3300.0},
        // Its "s" lies in the number field, which then holds no number.
        UnitCase{
            "LbsInColumns38To40", {zt::padded("    Total weight", 37) + "Lbs 3300."}, true, 0.0},
        UnitCase{
            "LbsCrossingColumn40", {zt::padded("    Total weight", 38) + "Lbs 3300."}, false, 0.0},
        UnitCase{"LbsAfterColumn40",
                 {labelled("Total weight", zt::padded("3300.", 21) + "Lbs")},
                 false,
                 3300.0},
        UnitCase{"LowerCase", {labelled("Total weight (lbs)", "3300.")}, false, 3300.0},
        UnitCase{"UpperCase", {labelled("Total weight (LBS)", "3300.")}, false, 3300.0},
        UnitCase{"NoTotalWeightLine", {labelled("Front ground", "1 2 3")}, true, 0.0},
        UnitCase{"LbsThenNewtons",
                 {labelled("Total weight (Lbs)", "3300."), labelled("Total weight (N)", "14710.")},
                 false,
                 14710.0},
        UnitCase{"NewtonsThenLbs",
                 {labelled("Total weight (N)", "14710."), labelled("Total weight (Lbs)", "3300.")},
                 false,
                 3300.0}),
    [](const auto& info) { return info.param.name; });

// The axle weights add up to the total, which gives round shares: 900 / 1500 is 60 percent and 600
// / 1500 is 40. Left and right lengths differ, so a mixed-up side would be noticed. Fields not set
// here keep their defaults.
VehicleCharacteristics sample(bool pound) {
  VehicleCharacteristics v;
  v.poundUnits = pound;
  v.totalWeight = 1500;
  v.frontAxleWeight = 900;
  v.frontLeftWeight = 450;
  v.frontRightWeight = 450;
  v.rearAxleWeight = 600;
  v.rearLeftWeight = 300;
  v.rearRightWeight = 300;
  v.wheelbase = 100;
  v.leftWheelbase = 101;
  v.rightWheelbase = 99;
  v.frontTrack = 60;
  v.rearTrack = 61;
  v.frontLeftTireRadius = 12;
  v.frontRightTireRadius = 12.5;
  v.rearLeftTireRadius = 13;
  v.rearRightTireRadius = 13.5;
  v.frontLeftToe = 0.1;
  v.leftCaster = 4.5;
  v.rearRightCamber = -1.0;
  return v;
}

// The conversion uses the single-precision value of 25.4 widened to double. With it a track of 60
// inches becomes about 1523.999977 and not 1524, so the exact comparisons below would fail with a
// double-precision 25.4.
constexpr double kInch = 25.399999618530273;

TEST(ReportUnits, PoundModeConvertsEveryLengthFromInches) {
  static_assert(kInch == static_cast<double>(25.4f));
  VehicleCharacteristics v = sample(true);
  // A gravity of zero is passed on purpose: in pound mode the weights must not be divided by it,
  // otherwise the checks below would meet infinities.
  vehchar::finishReport(v, 0.0);
  EXPECT_EQ(v.frontTrack, 60 * kInch);
  EXPECT_EQ(v.rearTrack, 61 * kInch);
  EXPECT_EQ(v.wheelbase, 100 * kInch);
  // The side wheelbases and tire radii are lengths in the same report as well.
  EXPECT_EQ(v.leftWheelbase, 101 * kInch);
  EXPECT_EQ(v.rightWheelbase, 99 * kInch);
  EXPECT_EQ(v.frontLeftTireRadius, 12 * kInch);
  EXPECT_EQ(v.frontRightTireRadius, 12.5 * kInch);
  EXPECT_EQ(v.rearLeftTireRadius, 13 * kInch);
  EXPECT_EQ(v.rearRightTireRadius, 13.5 * kInch);
  // Weights stay in pounds, angles as read.
  EXPECT_EQ(v.totalWeight, 1500);
  EXPECT_EQ(v.frontLeftWeight, 450);
  EXPECT_EQ(v.rearRightWeight, 300);
  EXPECT_EQ(v.frontLeftToe, 0.1);
  EXPECT_EQ(v.leftCaster, 4.5);
  EXPECT_EQ(v.frontWeightPercent, 60.0);
  EXPECT_EQ(v.rearWeightPercent, 40.0);
}

TEST(ReportUnits, KilogramModeDividesTheWeightsByGravity) {
  VehicleCharacteristics v = sample(false);
  vehchar::finishReport(v, -9806.65);
  // Gravity comes in as a negative number, and dividing by -1000 turns -9806.65 into 9.80665, so
  // the weights stay positive: 1500 becomes about 152.957. The expression is written as a division
  // to reach the same rounding that the exact comparisons rely on.
  const double g = -9806.65 / -1000.0;
  EXPECT_EQ(v.totalWeight, 1500 / g);
  EXPECT_EQ(v.frontAxleWeight, 900 / g);
  EXPECT_EQ(v.frontLeftWeight, 450 / g);
  EXPECT_EQ(v.frontRightWeight, 450 / g);
  EXPECT_EQ(v.rearAxleWeight, 600 / g);
  EXPECT_EQ(v.rearLeftWeight, 300 / g);
  EXPECT_EQ(v.rearRightWeight, 300 / g);
  // Shares come from the weights as read; lengths stay as read.
  EXPECT_EQ(v.frontWeightPercent, 60.0);
  EXPECT_EQ(v.rearWeightPercent, 40.0);
  EXPECT_EQ(v.frontTrack, 60);
  EXPECT_EQ(v.leftWheelbase, 101);
  EXPECT_EQ(v.rearRightTireRadius, 13.5);
  EXPECT_EQ(v.gravityZ, -9806.65);
}

// Nothing guards the divisions, so a report without a total weight yields IEEE results: 900 / 0 is
// infinite and 0 / 0 is NaN. Zero gravity does the same to the weights. Here 0.0 / -1000.0 is
// negative zero, which makes the front axle weight negative infinity; std::isinf accepts either
// sign.
TEST(ReportUnits, ZeroTotalAndZeroGravityGiveNonFiniteValues) {
  VehicleCharacteristics v;
  v.poundUnits = false;
  v.frontAxleWeight = 900;
  vehchar::finishReport(v, 0.0);
  EXPECT_TRUE(std::isinf(v.frontWeightPercent));
  EXPECT_TRUE(std::isnan(v.rearWeightPercent));
  EXPECT_TRUE(std::isnan(v.totalWeight));
  EXPECT_TRUE(std::isinf(v.frontAxleWeight));
}

struct ReportFileCase {
  const char* name;
  std::string content;
  double frontTrack;
  // Whether reading the report must request gravity from the host, which is needed only when the
  // weights are not in pounds.
  bool gravityAsked;
};

class ReportFile : public ::testing::TestWithParam<ReportFileCase> {};

TEST_P(ReportFile, IsReadFromItsChannelWhateverItsBytes) {
  const ReportFileCase& c = GetParam();
  zt::freshWorkdir();
  zt::writeFile("report.txt", c.content);
  ASSERT_TRUE(textio::open(69, "report.txt", textio::Mode::Read, 1151));
  // Unlike scan(), readReport also applies the unit conversion, so the expected track is the
  // finished value.
  const VehicleCharacteristics v = vehchar::readReport(69);
  textio::close(69);
  EXPECT_EQ(v.frontTrack, c.frontTrack);
  // The emptiness test has to come first, because back() on an empty list is undefined. Only the
  // newest event is looked at, so the gravity request must be the last service call of the read.
  const bool asked = !hostsim::events().empty() && hostsim::events().back().service == "GTGRAV";
  EXPECT_EQ(asked, c.gravityAsked);
}

const std::string kTrack = labelled("Track width", "1500.");
// Has no "Lbs" in its label, so it switches off pound mode. Cases that include it expect the track
// as read and a gravity request.
const std::string kNewtons = labelled("Total weight", "14710.");

// In LongLinesCutAtColumn80 the padding of 41 fills columns 40 to 80, so the 77777 lies beyond the
// cut. In NulAndHighBytes the odd bytes of the first line do no harm to the lines after it, but
// the NUL and high byte within the track's own number field make that number unreadable, hence
// 0.0.
INSTANTIATE_TEST_SUITE_P(
    Files, ReportFile,
    ::testing::Values(
        ReportFileCase{"Empty", "", 0.0, false},
        ReportFileCase{"LF", kNewtons + "\n" + kTrack + "\n", 1500.0, true},
        ReportFileCase{"CRLF", kNewtons + "\r\n" + kTrack + "\r\n", 1500.0, true},
        ReportFileCase{"LastLineWithoutLineBreak", kNewtons + "\n" + kTrack, 1500.0, true},
        // Pound mode: no "Total weight" line, so the track is converted and gravity not asked.
        ReportFileCase{"InchesWithoutTotalWeight", kTrack + "\n", 1500.0 * kInch, false},
        ReportFileCase{"LongLinesCutAtColumn80",
                       kNewtons + std::string(200, '9') + "\n" +
                           labelled("Track width", zt::padded("1500.", 41) + "77777") + "\n",
                       1500.0, true},
        ReportFileCase{"NulAndHighBytes",
                       std::string("\0\0\xff\xfe\x80\n", 6) + kNewtons + "\n" +
                           labelled("Track width", std::string("1500.\0\xe9", 7)) + "\n",
                       0.0, true}),
    [](const auto& info) { return info.param.name; });

// ---- Form ------------------------------------------------------------------------------------

std::vector<std::string> writtenForm(const ConversionControl& control,
                                     const VehicleCharacteristics& v) {
  // Every form is written into a fresh directory, so the lines read back come from this call
  // alone. The inner block closes the channel and ends the CallScope before the file is read.
  zt::freshWorkdir();
  {
    textio::CallScope call;
    EXPECT_TRUE(textio::open(67, "form.txt", textio::Mode::CreateOrOverwrite, 1151));
    vehchar::writeForm(67, control, v, "CAE_Tag");
    textio::close(67);
  }
  return zt::readLines("form.txt");
}

// The value lines that follow every occurrence of a directive.
std::vector<std::string> valuesAfter(const std::vector<std::string>& form,
                                     const std::string& directive) {
  std::vector<std::string> values;
  // The bound i + 1 < size keeps form[i + 1] valid and, unlike size() - 1, does not wrap around
  // for an empty form. The following line is taken whatever it is, so a directive without a value
  // yields the next directive.
  for (std::size_t i = 0; i + 1 < form.size(); ++i) {
    if (form[i] == directive) values.push_back(form[i + 1]);
  }
  return values;
}

struct FieldCase {
  const char* name;
  double V::*field;
  double value;
  const char* directive;
  const char* line;
};

class FormField : public ::testing::TestWithParam<FieldCase> {};

// Comparing with a one-element list also proves that the directive occurs exactly once. The line
// count must hold for every value, including those that overflow their field.
TEST_P(FormField, IsWrittenInItsFixedPointField) {
  const FieldCase& c = GetParam();
  VehicleCharacteristics v;
  v.*c.field = c.value;
  const auto form = writtenForm(ConversionControl{}, v);
  ASSERT_EQ(form.size(), vehchar::kFormLines);
  EXPECT_EQ(valuesAfter(form, c.directive), std::vector<std::string>{c.line});
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Values are right-aligned in a fixed width, and one that does not fit is replaced by asterisks
// across that width. An angle has 7 columns with 4 decimals: -0.2500 just fits, -12.5000 needs 8.
// A percentage has 5 columns with 2 decimals, so 100.00 is already too wide. 300.125 is exact in
// binary and lies halfway between two results; it is written as 300.12, the even neighbour.
// Infinity fills all 8 weight columns.
INSTANTIATE_TEST_SUITE_P(
    Fields, FormField,
    ::testing::Values(
        FieldCase{"Track", &V::frontTrack, 1524, "^field FTRACKRIG", " 1524.00"},
        FieldCase{"AngleNegative", &V::leftKingpin, -0.25, "^field LFKPITST", "-0.2500"},
        FieldCase{"AnglePositive", &V::rearRightToe, 0.25, "^field RRTOETST", " 0.2500"},
        FieldCase{"AngleTooWide", &V::rightCaster, -12.5, "^field RFCASTST", "*******"},
        FieldCase{"Radius", &V::rearLeftTireRadius, 310.5, "^field LRSLRTEST", "310.500"},
        FieldCase{"RadiusTooWide", &V::frontRightTireRadius, 1000, "^field RFSLRTEST", "*******"},
        FieldCase{"Percent", &V::frontWeightPercent, 60, "^field HTESTFP", "60.00"},
        FieldCase{"PercentTooWide", &V::rearWeightPercent, 100, "^field HTESTRP", "*****"},
        FieldCase{"PercentNaN", &V::frontWeightPercent, kNaN, "^field HTESTFP", "  NaN"},
        FieldCase{"WeightInfinite", &V::totalWeight, kInf, "^field HTESTTOT", "Infinity"},
        FieldCase{"Weight", &V::rearLeftWeight, 300.125, "^field HTESTLR", "  300.12"},
        FieldCase{"SideWheelbase", &V::rightWheelbase, 2698.75, "^field RWBASERIG", " 2698.75"}),
    [](const auto& info) { return info.param.name; });

// The average track is (1500 + 1520) / 2 = 1510. The side wheelbases are left at their defaults,
// so AVGWBRIG showing 2700 proves that it prints the wheelbase itself and not a mean of the two
// sides. Index 0 picks the first occurrence of a directive, the one that carries a value.
TEST(Form, TracksAppearOnPageOneAndFiveWithTheirMean) {
  VehicleCharacteristics v;
  v.frontTrack = 1500;
  v.rearTrack = 1520;
  v.wheelbase = 2700;
  const auto form = writtenForm(ConversionControl{}, v);
  EXPECT_EQ(valuesAfter(form, "^field HFTRACK")[0], " 1500.00");
  EXPECT_EQ(valuesAfter(form, "^field HRTRACK")[0], " 1520.00");
  EXPECT_EQ(valuesAfter(form, "^field RTRACKRIG"), std::vector<std::string>{" 1520.00"});
  EXPECT_EQ(valuesAfter(form, "^field AVGTRACKRIG"), std::vector<std::string>{" 1510.00"});
  EXPECT_EQ(valuesAfter(form, "^field AVGWBRIG"), std::vector<std::string>{" 2700.00"});
  // Page 5 lists HFTRACK, HRTRACK and HWHLBASE again, empty.
  EXPECT_EQ(valuesAfter(form, "^field HWHLBASE"),
            (std::vector<std::string>{" 2700.00", "^field FTRACKRIG"}));
}

TEST(Form, BlankTextsGiveLinesOfEightyBlanksAndUnitsFollowTheMode) {
  ConversionControl control;
  control.vehname = vehchar::blankText();
  // The VEHDESC lines of the form are filled from vehname, so a single letter here must appear
  // there, followed by 79 blanks that are kept in the file.
  control.vehname[0] = 'N';
  VehicleCharacteristics v;
  v.poundUnits = false;
  auto form = writtenForm(control, v);
  ASSERT_EQ(form.size(), vehchar::kFormLines);
  EXPECT_EQ(valuesAfter(form, "^field CONFIGDESC"),
            std::vector<std::string>(4, std::string(80, ' ')));
  EXPECT_EQ(valuesAfter(form, "^field VEHDESC"), std::vector<std::string>(4, zt::padded("N", 80)));
  EXPECT_EQ(valuesAfter(form, "^field HWTUNITS"), std::vector<std::string>{"kg"});
  // Only the mode changes between the two forms. The length unit is mm in pound mode too, in line
  // with finishReport converting inches to millimetres while it leaves the weights in pounds.
  v.poundUnits = true;
  form = writtenForm(control, v);
  EXPECT_EQ(valuesAfter(form, "^field HWTUNITS"), std::vector<std::string>{"Lbs"});
  EXPECT_EQ(valuesAfter(form, "^global HLINUNIT"), std::vector<std::string>{"mm"});
  EXPECT_EQ(valuesAfter(form, "^field HLINUNIT"), std::vector<std::string>(4, "mm"));
  EXPECT_EQ(valuesAfter(form, "^global VEHNUM"), std::vector<std::string>{"CAE_Tag"});
  EXPECT_EQ(valuesAfter(form, "^field VEHNUM"), std::vector<std::string>(4, "CAE_Tag"));
  // The repeated DTCONF directive: both lines, then page 2.
  EXPECT_EQ(valuesAfter(form, "^field DTCONF"),
            (std::vector<std::string>{"^field DTCONF", "^page 2"}));
}

}  // namespace
