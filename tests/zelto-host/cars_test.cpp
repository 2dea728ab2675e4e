// A car apart from its tests: car files taken by decks (vehicle file=NAME.car) and by the
// command line (--car FILE, batch over car files), the standard decks `zelto-host new` writes,
// and the examples' protocols made of both.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program.h"
#include "support/library.h"
#include "support/names.h"

namespace {

namespace fs = std::filesystem;

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A file, in a folder made for it when it has one.
void write(const fs::path& path, const std::string& text) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  zt::writeFile(path, text);
}

// A deck and the car files beside it (name and text), checked.
struct Files {
  std::vector<std::pair<std::string, std::string>> files;  // the deck is d.deck
  std::string err;                                         // what check says
  std::vector<std::string> args = {};                      // after "check d.deck"
};

void PrintTo(const Files& f, std::ostream* os) {
  *os << f.files.back().second;
}

class CarFileError : public ::testing::TestWithParam<Files> {};

// Each error names the line it is on, in the file it is in, and the deck does not run.
TEST_P(CarFileError, NamesItsFileAndLine) {
  zt::freshWorkdir();
  for (const auto& [name, text] : GetParam().files) write(name, text);
  std::vector<std::string> args = {"check", "d.deck"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const zh::Run r = zh::host(args);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, GetParam().err);
  EXPECT_EQ(r.out, "");
}

const std::string kRun = "answer AZ 1 2 vehicle\nsimulate end=1 step=0.5\n";

// A car file of 21 statements that are not the car's: its first 20 errors, then how many more.
const std::string kNotACar = [] {
  std::string text;
  for (int i = 0; i < 21; ++i) text += "settle\n";
  return text;
}();
std::string firstTwenty(const std::string& more) {
  std::string text;
  for (int i = 1; i <= 20; ++i) {
    text += "cars/a.car:" + std::to_string(i) +
            ": error: a car file holds vehicle statements and comments only: settle belongs in "
            "the deck\n";
  }
  return text + more;
}

INSTANTIATE_TEST_SUITE_P(
    Decks, CarFileError,
    ::testing::Values(
        Files{{{"d.deck", "vehicle file=cars/none.car\n" + kRun}},
              "d.deck:1: error: cannot read the car file cars/none.car: No such file or "
              "directory\n"},
        Files{{{"cars/a.car", "vehicle mass=1500\n"}, {"d.deck", "vehicle file=cars\n" + kRun}},
              "d.deck:1: error: cannot read the car file cars: it is a folder\n"},
        // Relative to the file that names it; a loop through two files.
        Files{{{"cars/a.car", "! a\nvehicle file=b.car\n"},
               {"cars/b.car", "vehicle mass=1500\nvehicle file=a.car\n"},
               {"d.deck", "vehicle file=cars/a.car\n" + kRun}},
              "cars/b.car:2: error: the car file cars/a.car takes itself in (a loop of vehicle "
              "file=...)\n"},
        Files{{{"cars/a.car", "vehicle mass=1500\nsimulate end=1 step=0.5\n"},
               {"d.deck", "vehicle file=cars/a.car\n" + kRun}},
              "cars/a.car:2: error: a car file holds vehicle statements and comments only: "
              "simulate belongs in the deck\n"},
        Files{{{"cars/a.car", "vehicle mass=1500 speed=80\n"},
               {"d.deck", "vehicle file=cars/a.car\n" + kRun}},
              "cars/a.car:1: error: speed is how a test drives the car or what it meets, not "
              "the car: give it in the deck (a car file holds the car alone)\n"},
        Files{{{"cars/a.car", "\nvehicle mass=20000\n"},
               {"d.deck", "vehicle file=cars/a.car\n" + kRun}},
              "cars/a.car:2: error: mass must be from 200 to 10000 (kg), not 20000\n"},
        // A rule between values: at the line that gave the latest of them, not at the
        // simulate or the last vehicle statement.
        Files{{{"cars/a.car", "vehicle mass=1600\nvehicle sprung_mass=1700\nvehicle mu=0.9\n"},
               {"d.deck", "vehicle file=cars/a.car\nvehicle speed=80\n" + kRun}},
              "cars/a.car:2: error: sprung_mass must be at most the mass (1600 kg), not 1700\n"},
        Files{{{"d.deck",
                "vehicle sprung_mass=1500\nvehicle speed=80\nvehicle mass=1400\n"
                "vehicle speed=70\n" +
                    kRun}},
              "d.deck:3: error: sprung_mass must be at most the mass (1400 kg), not 1500\n"},
        // The command line's car wins over the deck's: its line is named.
        Files{{{"cars/heavy.car", "! heavy\nvehicle sprung_mass=1700\n"},
               {"d.deck", "vehicle mass=1600\n" + kRun}},
              "cars/heavy.car:2: error: sprung_mass must be at most the mass (1600 kg), not "
              "1700\n",
              {"--car", "cars/heavy.car"}},
        Files{{{"d.deck", kRun}},
              "zelto-host: cannot read the car file cars/none.car: No such file or directory\n",
              {"--car", "cars/none.car"}},
        // Kept as the deck's own errors are.
        Files{{{"cars/a.car", kNotACar}, {"d.deck", "vehicle file=cars/a.car\n" + kRun}},
              firstTwenty("d.deck: error: 1 more errors\n")},
        Files{{{"cars/a.car", kNotACar}, {"d.deck", kRun}},
              firstTwenty("cars/a.car: error: 1 more errors\n"),
              {"--car", "cars/a.car"}}),
    zt::PrintedName());

