// The slips a new user makes writing a protocol, each found by `zelto-host check` before the run,
// at the line that set what is wrong, with what to do: an error when the deck must not run, a
// warning when it runs but not as meant.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "program.h"
#include "support/library.h"
#include "support/names.h"

namespace {

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

struct Slip {
  std::string name;
  std::string deck;
  int status;         // of check: 2 for an error, 0 for a warning
  std::string shown;  // what check shows on standard error
  std::vector<std::string> args = {};
};

void PrintTo(const Slip& s, std::ostream* os) {
  *os << s.name;
}

class CheckFinds : public ::testing::TestWithParam<Slip> {};

TEST_P(CheckFinds, TheSlipAtItsLine) {
  zt::freshWorkdir();
  zt::writeFile("d.deck", GetParam().deck);
  std::vector<std::string> args = {"check", "d.deck"};
  for (std::string a : GetParam().args) {
    if (a.starts_with("CARS/")) a = (zh::examples() / "cars" / a.substr(5)).string();
    args.push_back(a);
  }
  const zh::Run r = zh::host(args);
  EXPECT_EQ(r.status, GetParam().status) << r.err;
  EXPECT_EQ(r.err, GetParam().shown);
}

// The swept steer to the right, on the built-in car at 80 km/h.
const std::string kCar = "vehicle speed=80\nanswer AZ 1 2 vehicle\nanswer TACC 3 4 3 vehicle\n";
const std::string kRight = "request 30 1155 1 2 3 4 3 1\n";

INSTANTIATE_TEST_SUITE_P(
    Decks, CheckFinds,
    ::testing::Values(
        Slip{"statement", "vehicle speed=80\nsimulte end=4 step=0.05\n", 2,
             "d.deck:2: error: expected a statement (string, array, gravity, marker, answer, "
             "vehicle, steer, settle, tilt, request, variable, activate, deactivate, control, "
             "simulate or input), found \"simulte\"; did you mean simulate?\n"},
        Slip{"word", "steer fishhook amplitude=200 dwell=rollrate\n", 2,
             "d.deck:1: error: expected seconds or roll-rate for dwell, found \"rollrate\"; did "
             "you mean roll-rate?\n"},
        // The right-hand event turns the wheel clockwise: a positive rate records the angle
        // with the wrong sign (the test data table's "ang right is -29.77").
        Slip{"sweep_sign", kCar + kRight + "steer ramp rate=13.5\nsimulate end=4 step=0.05\n", 2,
             "d.deck:5: error: request 30 (function 1155, PAR(7) = 1) records the right-hand "
             "swept steer, which turns the wheel clockwise, but this ramp turns it "
             "counter-clockwise (rate=13.5): the library would record the angle with the wrong "
             "sign; steer ramp rate=-13.5\n"},
        // The car needs 39.4 deg at 80 km/h for 0.375 g, 2.92 s at 13.5 deg/s, and lags 0.09 s.
        Slip{"sweep_short", kCar + kRight + "steer ramp rate=-13.5\nsimulate end=2.5 step=0.05\n",
             0,
             "d.deck:6: warning: the right-hand swept steer of request 30 reaches 0.375 g, as the "
             "library needs, only at about t = 3.01 s (the car's steady turn at 0.375 g takes "
             "39.4 deg of steering wheel at 80 km/h, reached at t = 2.92 s at 13.5 deg/s, and a "
             "lag of 0.09 s): make it end=3.5 or later, or steer faster (zelto-host new "
             "fishhook-protocol --sweep-time 3.5)\n"},
        // The understeering SUV of examples/cars/understeering-suv.car: the standard 4 s fall
        // short.
        Slip{"sweep_short_suv",
             kCar + kRight + "steer ramp rate=-13.5\nsimulate end=4 step=0.05\n",
             0,
             "d.deck:6: warning: the right-hand swept steer of request 30 reaches 0.375 g, as the "
             "library needs, only at about t = 6.75 s (the car's steady turn at 0.375 g takes "
             "89.8 deg of steering wheel at 80 km/h, reached at t = 6.66 s at 13.5 deg/s, and a "
             "lag of 0.09 s): make it end=7 or later, or steer faster (zelto-host new "
             "fishhook-protocol --sweep-time 7)\n",
             {"--car", "CARS/understeering-suv.car"}},
        Slip{"sweep_held_short",
             kCar + kRight + "steer ramp rate=-13.5 angle=-30\nsimulate end=8 step=0.05\n", 0,
             "d.deck:5: warning: the right-hand swept steer of request 30 holds the wheel at -30 "
             "deg and never reaches 0.375 g, as the library needs: the car's steady turn at "
             "0.375 g takes 39.4 deg of steering wheel at 80 km/h\n"},
        Slip{"sweep_tyres",
             kCar + kRight + "steer ramp rate=-13.5\nsimulate end=8 step=0.05\n",
             0,
             "d.deck:6: warning: the right-hand swept steer of request 30 never reaches 0.375 g, "
             "as the library needs: the car's tyres do not carry a steady turn at 0.375 g at 80 "
             "km/h\n",
             {"--set", "mu=0.3"}},
        // Without an answer the model answers zeros: not a swept steer that is too short.
        Slip{"answer",
             "vehicle speed=80\nanswer AZ 1 2 vehicle\n" + kRight +
                 "steer ramp rate=-13.5\nsimulate end=4 step=0.05\n",
             0,
             "d.deck:3: warning: request 30 (function 1155) evaluates TACC 3 4 3, which no answer "
             "statement before it gives: the model answers zeros, and the swept steer never "
             "passes 0.375 g; add answer TACC 3 4 3 vehicle (or constant or table)\n"},
        Slip{"answer_accelerometer",
             "answer TACC 21 22 21 vehicle\nrequest 60 1164 21 22 1.0\nsimulate end=1 step=0.5\n",
             0,
             "d.deck:2: warning: request 60 (function 1164) evaluates RDISP 21 22, which no "
             "answer statement before it gives: the model answers zeros; add answer RDISP 21 22 "
             "vehicle (or constant or table)\n"},
        // The fishhooks' amplitude comes from ARRAY 777, which control 1153 sets.
        Slip{"array_777",
             kCar + "vehicle drive=coast\nsettle\nsteer fishhook array=777 scale=6.5 rate=720 "
                    "dwell=roll-rate\nsimulate end=6 step=0.1\n",
             2,
             "d.deck:6: error: the fishhook amplitude comes from ARRAY 777, which no statement "
             "before this line sets: control 1153 (the fishhook set-up, after both swept steers) "
             "sends the swept steer's angle at 0.3 g there, or array 777 ANGLE gives it\n"},
        Slip{"fishhook_log",
             kCar + "string 12 t.tdt\nvehicle drive=coast\nrequest 40 1154 56 1 12 8 56 1 80 6.5 "
                    "2\nvehicle speed=56\nsettle\nsteer fishhook amplitude=200\nsimulate "
                    "end=6 step=0.1\n",
             0,
             "d.deck:6: warning: request 40 (function 1154) logs fishhooks before any control "
             "1153 (the fishhook set-up) has run: the summary of the swept steer and the "
             "amplitude it heads the log with waits for one; put control 1153 12 1 1 after both "
             "swept steers\n"},
        Slip{"coast",
             kCar + "array 777 30\nsettle\nsteer fishhook array=777 scale=6.5 rate=720 "
                    "dwell=roll-rate\nsimulate end=6 step=0.1\n",
             0,
             "d.deck:6: warning: this fishhook holds the car's speed (drive=hold, the default), "
             "but the fishhook protocol's runs are driven with the throttle released: put "
             "vehicle drive=coast before the fishhooks\n"},
        // Where it was set, not at the simulate.
        Slip{"sprung_mass",
             "vehicle mass=1600\nvehicle sprung_mass=1700\nvehicle speed=80\n" + kCar +
                 "simulate end=1 step=0.5\n",
             2, "d.deck:2: error: sprung_mass must be at most the mass (1600 kg), not 1700\n"}),
    [](const ::testing::TestParamInfo<Slip>& info) { return info.param.name; });

// The protocol as `new` writes it passes on the examples' cars; the understeering SUV turns too
// little for its 4 s swept steers.
TEST(CheckFinds, NothingInTheStandardProtocol) {
  zt::freshWorkdir();
  const zh::Run written = zh::host({"new", "fishhook-protocol"});
  zt::writeFile("p.deck", written.out);
  for (const char* car : {"passenger.car", "tall.car", "tall-roof-load.car", "suv.car"}) {
    const zh::Run r =
        zh::host({"check", "p.deck", "--car", (zh::examples() / "cars" / car).string()});
    EXPECT_EQ(r.status, 0) << car << r.err;
    EXPECT_EQ(r.err, "") << car;
  }
  const zh::Run slow = zh::host(
      {"check", "p.deck", "--car", (zh::examples() / "cars" / "understeering-suv.car").string()});
  EXPECT_EQ(slow.status, 0) << slow.err;
  EXPECT_NE(slow.err.find("p.deck:31: warning: the right-hand swept steer of request 30 reaches "
                          "0.375 g, as the library needs, only at about t = 6.75 s"),
            std::string::npos)
      << slow.err;
}

// The end time the check asks for is the one the library needs: a swept steer that ends a tenth
// of a second after it passes, one that ends a tenth before it stops the run. On the cars of the
// examples and the tall one loaded high, each its own steady turn, roll and lag.
TEST(CheckFinds, TheSweptSteersEndTheLibraryNeeds) {
  zt::freshWorkdir();
  zh::plainEnvironment();
  const std::vector<std::vector<std::string>> cars = {
      {},
      {"--car", (zh::examples() / "cars" / "tall.car").string()},
      {"--car", (zh::examples() / "cars" / "tall-roof-load.car").string()},
      {"--car", (zh::examples() / "cars" / "suv.car").string()},
      {"--car", (zh::examples() / "cars" / "understeering-suv.car").string()}};
  // Both sides, mirrored, each for `end` seconds, then the library's final check.
  auto deck = [](double end) {
    const std::string e = std::to_string(end), back = std::to_string(end + 3);
    return kCar + kRight + "steer ramp rate=-13.5\nsimulate end=" + e +
           " step=0.05\ndeactivate request 30\nsteer ramp rate=54 angle=0\nsimulate end=" + back +
           " step=0.5\nrequest 30 1155 1 2 3 4 3 2\nsteer ramp rate=13.5\nsimulate end=" +
           std::to_string(2 * end + 3) + " step=0.05\ncontrol 1155 1 2 3 4 3 0\n";
  };
  for (const auto& car : cars) {
    const std::string name = car.empty() ? "default" : car.back();
    zt::writeFile("d.deck", deck(1.0));
    std::vector<std::string> args = {"check", "d.deck"};
    args.insert(args.end(), car.begin(), car.end());
    const zh::Run checked = zh::host(args);
    const std::string at = "only at about t = ";
    const std::size_t found = checked.err.find(at);
    ASSERT_NE(found, std::string::npos) << name << checked.err;
    const double passes = std::stod(checked.err.substr(found + at.size()));
    for (const double end : {passes + 0.1, passes - 0.1}) {
      // On the output steps of 0.05 s, within 0.1 s of the estimate.
      const double rounded = std::round(end / 0.05) * 0.05;
      zt::writeFile("d.deck", deck(rounded));
      std::filesystem::remove_all("out");
      args = {"run", "d.deck", "--out", "out"};
      args.insert(args.end(), car.begin(), car.end());
      const zh::Run r = zh::host(args);
      EXPECT_EQ(r.status, end > passes ? 0 : 1) << name << ", end " << rounded << ": " << r.out;
      EXPECT_EQ(has(r.err, "warning: the right-hand swept steer"), end < passes)
          << name << ", end " << rounded << ": " << r.err;
    }
  }
}

// The slips are kept as the deck's own errors are: of the warnings the first 20 over every part
// of the check (here the deck's fishhook velocities, then the test sequence's) are shown, then how
// many more there are, and all are counted; of the test sequence's errors the first 20.
TEST(CheckFinds, TheFirstTwentyOfEachKindOverAllItsParts) {
  zt::freshWorkdir();
  std::string deck = kCar + "string 12 t.tdt\n";
  for (int i = 1; i <= 12; ++i) {
    deck += "request " + std::to_string(40 + i) + " 1154 60 1 12 8 56 1 80 6.5 2\n";
  }
  for (int i = 1; i <= 12; ++i) {
    deck += kRight + "steer ramp rate=-13.5\nsimulate end=" + std::to_string(i) +
            " step=0.05\ndeactivate request 30\n";
  }
  zt::writeFile("d.deck", deck);
  const zh::Run r = zh::host({"check", "d.deck"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = zt::split(r.err, '\n');
  ASSERT_EQ(lines.size(), 21u) << r.err;
  EXPECT_TRUE(
      lines[0].starts_with("d.deck:5: warning: request 41 (function 1154) gives the "
                           "velocity 60 km/h"))
      << lines[0];
  EXPECT_TRUE(
      lines[12].starts_with("d.deck:5: warning: request 41 (function 1154) logs fishhooks "
                            "before any control 1153"))
      << lines[12];
  EXPECT_TRUE(lines[19].starts_with("d.deck:43: warning: the right-hand swept steer")) << lines[19];
  EXPECT_EQ(lines[20], "d.deck: warning: 5 more warnings");
  EXPECT_TRUE(has(r.out, "no errors, 25 warnings")) << r.out;

  deck = kCar;
  for (int i = 1; i <= 23; ++i) {
    deck += kRight + "steer ramp rate=13.5\nsimulate end=" + std::to_string(i) + " step=0.05\n";
  }
  zt::writeFile("d.deck", deck);
  const zh::Run wrong = zh::host({"check", "d.deck"});
  EXPECT_EQ(wrong.status, 2);
  const std::vector<std::string> errors = zt::split(wrong.err, '\n');
  ASSERT_EQ(errors.size(), 21u) << wrong.err;
  EXPECT_TRUE(errors[19].starts_with("d.deck:62: error: request 30 (function 1155, PAR(7) = 1)"))
      << errors[19];
  EXPECT_EQ(errors[20], "d.deck: error: 3 more errors");
}

}  // namespace
