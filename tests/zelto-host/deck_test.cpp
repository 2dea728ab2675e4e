/*
 * Feeds deck text to parse and checks what comes back: the typed statements with their line
 * numbers, and the exact wording of each error. One table of bad lines and one table of single
 * settings drive the parameterized tests. The settings table also goes through settings::read, so
 * a deck and the command line are held to the same values and refusals. Car files are a second
 * step after parsing: takeCarFiles works on the parsed deck, and carValues then tells the value of
 * each vehicle parameter and its origin. The texts are literals, apart from the car files written
 * to a temporary folder.
 */
#include "deck/deck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "deck/car_file.h"
#include "deck/settings.h"
#include "deck/sources.h"
#include "support/names.h"
#include "sys/error.h"
#include "sys/text.h"

namespace {

using namespace deck;

// For a deck that should hold exactly one statement, of kind T. The two expectations let the test
// go on, but at(0) throws when there is no statement and std::get throws when it is of another
// kind, which googletest reports as a failure. The reference points into p, so p must outlive it.
template <typename T>
const T& only(const Parsed& p) {
  // The message after << is evaluated only when the expectation fails, so front() is never called
  // on an empty list.
  EXPECT_TRUE(p.errors.empty()) << p.errors.front().message;
  EXPECT_EQ(p.deck.statements.size(), 1u);
  return std::get<T>(p.deck.statements.at(0).body);
}

// The order of the lines matters: request 30 and variable 40 must stand before the lines that
// switch them off and on, since parse refuses an id not yet defined.
TEST(DeckParse, ReadsEveryStatementKind) {
  const Parsed p = parse(
      "! a comment line\n"
      "STRING 12 test data.tdt   ! a file name with a blank\n"
      "string 13 \"  keeps ! and # and blanks  \"\r\n"
      "array 777 1.5, -2 3e2\n"
      "gravity 0 0 -9806.65\n"
      "marker 11 1200 0 350\n"
      "marker 12 1 2 3 0.1 0.2 0.3\n"
      "answer az 1 2 vehicle\n"
      "answer TACC 3 4 3 constant 0 1000 0\n"
      "answer DX 10 table 0 5; 2 7\n"
      "vehicle mass=1500 speed = 100\n"
      "steer ramp rate=-13.5 delay=0.5\n"
      "steer fishhook array=777 scale=6.5 direction=right\n"
      "steer none\n"
      "request 30 1155 1 2 3 4 3 1\n"
      "variable 40 1101 21 22 1 nan\n"
      "deactivate request 30\n"
      "activate variable 40\n"
      "control 1153.0 12 1 +1\n"
      "simulate end=4 step=0.05\n"
      "input data/conv.ctl\n"
      "settle\n"
      "tilt\n"
      "tilt rate=0.2\n");
  ASSERT_TRUE(p.errors.empty()) << p.errors.front().message;
  const auto& s = p.deck.statements;
  // Has to be an ASSERT: the lines below index s without a bounds check. A statement added in the
  // middle of the deck shifts all the indices after it.
  ASSERT_EQ(s.size(), 23u);
  EXPECT_EQ(s[0].line, 2);
  // Without quotes the text keeps its inner blank but loses the trailing comment and the blanks
  // before it. Within quotes, as in the next check, the outer blanks, ! and # are all part of the
  // text.
  EXPECT_EQ(std::get<StringStatement>(s[0].body).text, "test data.tdt");
  EXPECT_EQ(std::get<StringStatement>(s[1].body).text, "  keeps ! and # and blanks  ");
  // Commas and blanks both separate values, and 3e2 is read as 300. Exact comparison of doubles
  // works here because these decimals convert to the same double in the deck and in the test.
  EXPECT_EQ(std::get<ArrayStatement>(s[2].body).values, (std::vector<double>{1.5, -2, 300}));
  EXPECT_EQ(std::get<GravityStatement>(s[3].body).vector[2], -9806.65);
  // Marker 11 gives only its position, so its orientation is zero. Marker 12 gives all six
  // numbers, and 0.3 is the last angle.
  EXPECT_EQ(std::get<MarkerStatement>(s[4].body).orientation[0], 0.0);
  EXPECT_EQ(std::get<MarkerStatement>(s[5].body).orientation[2], 0.3);
  const auto& az = std::get<AnswerStatement>(s[6].body);
  // Written az in the deck: function names are taken in any case and stored in capitals.
  EXPECT_EQ(az.function, "AZ");
  EXPECT_EQ(az.ids, (std::vector<int>{1, 2}));
  EXPECT_TRUE(std::holds_alternative<FromVehicle>(az.source));
  EXPECT_EQ(std::get<Constant>(std::get<AnswerStatement>(s[7].body).source).values,
            (std::vector<double>{0, 1000, 0}));
  // In "0 5; 2 7" the first number of each point is its time and the rest are its values. DX has
  // one value per point, so times are 0 and 2 and the second row is just 7.
  const auto& table = std::get<Table>(std::get<AnswerStatement>(s[8].body).source);
  EXPECT_EQ(table.times, (std::vector<double>{0, 2}));
  EXPECT_EQ(table.values[1], (std::vector<double>{7}));
  const auto& v = std::get<VehicleStatement>(s[9].body).settings;
  ASSERT_EQ(v.size(), 2u);
  // Settings keep the order of the line, so speed comes second. Blanks around its equals sign do
  // not matter.
  EXPECT_EQ(v[1].first, vehicle::Parameter{&vehicle::Parameters::speed});
  EXPECT_EQ(v[1].second, 100.0);
  const auto& ramp = std::get<vehicle::Ramp>(std::get<SteerStatement>(s[10].body).steer);
  EXPECT_EQ(ramp.rate, -13.5);
  EXPECT_EQ(ramp.delay, 0.5);
  // This fishhook takes its amplitude from ARRAY/777 times 6.5 instead of a fixed number of
  // degrees. The parser only records the id and the factor, and no array 777 has to hold a
  // sensible amplitude here.
  const auto& hook = std::get<SteerStatement>(s[11].body);
  EXPECT_EQ(hook.amplitudeArray, 777);
  EXPECT_EQ(hook.scale, 6.5);
  // Steering is positive counter-clockwise, so a first turn to the right is stored as -1.
  EXPECT_EQ(std::get<vehicle::Fishhook>(hook.steer).direction, -1.0);
  // The function id 1155 is the first PAR value. The REQUEST's own id, 30, is not among them.
  EXPECT_EQ(std::get<RequestStatement>(s[13].body).par,
            (std::vector<double>{1155, 1, 2, 3, 4, 3, 1}));
  // A PAR list may hold nan, which an array statement refuses. NaN is not equal to itself, so the
  // value needs isnan and not EXPECT_EQ.
  EXPECT_TRUE(std::isnan(std::get<VariableStatement>(s[14].body).par.back()));
  EXPECT_FALSE(std::get<ActivationStatement>(s[15].body).active);
  // The flag tells the two kinds apart: true for a request, false for a variable.
  EXPECT_FALSE(std::get<ActivationStatement>(s[16].body).request);
  // A function id written as 1153.0 and a value with a plus sign read as plain 1153 and 1.
  EXPECT_EQ(std::get<ControlStatement>(s[17].body).par, (std::vector<double>{1153, 12, 1, 1}));
  EXPECT_EQ(std::get<SimulateStatement>(s[18].body).step, 0.05);
  EXPECT_EQ(std::get<InputStatement>(s[19].body).path, "data/conv.ctl");
  EXPECT_TRUE(std::holds_alternative<SettleStatement>(s[20].body));
  // A tilt without a rate gets the default of 0.5 deg/s; the next statement sets its own.
  EXPECT_EQ(std::get<TiltStatement>(s[21].body).rate, 0.5);
  EXPECT_EQ(std::get<TiltStatement>(s[22].body).rate, 0.2);
}

// A deck may have good lines before the bad one where the error depends on them, such as an
// earlier end time or a REQUEST of the same number.
struct BadLine {
  const char* deck;  // the last line is the one in error
  const char* message;
};

// googletest finds this by argument-dependent lookup and shows a case by its deck text; without it
// a struct is shown as raw bytes.
void PrintTo(const BadLine& b, std::ostream* os) {
  *os << b.deck;
}

class DeckError : public ::testing::TestWithParam<BadLine> {};

// One mistake must give one error, so a line that fails must not cause further errors. The message
// is compared whole: rewording it in the parser, or adding a statement keyword to its list, means
// changing the table too.
TEST_P(DeckError, NamesTheLineAndWhatWasExpected) {
  const std::string text = GetParam().deck;
  const Parsed p = parse(text);
  ASSERT_EQ(p.errors.size(), 1u);
  int lines = 1;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(p.errors[0].line, lines);
  EXPECT_EQ(p.errors[0].message, GetParam().message);
}

// The cases pin down limits as well as wording. A close misspelling gets a suggestion, while
// "flip" or "weight" gets none. A unit is guessed only where it fits: 1580 as mm is 1.58 m, inside
// 0.8 to 2.6, but a speed of 0.08 gets no hint. REQUEST id 2147483648 is one more than a 32-bit
// int holds and is refused, not wrapped. A key given twice is an error, so neither value silently
// wins.
INSTANTIATE_TEST_SUITE_P(
    Lines, DeckError,
    ::testing::Values(
        // A misspelt statement or word is named with the one meant.
        BadLine{
            "simulte end=1 step=0.1",
            "expected a statement (string, array, gravity, marker, answer, vehicle, steer, settle, "
            "tilt, request, variable, activate, deactivate, control, simulate or input), "
            "found \"simulte\"; did you mean simulate?"},
        BadLine{"Deactivte request 30",
                "expected a statement (string, array, gravity, marker, "
                "answer, vehicle, steer, settle, tilt, request, variable, activate, deactivate, "
                "control, simulate or input), found \"Deactivte\"; did you mean deactivate?"},
        BadLine{"steer fishhook amplitude=100 dwell=rollrate",
                "expected seconds or roll-rate for dwell, found \"rollrate\"; did you mean "
                "roll-rate?"},
        BadLine{"steer fishhook amplitude=100 direction=rigth",
                "expected left or right, found \"rigth\"; did you mean right?"},
        BadLine{"steer rmp rate=13.5",
                "expected none, ramp, step, fishhook or hands-off, found \"rmp\"; did you mean "
                "ramp?"},
        BadLine{"answer TAC 3 4 3 vehicle",
                "expected a function name (AZ, TACC, RDISP, DX or DZ), found \"TAC\"; did you "
                "mean TACC?"},
        BadLine{"answer AZ 1 2 vehicel",
                "expected constant, table or vehicle, found \"vehicel\"; did you mean vehicle?"},
        BadLine{"deactivate reqest 30",
                "expected request or variable, found \"reqest\"; did you mean request?"},
        BadLine{"vehicle drive=cost",
                "drive must be hold or coast, not \"cost\"; did you mean "
                "coast?"},
        BadLine{
            "flip 1",
            "expected a statement (string, array, gravity, marker, answer, vehicle, steer, settle, "
            "tilt, request, variable, activate, deactivate, control, simulate or input), "
            "found \"flip\""},
        BadLine{"tilt rate=20",
                "the tilt rate must lie between 0.05 and 5 deg/s (a slowly rising platform), "
                "not 20"},
        BadLine{"tilt angle=30", "expected one of rate, found \"angle\""},
        BadLine{"simulate end=1", "expected step=SECONDS at the end of the line"},
        BadLine{"simulate end=abc step=1", "expected the end time in seconds, found \"abc\""},
        BadLine{"simulate end=1 step=0", "the output step must be positive"},
        BadLine{"simulate end 1", "expected \"=\" after end, found \"1\""},
        BadLine{"simulate end=1 step=0.1\nsimulate end=0.5 step=0.1",
                "the end time must lie after the current time 1 (end times count from "
                "the start of the run)"},
        BadLine{"string 12", "expected the STRING's text at the end of the line"},
        BadLine{"string 12 \"abc", "expected a closing double quote"},
        BadLine{"string x a.txt", "expected the STRING id, found \"x\""},
        BadLine{"array 777", "expected a value at the end of the line"},
        BadLine{"array 777 1 nan", "expected a value, found \"nan\""},
        BadLine{"gravity 0 0", "expected three gravity components at the end of the line"},
        BadLine{"marker 5 1 2 3 4",
                "expected the marker's three orientation angles (radians) at "
                "the end of the line"},
        BadLine{"answer AY 1 2 vehicle",
                "expected a function name (AZ, TACC, RDISP, DX or DZ), found \"AY\"; did you "
                "mean AZ?"},
        BadLine{"answer AZ 1 constant 0.1", "expected 2 marker ids for AZ, found \"constant\""},
        BadLine{"answer TACC 3 4 3 constant 1 2",
                "expected 3 values for TACC at the end of the line"},
        BadLine{"answer AZ 1 2 table 0 0; 0 1",
                "table times must increase: \"0\" does not come after the time before it"},
        BadLine{"answer AZ 1 2 table 0 0 1 1",
                "expected \";\" before the next table point, found \"1\""},
        BadLine{"answer DX 1 vehicle",
                "the built-in vehicle answers AZ, TACC and RDISP only, not DX"},
        BadLine{"answer DZ 1 5", "expected constant, table or vehicle, found \"5\""},
        BadLine{"vehicle weight=1",
                "unknown vehicle key \"weight\" (model, mass, cg_height, mu, speed, ...; "
                "docs/zelto-host.md lists them)"},
        BadLine{"vehicle tire_shape=1.3",
                "unknown vehicle key \"tire_shape\"; did you mean tyre_shape?"},
        BadLine{"simulate end=1 stp=0.1",
                "expected one of end, step, found \"stp\"; did you mean step?"},
        BadLine{"vehicle mass=-1", "mass must be from 200 to 10000 (kg), not -1"},
        BadLine{"vehicle tyre_shape=2.5", "tyre_shape must be from 1 to 1.9 (-), not 2.5"},
        // Values no car has, with the unit they were likely typed in.
        BadLine{"vehicle front_track=1580",
                "front_track must be from 0.8 to 2.6 (m), not 1580: "
                "it looks like mm"},
        BadLine{"vehicle speed=0.08", "speed must be from 1 to 300 (km/h), not 0.08"},
        BadLine{"vehicle relaxation_length=1e-9",
                "relaxation_length must be from 1e-05 to 3 (m), not 1e-09"},
        BadLine{"vehicle steering_ratio=1e-9",
                "steering_ratio must be from 5 to 40 (-), not 1e-09"},
        BadLine{"vehicle cg_height=5.5", "cg_height must be from 0.2 to 2.5 (m), not 5.5"},
        BadLine{"vehicle drive=push", "drive must be hold or coast, not \"push\""},
        BadLine{"steer step angle=1200",
                "angle must be from -1080 to 1080 (degrees of steering "
                "wheel, three turns either way), not 1200"},
        BadLine{"steer fishhook amplitude=1500",
                "amplitude must be from -1080 to 1080 (degrees "
                "of steering wheel, three turns either way), "
                "not 1500"},
        BadLine{"settle now", "expected the end of the statement, found \"now\""},
        BadLine{"vehicle model=stiff", "model must be nonlinear or linear, not \"stiff\""},
        BadLine{"steer fishhook amplitude=10 threshold=2",
                "threshold=DEG_PER_S goes with dwell=roll-rate"},
        BadLine{"vehicle mass=1000 mass=2000", "mass is given twice"},
        BadLine{"steer ramp",
                "expected rate=DEG_PER_S (positive counter-clockwise) at the end of the line"},
        BadLine{"steer circle",
                "expected none, ramp, step, fishhook or hands-off, found \"circle\""},
        BadLine{"steer fishhook rate=720",
                "a fishhook takes either amplitude=DEG or array=ID (with scale=FACTOR)"},
        BadLine{"steer fishhook amplitude=100 direction=up",
                "expected left or right, found \"up\""},
        BadLine{"steer fishhook amplitude=100 dwell=-1", "dwell must not be negative"},
        BadLine{"request 30", "expected the function id at the end of the line"},
        BadLine{"request 2147483648 1155", "expected the REQUEST id, found \"2147483648\""},
        BadLine{"control 1155 x", "expected a PAR value, found \"x\""},
        BadLine{"control", "expected the function id at the end of the line"},
        BadLine{"deactivate request 5", "no REQUEST/5 is defined before this line"},
        BadLine{"request 5 1163 1 2\ndeactivate variable 5",
                "no VARIABLE/5 is defined before this line"},
        BadLine{"activate marker 5", "expected request or variable, found \"marker\""},
        BadLine{"input out/", "input names a file, not a folder: \"out/\""}),
    zt::PrintedName());

// One setting, written in a deck's vehicle statement and given to --set (and to batch --vary,
// which reads it the same way): taken with the same value, or refused with the same reason.
struct Setting {
  // KEY=VALUE as --set takes it; the test puts "vehicle " before it to make the deck line.
  std::string text;
  // A number even for a setting written as a word: model=linear is stored as 1.
  std::optional<double> value;  // nothing: refused
  std::string reason;           // for a refusal, the message both give
};

void PrintTo(const Setting& s, std::ostream* os) {
  *os << s.text;
}

class DeckAndSet : public ::testing::TestWithParam<Setting> {};

// Both readers get the same text and are compared with each other and with the table, so a change
// to one of them alone fails here.
TEST_P(DeckAndSet, ReadTheSame) {
  const Setting& want = GetParam();
  const Parsed deck = parse("vehicle " + want.text);
  std::string reason;
  const std::optional<settings::Setting> set = settings::read(want.text, reason);
  if (want.value) {
    ASSERT_TRUE(deck.errors.empty()) << deck.errors.front().message;
    ASSERT_TRUE(set) << reason;
    const auto& statement = std::get<VehicleStatement>(deck.deck.statements.at(0).body);
    ASSERT_EQ(statement.settings.size(), 1u);
    // Compares the parameter and the value together, so a right number stored under a wrong key is
    // caught as well.
    EXPECT_EQ(statement.settings[0], *set);
    EXPECT_EQ(set->second, *want.value);
  } else {
    // The deck reports its refusal in its error list, settings::read by an empty result with the
    // reason filled in. Both texts must equal the table's.
    ASSERT_EQ(deck.errors.size(), 1u);
    EXPECT_EQ(deck.errors[0].message, want.reason);
    EXPECT_FALSE(set);
    EXPECT_EQ(reason, want.reason);
  }
}

// Keys and words are read in any case. One leading sign is allowed, so +1500 passes and +-0.1 does
// not. The whole value must be a finite number: 1500kg has a rest, and 1e400 is beyond the range
// of a double. A mass of 10 is a valid number but out of range, and the hint fits because 10
// tonnes are 10000 kg.
INSTANTIATE_TEST_SUITE_P(
    Settings, DeckAndSet,
    ::testing::Values(
        Setting{"model=linear", 1.0, ""}, Setting{"model=Linear", 1.0, ""},
        Setting{"MODEL=LINEAR", 1.0, ""}, Setting{"Cg_Height=0.6", 0.6, ""},
        Setting{"mass=+1500", 1500.0, ""}, Setting{"mass=1.5e3", 1500.0, ""},
        Setting{"front_roll_centre=-0.1", -0.1, ""},
        Setting{"front_roll_centre=+-0.1", std::nullopt,
                "expected a number for front_roll_centre (m), found \"+-0.1\""},
        Setting{"front_roll_centre=++0.1", std::nullopt,
                "expected a number for front_roll_centre (m), found \"++0.1\""},
        Setting{"mass=1500kg", std::nullopt, "expected a number for mass (kg), found \"1500kg\""},
        Setting{"mass=inf", std::nullopt, "expected a number for mass (kg), found \"inf\""},
        Setting{"mass=nan", std::nullopt, "expected a number for mass (kg), found \"nan\""},
        Setting{"mass=1e400", std::nullopt, "expected a number for mass (kg), found \"1e400\""},
        Setting{"mass=", std::nullopt, "expected a number for mass (kg), found \"\""},
        Setting{"mass=10", std::nullopt,
                "mass must be from 200 to 10000 (kg), not 10: it looks like tonnes"},
        Setting{"model=lin", std::nullopt, "model must be nonlinear or linear, not \"lin\""},
        Setting{"masss=1500", std::nullopt, "unknown vehicle key \"masss\"; did you mean mass?"}),
    zt::PrintedName());

TEST(DeckParse, ReportsEveryBadLineAndKeepsTheGoodOnes) {
  const Parsed p =
      parse("array 1 2\nfoo\n\n  # blank and comment lines count\narray x\narray 3 4\n");
  ASSERT_EQ(p.errors.size(), 2u);
  EXPECT_EQ(p.errors[0].line, 2);
  EXPECT_EQ(p.errors[1].line, 5);
  EXPECT_EQ(p.deck.statements.size(), 2u);
  EXPECT_EQ(p.deck.statements[1].line, 6);
  // The parser gives only a line and a message; error::at adds the deck's name, and error::text
  // makes the printed form of the three.
  EXPECT_EQ(error::text(error::at("a.deck", p.errors[1].line, p.errors[1].message)),
            "a.deck:5: error: expected the ARRAY id, found \"x\"");
}

// LF, CR LF and a CR alone all end a line, and may be mixed in one deck.
TEST(DeckParse, ReadsEveryKindOfLineEnd) {
  const Parsed p =
      parse("vehicle speed=80\ranswer AZ 1 2 vehicle\r\n\rcontrol 1167\ncontrol 1163\r");
  EXPECT_TRUE(p.errors.empty()) << p.errors[0].message;
  ASSERT_EQ(p.deck.statements.size(), 4u);
  EXPECT_EQ(p.deck.statements[1].line, 2);
  EXPECT_EQ(p.deck.statements[2].line, 4);
  EXPECT_EQ(p.deck.statements[3].line, 5);
}

TEST(DeckParse, SkipsAByteOrderMarkAtTheStartOnly) {
  // The literal is split after the mark because c is a hex digit: written in one piece, \xBF would
  // swallow the start of "control".
  const Parsed p = parse(
      "\xEF\xBB\xBF"
      "control 1167\r\n");
  EXPECT_EQ(only<ControlStatement>(p).par, std::vector<double>{1167.0});
  const Parsed later = parse(
      "control 1167\n\xEF\xBB\xBF"
      "control 1167\n");
  // At the start of a later line the same three bytes are ordinary text, so they spoil the word
  // that follows them.
  ASSERT_EQ(later.errors.size(), 1u);
  EXPECT_EQ(later.errors[0].line, 2);
}

TEST(DeckParse, ShowsUnreadableTextSafely) {
  // A control byte, a byte that is not ASCII, and a word too long to show. The message must put ?
  // for each of the first two and cut the word short with dots, so that it stays readable on a
  // terminal.
  const Parsed p = parse(std::string("\x01\xff") + std::string(100, 'x'));
  ASSERT_EQ(p.errors.size(), 1u);
  EXPECT_NE(p.errors[0].message.find("found \"??xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\""),
            std::string::npos)
      << p.errors[0].message;
}

// Any text gives statements or errors, never a crash: random bytes, and a valid deck with bytes
// flipped, cut and duplicated.
TEST(DeckParse, AcceptsAnyInput) {
  const std::string valid =
      "string 12 a.txt\narray 777 1\nanswer AZ 1 2 table 0 0; 1 1\nanswer TACC 3 4 3 vehicle\n"
      "vehicle mass=1500\nsteer fishhook amplitude=100 rate=720\nrequest 30 1155 1 2 3 4 3 1\n"
      "simulate end=1 step=0.5\ncontrol 1153 12 1 1\n";
  // Adding the valid deck's own characters makes letters and blanks that form real words more
  // frequent, so more of the edited texts get past the first word of a line.
  const std::string alphabet = "0123456789 .,;=\"!#\n\r-+eE" + valid;
  // The fixed seed makes a build try the same 3000 texts each time, so a failure can be repeated.
  std::mt19937 rng(12345);
  for (int i = 0; i < 3000; ++i) {
    std::string text = valid;
    const int edits = 1 + static_cast<int>(rng() % 8);
    // Erasing can use up the text, and the remainder by its size below would then divide by zero.
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const std::size_t at = rng() % text.size();
      switch (rng() % 4) {
        case 0:
          text[at] = alphabet[rng() % alphabet.size()];
          break;
        case 1:
          // Takes out 0 to 9 characters; erase stops at the end of the text when fewer are left.
          text.erase(at, rng() % 10);
          break;
        case 2:
          // Repeats up to 19 characters from somewhere else in the text. substr returns a copy, so
          // the insertion does not read from the string it is changing.
          text.insert(at, text.substr(rng() % text.size(), rng() % 20));
          break;
        default:
          text[at] = static_cast<char>(rng());
          break;
      }
    }
    const Parsed p = parse(text);
    for (const Error& err : p.errors) EXPECT_GT(err.line, 0);
  }
}