// deck < car file < --set, as the run's car shows it.
TEST(CarFile, TheCommandLineWinsOverTheDeckAndSetOverTheCarFile) {
  zt::freshWorkdir();
  write("cars/base.car", "vehicle front_track=1.5 rear_track=1.5\n");
  write("cars/tall.car", "! tall\nvehicle file=base.car cg_height=0.8\n");
  zt::writeFile("d.deck",
                "vehicle mass=1700 cg_height=0.5\nvehicle speed=80\nanswer AZ 1 2 vehicle\n"
                "tilt\n");
  // The tilt table shows the car it stands: its static stability factor T / (2 h_G).
  auto factor = [](const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"run", "d.deck", "--out", "out"};
    args.insert(args.end(), extra.begin(), extra.end());
    const zh::Run r = zh::host(args);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::size_t at = r.out.find("static stability factor ");
    return at == std::string::npos ? std::string() : r.out.substr(at + 24, 5);
  };
  const std::string deck = factor({});
  const std::string car = factor({"--car", "cars/tall.car"});
  const std::string set = factor({"--car", "cars/tall.car", "--set", "cg_height=0.6"});
  EXPECT_NE(deck, car);
  EXPECT_NE(car, set);
  // The car file's track with the deck's mass and --set's height is what --set alone gives on a
  // deck with that track.
  zt::writeFile("d.deck",
                "vehicle mass=1700 cg_height=0.5 front_track=1.5 rear_track=1.5\nvehicle "
                "speed=80\nanswer AZ 1 2 vehicle\ntilt\n");
  EXPECT_EQ(set, factor({"--set", "cg_height=0.6"}));
}

// ---- zelto-host new ----------------------------------------------------------------------------