// The car's values with where each came from, as a run's record of its car takes them: the
// deck's own lines, a car file's (and one it takes in, relative to it), the command line's.
TEST(CarValues, EachValueAndWhereItCameFrom) {
  namespace fs = std::filesystem;
  // The test works inside its own folder so that the origins come out as short relative paths like
  // cars/base.car:1. The old folder is kept here to go back to at the end.
  const fs::path home = fs::current_path();
  const fs::path dir =
      fs::temp_directory_path() /
      ("zelto-car-values-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  // Clears what an earlier run with the same folder name may have left; a missing folder is not an
  // error.
  fs::remove_all(dir);
  fs::create_directories(dir / "cars");
  fs::current_path(dir);
  // Names are relative, so this works only after the change of folder above. The temporary stream
  // closes at the end of the statement, so the file is complete before anything reads it.
  auto write = [](const char* name, const char* text) { std::ofstream(name) << text; };
  write("cars/base.car", "vehicle front_track=1.5 rear_track=1.5\n");
  write("cars/tall.car", "! the tall one\nvehicle file=base.car cg_height=0.8 mass=2300\n");
  Parsed p = parse("vehicle mass=1700\nvehicle file=cars/tall.car mass=2200\nvehicle speed=70\n");
  // parse sees only text, so the files named by file= are read in this second step, which can add
  // errors of its own. The deck's name is all that is needed; d.deck itself is never written.
  takeCarFiles(p, "d.deck");
  ASSERT_TRUE(p.errors.empty()) << p.errors.front().file << ":" << p.errors.front().message;
  // An override beats the deck: cg_height is 0.8 in tall.car, and 0.6 is expected below. Its
  // origin has no file or line, as it comes from the command line.
  const settings::Overrides set = {{vehicle::Parameter{&vehicle::Parameters::cgHeight},
                                    0.6,
                                    {settings::Origin::From::set, "", 0}}};
  // Gives the value and its origin as one text, such as "2200 d.deck:2", or "none" when the key is
  // not in the list.
  auto where = [&](const std::vector<CarValue>& values, std::string_view key) {
    for (const CarValue& v : values) {
      if (v.name->key == key) return text::shortest(v.value) + " " + settings::describe(v.origin);
    }
    return std::string("none");
  };
  const std::vector<CarValue> all = carValues(p.deck, "d.deck", set);
  // Each named parameter has an entry, also those that nothing sets, which show their default.
  EXPECT_EQ(all.size(), std::size(vehicle::kParameterNames));
  EXPECT_EQ(where(all, "mass"), "2200 d.deck:2");  // the statement's own, after its file's
  // The origin is the file where the value is written, base.car, not tall.car that takes it in.
  EXPECT_EQ(where(all, "front_track"), "1.5 cars/base.car:1");
  EXPECT_EQ(where(all, "cg_height"), "0.6 --set");
  EXPECT_EQ(where(all, "speed"), "70 d.deck:3");
  EXPECT_EQ(where(all, "yaw_inertia"), "2800 default");
  // As the first statement leaves it, and with the car of --car instead of --set.
  std::string why;
  const std::optional<Parsed> car = readCarFile("cars/tall.car", why);
  ASSERT_TRUE(car && car->errors.empty()) << why;
  const std::vector<CarValue> first = carValues(p.deck, "d.deck", carOverrides(car->deck), 1);
  EXPECT_EQ(where(first, "mass"), "2300 --car cars/tall.car:2");
  EXPECT_EQ(where(first, "rear_track"), "1.5 --car cars/base.car:1");
  EXPECT_EQ(where(first, "speed"), "80 default");
  // Leave the folder before removing it, since Windows does not delete a process's current folder.
  fs::current_path(home);
  fs::remove_all(dir);
}

TEST(DeckParse, SameTextSameResult) {
  const std::string text = "simulate end=1 step=0.5\nsimulate end=0.5 step=0.1\n";
  // Only the second line is wrong, as 0.5 is not after 1. If the time of 1 were kept for the next
  // parse, end=1 would fail there too and give two errors.
  EXPECT_EQ(parse(text).errors.size(), 1u);
  EXPECT_EQ(parse(text).errors.size(), 1u);  // the time of the first parse does not carry over
}

}  // namespace