std::string newDeck(const std::vector<std::string>& settings) {
  std::vector<std::string> args = {"new"};
  args.insert(args.end(), settings.begin(), settings.end());
  const zh::Run r = zh::host(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  return r.out;
}

// The examples' protocols are the deck `new` writes after their car's line: the sequence is
// written once, and a car is a file.
TEST(New, TheExamplesProtocolsAreItsDeckAfterTheirCar) {
  const std::string written = newDeck({"fishhook-protocol"});
  for (const char* name :
       {"fishhook-protocol", "fishhook-protocol-tall", "fishhook-protocol-suv"}) {
    const std::string deck = zt::readFile(zh::examples() / name / (std::string(name) + ".deck"));
    const std::size_t car = deck.find("vehicle file=../cars/");
    ASSERT_NE(car, std::string::npos) << name;
    EXPECT_EQ(deck.substr(deck.find('\n', car) + 1), written) << name;
  }
}

// The protocol from `new` on the tall car file runs the whole protocol and gives the tall
// example's verdict, and its every summary row (the example run alike, on this platform).
TEST(New, FishhookProtocolOnTheTallCarGivesTheTallExamplesVerdict) {
  const fs::path dir = zt::freshWorkdir();
  zh::plainEnvironment();
  zt::writeFile("p.deck", newDeck({"fishhook-protocol"}));
  const std::string car = (zh::examples() / "cars" / "tall.car").string();
  const zh::Run r = zh::host({"run", "p.deck", "--car", car, "--out", "out"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const fs::path example = zh::examples() / "fishhook-protocol-tall";
  fs::current_path(example);
  const zh::Run e =
      zh::host({"run", "fishhook-protocol-tall.deck", "--out", (dir / "example").string()});
  fs::current_path(dir);
  ASSERT_EQ(e.status, 0) << e.err;
  auto verdict = [](const std::string& out) {
    const std::size_t at = out.find("\nprotocol verdict (");
    return at == std::string::npos ? std::string("(none)") : out.substr(at);
  };
  EXPECT_EQ(verdict(r.out), verdict(e.out));
  EXPECT_EQ(verdict(r.out), verdict(zt::readFile(example / "golden" / "stdout.txt")));
  EXPECT_EQ(zt::readFile("out/summary.csv"), zt::readFile("example/summary.csv"));
}

// Every protocol's deck, at its own values and at others, passes the check without a word and
// runs to its end on the default car.
TEST(New, EveryProtocolsDeckRunsClean) {
  zt::freshWorkdir();
  zh::plainEnvironment();
  const std::vector<std::vector<std::string>> decks = {
      {"fishhook-protocol"},
      {"fishhook-protocol", "--speeds", "60,70", "--directions", "right", "--scale=5"},
      {"swept-steer"},
      {"swept-steer", "--speed", "100", "--rate", "20", "--time", "3"},
      {"hands-off"},
      {"hands-off", "--speed=100", "--crown", "-2", "--time", "2.5"},
      {"tilt-table"},
      {"tilt-table", "--rate", "1"}};
  for (const auto& args : decks) {
    zt::writeFile("p.deck", newDeck(args));
    const zh::Run check = zh::host({"check", "p.deck"});
    EXPECT_EQ(check.status, 0) << args[0] << check.err;
    EXPECT_EQ(check.err, "") << args[0];
    fs::remove_all("out");
    const zh::Run run = zh::host({"run", "p.deck", "--out", "out"});
    EXPECT_EQ(run.status, 0) << args[0] << run.err;
    EXPECT_TRUE(has(run.out, "run completed")) << args[0] << run.out;
  }
}

// The settings are the deck's values: each in its lines, each in the opening comment.
TEST(New, SettingsAreTheDecksValues) {
  const std::string d = newDeck(
      {"fishhook-protocol", "--speeds", "50,60", "--directions", "right,left", "--scale", "5"});
  EXPECT_TRUE(has(d, "!   --speeds 50,60           the fishhooks' entry speeds, km/h\n")) << d;
  EXPECT_TRUE(has(d, "request 40 1154 50 2 12 10 50 2 60 5 2\nvehicle speed=50\n")) << d;
  EXPECT_TRUE(has(d,
                  "steer fishhook array=777 scale=5 rate=720 dwell=roll-rate hold=3 "
                  "direction=right\nsimulate end=20 step=0.1\n"))
      << d;
  EXPECT_TRUE(has(d, "\n! Left first\nrequest 40 1154 50 1 12 10 50 2 60 5 2\n")) << d;
  EXPECT_TRUE(has(d, "simulate end=38 step=0.1\n\n! Direction and scale record")) << d;
  EXPECT_TRUE(has(d, "control 1159 12 2 5 50 60 2 2\n")) << d;

  // A longer swept steer moves every later time, and brings the wheel back in time.
  const std::string s = newDeck({"swept-steer", "--time", "16"});
  EXPECT_TRUE(has(s, "steer ramp rate=-13.5\nsimulate end=16 step=0.05\n")) << s;
  EXPECT_TRUE(has(s, "steer ramp rate=54 angle=0\nsimulate end=21 step=0.5\n")) << s;
  EXPECT_TRUE(has(s, "simulate end=37 step=0.05\n")) << s;
  EXPECT_TRUE(has(s, "simulate end=42 step=0.5\n")) << s;
}

struct Refused {
  std::vector<std::string> args;
  std::string problem;
};

void PrintTo(const Refused& r, std::ostream* os) {
  for (const std::string& a : r.args) *os << a << " ";
}

class NewUsage : public ::testing::TestWithParam<Refused> {};

TEST_P(NewUsage, IsAUsageErrorNamingWhatIsWrong) {
  std::vector<std::string> args = {"new"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const zh::Run r = zh::host(args);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "zelto-host: " + GetParam().problem +
                       "\nzelto-host --help shows the commands and their options\n");
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, NewUsage,
    ::testing::Values(
        Refused{{},
                "new needs a protocol: fishhook-protocol, swept-steer, hands-off or tilt-table"},
        Refused{{"fishook-protocol"},
                "no protocol fishook-protocol (fishhook-protocol, swept-steer, hands-off, "
                "tilt-table); did you mean fishhook-protocol?"},
        Refused{{"fishhook-protocol", "--speed", "60"},
                "fishhook-protocol has no setting --speed; its settings are --speeds, "
                "--directions, --scale, --sweep-time; did you mean --speeds?"},
        Refused{{"fishhook-protocol", "--speeds", "56,400"},
                "--speeds must be from 1 to 300 (km/h), not 400"},
        Refused{{"fishhook-protocol", "--speeds", "56,56"}, "--speeds gives 56 twice"},
        Refused{{"fishhook-protocol", "--directions", "lft"},
                "--directions takes left, right or both (left,right), not \"lft\"; did you "
                "mean left?"},
        Refused{{"fishhook-protocol", "--scale"}, "--scale needs a value"},
        Refused{{"hands-off", "--time", "1"}, "--time must be from 2 to 60 (s), not 1"},
        Refused{{"tilt-table", "--rate", "x"}, "--rate takes a number (deg/s), not \"x\""},
        Refused{{"tilt-table", "--rate", "1", "--rate", "2"}, "--rate is given twice"}),
    zt::PrintedName());

// ---- batch over car files ----------------------------------------------------------------------

TEST(Batch, OneVariantPerCarFile) {
  zt::freshWorkdir();
  zh::plainEnvironment();
  zt::writeFile("p.deck", newDeck({"fishhook-protocol", "--speeds", "56"}));
  const std::string cars = (zh::examples() / "cars").string();
  const zh::Run r = zh::host({"batch", "p.deck", "--car", cars + "/passenger.car", "--car",
                              cars + "/tall.car", "-j", "2", "--out", "b"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> rows = zt::split(zt::readFile("b/batch-summary.csv"), '\n');
  ASSERT_EQ(rows.size(), 3u) << zt::readFile("b/batch-summary.csv");
  EXPECT_TRUE(rows[0].starts_with("car,state,")) << rows[0];
  EXPECT_TRUE(rows[1].starts_with("passenger,done,0,")) << rows[1];
  EXPECT_TRUE(rows[2].starts_with("tall,done,0,")) << rows[2];
  // Each variant ran its own car: the tall one lifts a wheel, the passenger car not.
  EXPECT_TRUE(has(rows[1], ",no,")) << rows[1];
  EXPECT_TRUE(has(zt::readFile("b/car=tall/stdout.txt"), "yes, front-left")) << rows[2];

  // A car file that is no car stops the batch before any variant runs.
  zt::writeFile("bad.car", "vehicle speed=80\n");
  const zh::Run bad =
      zh::host({"batch", "p.deck", "--car", cars + "/tall.car", "--car", "bad.car", "--out", "c"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_TRUE(has(bad.err, "bad.car:1: error: speed is how a test drives the car")) << bad.err;
  EXPECT_FALSE(fs::exists("c"));

  // The car files and a key of --vary make a grid, the car first; each variant's record names
  // its car file, and where its values came from, and the study's page its car.
  const zh::Run grid =
      zh::host({"batch", "p.deck", "--car", cars + "/passenger.car", "--car", cars + "/tall.car",
                "--vary", "mu=0.8,0.9", "-j", "2", "--out", "g"});
  ASSERT_EQ(grid.status, 0) << grid.err;
  const std::vector<std::string> cells = zt::split(zt::readFile("g/batch-summary.csv"), '\n');
  ASSERT_EQ(cells.size(), 5u) << zt::readFile("g/batch-summary.csv");
  EXPECT_TRUE(cells[0].starts_with("car,mu,state,")) << cells[0];
  EXPECT_TRUE(cells[1].starts_with("passenger,0.8,done,")) << cells[1];
  EXPECT_TRUE(cells[4].starts_with("tall,0.9,done,")) << cells[4];
  EXPECT_TRUE(cells[4].ends_with(",\"car=tall,mu=0.9\"")) << cells[4];
  const std::string record = zt::readFile("g/car=tall,mu=0.8/summary.json");
  auto entry = [&record](const std::string& key) {
    const std::size_t at = record.find("{\"key\": \"" + key + "\"");
    return at == std::string::npos ? std::string() : record.substr(at, record.find('}', at) - at);
  };
  EXPECT_TRUE(has(record, "\"car_file\": \"")) << record;
  EXPECT_TRUE(has(entry("cg_height"), "\"value\": 0.9, ")) << entry("cg_height");
  EXPECT_TRUE(has(entry("cg_height"), "\"source\": \"--car ")) << entry("cg_height");
  EXPECT_TRUE(entry("cg_height").ends_with("tall.car:6\"")) << entry("cg_height");
  EXPECT_TRUE(has(entry("mu"), "\"value\": 0.8, ")) << entry("mu");
  EXPECT_TRUE(entry("mu").ends_with("\"source\": \"--set\"")) << entry("mu");
  EXPECT_TRUE(entry("speed").ends_with("p.deck:70\"")) << entry("speed");  // the last fishhook's
  EXPECT_TRUE(has(zt::readFile("g/report.html"), "car = tall, mu = 0.9")) << "g/report.html";
  // merge reads the car's name from each record; the run's page names its car file.
  ASSERT_EQ(zh::host({"merge", "g", "--out", "merged.csv"}).status, 0);
  const std::vector<std::string> merged = zt::split(zt::readFile("merged.csv"), '\n');
  ASSERT_EQ(merged.size(), 5u);
  // Every cell but the last, the run folder (named from the summary's folder, quoted).
  auto head = [](const std::string& row) {
    const std::size_t quoted = row.find(",\"");
    return row.substr(0, quoted != std::string::npos ? quoted : row.rfind(','));
  };
  for (std::size_t i = 0; i < merged.size(); ++i) EXPECT_EQ(head(merged[i]), head(cells[i]));
  ASSERT_EQ(zh::host({"report", "g/car=tall,mu=0.8"}).status, 0);
  EXPECT_TRUE(has(zt::readFile("g/car=tall,mu=0.8/report.html"), "<td>--car</td>"));
}

}  // namespace
