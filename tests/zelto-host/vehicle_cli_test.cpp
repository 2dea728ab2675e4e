// zelto-host's built-in vehicle as its users drive it from the command line: bad cars and bad
// values, a model that diverges, the summary rows, --set and batch --vary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "program.h"
#include "support/library.h"
#include "support/names.h"

namespace {

namespace fs = std::filesystem;

// Plain substring search, for output whose remaining text depends on the computed motion.
bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A fishhook on the built-in vehicle; `car` comes before it.
std::string fishhookDeck(const std::string& car) {
  // `car` must end in a line feed or be empty, since the first answer is joined straight to it.
  // Its lines come first, so they number from 1 in error messages.
  return car +
         "answer AZ 1 2 vehicle\nanswer TACC 3 4 3 vehicle\n"
         "steer fishhook amplitude=150 rate=720 dwell=roll-rate direction=right\n"
         "simulate end=5 step=0.1\n";
}

// The lines of a file zelto-host writes (each ends in a line feed).
std::vector<std::string> lines(const fs::path& path) {
  // The row counts in the tests rely on the final line feed adding no empty piece: a header and
  // one row count as 2.
  return zt::split(zt::readFile(path), '\n');
}

// Writes the deck into `dir` but names it relative to the current directory, so `dir` has to be
// that directory, as it is after `zt::freshWorkdir`. The relative name is also why messages start
// with "test.deck:". A second call in the same test writes to the same "out" folder.
zh::Run runIn(const fs::path& dir, const std::string& deck, std::vector<std::string> extra = {}) {
  zh::plainEnvironment();
  zt::writeFile(dir / "test.deck", deck);
  std::vector<std::string> args = {"run", "test.deck", "--out", "out"};
  args.insert(args.end(), extra.begin(), extra.end());
  return zh::host(args);
}

// A command line that is turned down, and the text that follows "zelto-host: " on the first line
// of standard error.
struct Refused {
  std::vector<std::string> args;
  const char* problem;
};

void PrintTo(const Refused& r, std::ostream* os) {
  for (const std::string& a : r.args) *os << a << ' ';
}

class VehicleUsage : public ::testing::TestWithParam<Refused> {};

TEST_P(VehicleUsage, IsAUsageError) {
  zt::freshWorkdir();
  zt::writeFile("a.deck", "simulate end=1 step=1\n");
  const zh::Run r = zh::host(GetParam().args);
  EXPECT_EQ(r.status, 2);
  // Only the first line is compared. Without a line feed `find` gives npos, and `substr` then
  // takes the whole text.
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')), std::string("zelto-host: ") + GetParam().problem);
  // A refused command line must leave no output folder behind.
  EXPECT_FALSE(fs::exists("out"));
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, VehicleUsage,
    ::testing::Values(
        Refused{{"run", "a.deck", "--set", "wings=2"},
                "--set unknown vehicle key \"wings\" (model, mass, cg_height, mu, "
                "speed, ...; docs/zelto-host.md lists them)"},
        Refused{{"run", "a.deck", "--set", "tire_shape=1.3"},
                "--set unknown vehicle key \"tire_shape\"; did you mean tyre_shape?"},
        Refused{{"run", "a.deck", "--set", "mu=-1"}, "--set mu must be from 0.05 to 3 (-), not -1"},
        Refused{{"run", "a.deck", "--set", "model=rigid"},
                "--set model must be nonlinear or linear, not \"rigid\""},
        Refused{{"batch", "a.deck"}, "batch needs --vary KEY=V1,V2,... or two or more --car FILE"},
        Refused{{"batch", "a.deck", "--vary", "cg_height="},
                "--vary cg_height needs at least one value"},
        Refused{{"batch", "a.deck", "--vary", "wings=1,2"},
                "--vary: unknown vehicle key \"wings\" (model, mass, cg_height, mu, "
                "speed, ...; docs/zelto-host.md lists them)"},
        Refused{{"batch", "a.deck", "--vary", "speed=50,x"},
                "--vary: expected a number for speed (km/h), found \"x\""},
        Refused{{"batch", "a.deck", "--vary", "speed=50", "-j", "0"},
                "-j takes a whole number of 1 or more, not 0"},
        Refused{{"batch", "a.deck", "--vary", "cg_height=0.6,0.7,0.60"},
                "--vary gives cg_height 0.6 and 0.60: a value may be given once"}),
    zt::PrintedName());

TEST(VehicleCli, UnphysicalCarIsADeckErrorAtItsLine) {
  const fs::path dir = zt::freshWorkdir();
  const zh::Run r = runIn(dir, fishhookDeck("vehicle mass=1600\nvehicle cg_height=0.25 "
                                            "front_roll_centre=0.3\n"));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "test.deck:2: error: front_roll_centre must be below the centre of gravity "
            "(cg_height 0.25 m), not 0.3\n");
  EXPECT_TRUE(r.out.empty()) << r.out;

  // The same car made sound from the command line runs.
  const zh::Run fixed = runIn(dir,
                              fishhookDeck("vehicle mass=1600\nvehicle cg_height=0.25 "
                                           "front_roll_centre=0.3\n"),
                              {"--set", "cg_height=0.6"});
  EXPECT_EQ(fixed.status, 0) << fixed.err;
}

// Hands off, the steering system must hold the wheel at the car's speed: an unstable free
// steering names the key, the least value that holds it and the speed it is unstable above;
// the linear model has no steering system.
TEST(VehicleCli, HandsOffNeedsASteeringSystemThatHoldsAtTheSpeed) {
  const fs::path dir = zt::freshWorkdir();
  struct Case {
    const char* car;
    const char* error;
  };
  for (const Case& c :
       {Case{"vehicle steering_damping=0\n",
             "test.deck:3: error: steering_damping must be at least 0.0269"},
        {"vehicle model=linear\n",
         "test.deck:3: error: steer hands-off needs the nonlinear car (model=nonlinear)"}}) {
    const zh::Run r = runIn(dir, std::string(c.car) +
                                     "answer AZ 1 2 vehicle\nsteer hands-off\n"
                                     "simulate end=1 step=0.5\n");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_TRUE(has(r.err, c.error)) << r.err;
  }
  const zh::Run r = runIn(dir,
                          "vehicle steering_damping=0\nanswer AZ 1 2 vehicle\n"
                          "steer hands-off\nsimulate end=1 step=0.5\n");
  EXPECT_TRUE(has(r.err, "N m s/rad at 80 km/h, not 0: the free steering is unstable above 25"))
      << r.err;
}

// The correction that control 1167 sends to ARRAY 1531 is the car's steering-wheel offset from
// then on; a deck's own ARRAY 1531 likewise. A zero of either sign shows as 0.
TEST(VehicleCli, Array1531IsTheSteeringWheelOffset) {
  const fs::path dir = zt::freshWorkdir();
  const zh::Run r = runIn(dir,
                          "vehicle crown=2\nanswer AZ 1 2 vehicle\nrequest 50 1163 1 2\n"
                          "steer hands-off\nsimulate end=2 step=0.5\ncontrol 1167\n"
                          "steer none\nsimulate end=3 step=0.5\n"
                          "array 1531 -0.0\nsimulate end=4 step=0.5\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out, "  vehicle: steering-wheel offset 0.98")) << r.out;
  EXPECT_TRUE(has(r.out, "(ARRAY/1531, rad) from t = 2 on\n")) << r.out;
  EXPECT_TRUE(has(r.out, "wheel settled at -0.98 deg")) << r.out;
  const auto rows = lines("out/vehicle.csv");
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[0].substr(rows[0].size() - 32), "steering_wheel_torque_nm,drift_m");
  EXPECT_EQ(rows[7].substr(0, 10), "2,3,0.9843") << rows[7];  // held at the offset
  EXPECT_EQ(rows[9].substr(0, 11), "3,4,0.0000,") << rows[9];  // offset back to 0
  EXPECT_TRUE(has(r.out, "vehicle: steering-wheel offset 0.0000 deg")) << r.out;
  const zh::Run zero = runIn(dir, "answer AZ 7 8 constant 0\nrequest 50 1163 7 8\n"
                                  "simulate end=2 step=1\ncontrol 1167\n");
  // The library negates an angle of 0 and writes -0.0000000.
  EXPECT_TRUE(has(zero.out, "  command: ARRAY/1531, NUM =-0.0000000\n  model: ARRAY/1531 = 0\n"))
      << zero.out;
}

// A rollover is a result: the simulation's output steps end there, the run goes on with the
// deck's next statement, and settle puts the car back on its wheels for the next simulation.
TEST(VehicleCli, RolloverEndsTheSimulationAndTheDeckGoesOn) {
  const fs::path dir = zt::freshWorkdir();
  const zh::Run r = runIn(dir,
                          "vehicle sprung_mass=1600 front_roll_stiffness=5.714e6 "
                          "rear_roll_stiffness=4.286e6 mu=2.5 load_sensitivity=0\n"
                          "answer AZ 1 2 vehicle\nanswer TACC 3 4 3 vehicle\n"
                          "steer ramp rate=20\nsimulate end=20 step=0.1\n"
                          "settle\nsimulate end=21 step=0.1\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.out, "rolled over at t = ")) << r.out;
  const auto rows = lines(dir / "out" / "vehicle.csv");
  int first = 0, second = 0;
  for (const std::string& row : rows) {
    if (row.starts_with("1,")) ++first;
    if (row.starts_with("2,")) ++second;
  }
  EXPECT_GT(first, 10);
  EXPECT_LT(first, 200);  // it ended before t = 20
  EXPECT_GT(second, 0);
}

// Cars no vehicle is, each once a run that never ended: refused before the run, naming the key.
TEST(VehicleCli, ImplausibleCarsAreRefusedByCheck) {
  const fs::path dir = zt::freshWorkdir();
  for (const auto& [car, key] : std::vector<std::pair<std::string, std::string>>{
           {"vehicle relaxation_length=1e-9\n", "relaxation_length"},
           {"vehicle front_axle=1200.0 speed=0.08 model=linear\n", "front_axle"},
           {"vehicle steering_ratio=1e-9\n", "steering_ratio"}}) {
    zh::plainEnvironment();
    zt::writeFile(dir / "test.deck", fishhookDeck(car));
    const zh::Run r = zh::host({"check", "test.deck"});
    EXPECT_EQ(r.status, 2) << car << r.out << r.err;
    EXPECT_TRUE(has(r.err, key + " must be from")) << r.err;
  }
}

// The car oversteers: front_axle times front_cornering is 192000, rear_axle times rear_cornering
// only 108000. A linear model of such a car has a critical speed; the expected 90.3593 km/h, about
// 25.1 m/s, is what the usual single-track formula gives for a mass of 1600 kg. At 250 km/h the
// small step steer therefore grows until the run is ended.
TEST(VehicleCli, LinearModelAboveItsCriticalSpeedWarnsAndDivergenceEndsTheRun) {
  const fs::path dir = zt::freshWorkdir();
  const zh::Run r =
      runIn(dir,
            "vehicle model=linear front_axle=1.6 rear_axle=1.2 front_cornering=120000 "
            "rear_cornering=90000 speed=250\n"
            "answer AZ 1 2 vehicle\nanswer TACC 3 4 3 vehicle\nrequest 30 1163 1 2\n"
            "steer step angle=1\nsimulate end=400 step=0.5\n");
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_TRUE(has(r.err,
                  "test.deck:1: warning: the linear vehicle's critical speed is 90.3593 km/h; at "
                  "250 km/h its motion grows without bound\n"))
      << r.err;
  EXPECT_TRUE(has(r.err, "test.deck:6: error: the vehicle model diverged at t = ")) << r.err;
  // Either quantity may be the one named, so the test accepts both.
  EXPECT_TRUE(has(r.err, "yaw rate") || has(r.err, "lateral velocity")) << r.err;
  // What was written before stays, complete: every row ends its line and none reaches the end.
  for (const char* name : {"out/results.csv", "out/vehicle.csv"}) {
    const std::string csv = zt::readFile(name);
    ASSERT_FALSE(csv.empty()) << name;
    // A last row cut off in the middle would not end in a line feed.
    EXPECT_EQ(csv.back(), '\n') << name;
    const auto rows = lines(name);
    EXPECT_GT(rows.size(), 3u) << name;
    // 400 s in steps of 0.5 s are 800 steps, so a file with fewer than 800 lines stopped before
    // the end.
    EXPECT_LT(rows.size(), 800u) << name;
  }
}

TEST(VehicleCli, SummaryRowsAndSetOverridesTheDeck) {
  const fs::path dir = zt::freshWorkdir();
  const zh::Run r = runIn(dir, fishhookDeck("vehicle speed=80\n"), {"--set", "speed=50"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out, "  summary: 50.0 km/h, fishhook-roll-rate right, peak ")) << r.out;
  const auto csv = lines("out/summary.csv");
  ASSERT_EQ(csv.size(), 2u);
  // The columns of summary.json in its order: those batch reads first, as before.
  EXPECT_EQ(csv[0],
            "simulation,speed_km_h,steer,direction,peak_lateral_acceleration_g,peak_roll_deg,"
            "peak_yaw_rate_deg_s,wheel_lift,lift_wheel,lift_time_s,state,interrupted_at_s,"
            "max_lift_front_left_mm,max_lift_front_right_mm,max_lift_rear_left_mm,"
            "max_lift_rear_right_mm,two_wheel_lift,two_wheel_lift_side,two_wheel_lift_time_s,"
            "rolled_over,rolled_over_time_s,spun_out,spun_out_time_s,peak_sideslip_deg,"
            "start_speed_km_h,end_speed_km_h,fishhook_amplitude_deg,cut_short,"
            "settled_wheel_deg,settle_time_s,drift_100m_m,drift_end_m,stop_reached,stop_wheel,"
            "stop,stop_time_s,bump_stop_depth_front_left_mm,bump_stop_depth_front_right_mm,"
            "bump_stop_depth_rear_left_mm,bump_stop_depth_rear_right_mm,"
            "rebound_stop_depth_front_left_mm,rebound_stop_depth_front_right_mm,"
            "rebound_stop_depth_rear_left_mm,rebound_stop_depth_rear_right_mm,"
            "came_to_rest_time_s,backwards_time_s,tip_up");
  EXPECT_EQ(csv[1].substr(0, 34), "1,50.000,fishhook-roll-rate,right,");
  EXPECT_TRUE(has(csv[1], ",completed,,")) << csv[1];
  EXPECT_TRUE(has(csv[1], ",no,,,no,,no,")) << csv[1];
  // The speeds, the amplitude, a cut (none), then the hands-off columns: empty in a run that
  // holds the wheel, but the drift.
  EXPECT_TRUE(has(csv[1], ",50.000,50.000,150.0000,,,,,")) << csv[1];
  const std::string json = zt::readFile("out/summary.json");
  EXPECT_TRUE(has(json, "\"speed_km_h\": 50.000")) << json;
  EXPECT_TRUE(has(json, "\"protocol_verdict\": {\"tip_up_lift_mm\": 50.8")) << json;
  EXPECT_TRUE(has(r.out, "protocol verdict (tip-up: both wheels of one side 50.8 mm or more "
                         "off the road at once):\n"
                         "     km/h  left first                   right first\n"
                         "     50.0  -                            no\n"
                         "  no tip-up at any speed\n"
                         "  steering-wheel amplitude: 150.000 deg\n"))
      << r.out;
}

// A deck that gives no speed runs at the default one from its first row on, not from rest.
TEST(VehicleCli, NoSpeedGivenIsTheDefaultFromTheStart) {
  const fs::path dir = zt::freshWorkdir();
  const zh::Run r =
      runIn(dir, "answer AZ 1 2 vehicle\nsteer ramp rate=10\nsimulate end=1 step=0.5\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out, ", speed 80.0 to 80.0 km/h")) << r.out;
  const auto csv = lines("out/vehicle.csv");
  ASSERT_GE(csv.size(), 2u);
  const auto header = zt::split(csv[0], ','), first = zt::split(csv[1], ',');
  const auto at = std::find(header.begin(), header.end(), "speed_km_h") - header.begin();
  ASSERT_LT(static_cast<std::size_t>(at), first.size());
  EXPECT_EQ(first[0] + "," + first[1] + "," + first[at], "1,0,80.000");
  EXPECT_TRUE(has(lines("out/summary.csv")[1], ",80.000,80.000,")) << lines("out/summary.csv")[1];
}

// A car that tips up and rolls over: the row says when, the simulation ends there and the deck
// goes on; the verdict takes the rollover as a tip-up. A second simulation at the same speed
// after settle starts from that speed again, though the first coasted below it.
TEST(VehicleCli, RolloverIsAResultAndTheDeckGoesOn) {
  const fs::path dir = zt::freshWorkdir();
  const std::string run =
      "settle\nsteer fishhook amplitude=400 rate=720 dwell=roll-rate direction=left\n";
  const zh::Run r = runIn(dir, "vehicle cg_height=1.1 mu=1.2 speed=60 drive=coast\n"
                               "answer AZ 1 2 vehicle\nanswer TACC 3 4 3 vehicle\n" +
                                   run + "simulate end=5 step=0.1\nvehicle speed=60\n" + run +
                                   "simulate end=10 step=0.1\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto csv = lines("out/summary.csv");
  ASSERT_EQ(csv.size(), 3u) << r.out;
  for (std::size_t i = 1; i < 3; ++i) {
    const auto c = zt::split(csv[i], ',');
    ASSERT_EQ(c.size() + (csv[i].back() == ',' ? 1u : 0u), zt::split(csv[0], ',').size())
        << csv[i];
    EXPECT_EQ(c[10], "rolled over") << "a rollover is a whole simulation: " << csv[i];
    EXPECT_EQ(c[16], "yes") << "two-wheel lift: " << csv[i];
    EXPECT_EQ(c[19], "yes") << "rolled over: " << csv[i];
    EXPECT_LT(std::stod(c[18]), std::stod(c[20])) << "it lifts before it rolls over";
    EXPECT_EQ(c[17], "left") << csv[i];
    EXPECT_GE(std::stod(c[12]), 50.8) << "front-left: " << csv[i];
    EXPECT_GE(std::stod(c[14]), 50.8) << "rear-left: " << csv[i];
    EXPECT_EQ(c[24], "60.000") << "start speed: " << csv[i];
    EXPECT_LT(std::stod(c[25]), 60.0) << "coasting: " << csv[i];
    EXPECT_EQ(c[32], "yes") << "tip-up: " << csv[i];
  }
  EXPECT_TRUE(has(r.out, "     60.0  yes (rolled over, 2 runs)    -\n"
                         "  lowest speed with a tip-up: 60.0 km/h, left first\n"))
      << r.out;
  EXPECT_TRUE(has(r.out, "run completed")) << r.out;
}

// The tilt table on the default car: both uphill wheels leave the platform near the angle of
// the car's lift threshold, below that of its stability factor; summary.json holds it.
TEST(VehicleCli, TiltTableStatement) {
  const fs::path dir = zt::freshWorkdir();
  const zh::Run r = runIn(dir, "tilt rate=1\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out, "line 1: tilt table: the car at rest on a platform tilting left side "
                         "up at 1 deg/s\n  both uphill wheels off the platform at "))
      << r.out;
  const std::string json = zt::readFile("out/summary.json");
  EXPECT_TRUE(has(json, "\"simulations\": [\n],\n\"protocol_verdict\": null,\n"
                        "\"tilt_tables\": [\n  {\"line\": 1, \"rate_deg_s\": 1, "
                        "\"lift_angle_deg\": "))
      << json;
}

// The number after `before` in `text` (the first place it stands).
double numberAfter(const std::string& text, const std::string& before) {
  const std::size_t at = text.find(before);
  return at == std::string::npos ? NAN : std::stod(text.substr(at + before.size()));
}

// The cell of a summary.csv row under the column of that name.
std::string cell(const std::vector<std::string>& csv, std::size_t row, const std::string& name) {
  const auto header = zt::split(csv[0], ',');
  const auto cells = zt::split(csv[row], ',');
  for (std::size_t k = 0; k < header.size(); ++k) {
    if (header[k] == name) return k < cells.size() ? cells[k] : std::string();
  }
  ADD_FAILURE() << "no column " << name;
  return {};
}

// A car whose rear carries a quarter of the roll stiffness, its stops out of reach, has no
// equilibrium on the platform past its front uphill wheel's lift: the table says that wheel lifted
// at its threshold (within 0.5 %, the table's lag at 0.5 deg/s), that the car then rolled over with
// the rear uphill wheel still on the platform, and that the threshold is that lift.
TEST(VehicleCli, ATiltTableThatEndsInARolloverSaysSo) {
  const fs::path dir = zt::freshWorkdir();
  const zh::Run r = runIn(dir,
                          "vehicle mass=2300 sprung_mass=2050 roll_inertia=1100 front_axle=1.35 "
                          "rear_axle=1.55 cg_height=0.9 front_roll_centre=0.25 "
                          "rear_roll_centre=0.3 front_track=1.5 rear_track=1.5 "
                          "front_roll_stiffness=60000 rear_roll_stiffness=20000 "
                          "bump_travel=0.4 rebound_travel=0.4 stop_stiffness=3e5\n"
                          "tilt rate=0.5\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out, "  the front-left wheel off the platform at ")) << r.out;
  EXPECT_TRUE(has(r.out, " deg; then the car rolled over at ")) << r.out;
  EXPECT_TRUE(has(r.out, " deg, the front-left wheel off, past which it has no equilibrium "
                         "(linear closed form "))
      << r.out;
  const double lifted = numberAfter(r.out, "the front-left wheel off the platform at ");
  const double rolled = numberAfter(r.out, "then the car rolled over at ");
  const double threshold = numberAfter(r.out, "lift threshold (static equilibrium) ");
  EXPECT_NEAR(lifted, threshold, 0.005 * threshold) << r.out;
  EXPECT_GT(rolled, lifted) << r.out;
  EXPECT_GT(numberAfter(r.out, "an uphill wheel still carrying "), 1.0) << r.out;
  const std::string json = zt::readFile("out/summary.json");
  EXPECT_TRUE(has(json, "\"lift_angle_deg\": null,")) << json;
  EXPECT_TRUE(has(json, "\"rolled_over\": true, \"first_lift_angle_deg\": ")) << json;
  EXPECT_TRUE(has(json, "\"first_lift_wheel\": \"front-left\", \"lift_threshold\": \"no "
                        "equilibrium\"}"))
      << json;
}

// A held steer that puts the body on its stops: the summary says which stop the first wheel
// reached and when, and how deep the deepest went; summary.csv has each in its columns.
TEST(VehicleCli, TheSummarySaysWhereTheBodyReachedItsStops) {
  const fs::path dir = zt::freshWorkdir();
  const zh::Run r = runIn(dir,
                          "vehicle front_roll_centre=-0.05 front_roll_stiffness=30000 "
                          "rear_roll_stiffness=10000 speed=50\nanswer AZ 1 2 vehicle\n"
                          "steer ramp rate=720 angle=215\nsimulate end=5 step=0.1\n"
                          "settle\nsimulate end=6 step=0.1\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out, ", reached the front-left rebound stop at t = 0.41")) << r.out;
  EXPECT_TRUE(has(r.out, " mm (rear-left rebound) into a stop")) << r.out;
  const auto csv = lines("out/summary.csv");
  ASSERT_EQ(csv.size(), 3u);
  EXPECT_EQ(cell(csv, 1, "stop_reached"), "yes");
  EXPECT_EQ(cell(csv, 1, "stop_wheel"), "front-left");
  EXPECT_EQ(cell(csv, 1, "stop"), "rebound");
  EXPECT_NEAR(std::stod(cell(csv, 1, "stop_time_s")), 0.413, 0.005);
  EXPECT_GT(std::stod(cell(csv, 1, "rebound_stop_depth_rear_left_mm")), 4.0);
  EXPECT_GT(std::stod(cell(csv, 1, "bump_stop_depth_rear_right_mm")), 1.0);
  EXPECT_EQ(cell(csv, 1, "bump_stop_depth_front_left_mm"), "0.00");
  // Straight running after settle: off the stops.
  EXPECT_EQ(cell(csv, 2, "stop_reached"), "no");
  EXPECT_EQ(cell(csv, 2, "stop_wheel"), "");
}

// Twenty coasting fishhooks, each from where the last left the car: it comes to rest during the
// fourteenth, whose simulation ends there; the six after it simulate nothing, say so and are no
// runs cut short; a new speed sets it going again.
TEST(VehicleCli, ACarThatCameToRestStaysThereUntilItIsGivenASpeed) {
  const fs::path dir = zt::freshWorkdir();
  std::string deck = "vehicle drive=coast speed=60\nanswer AZ 1 2 vehicle\n";
  for (int i = 1; i <= 20; ++i) {
    deck += "steer fishhook amplitude=150 rate=720 dwell=roll-rate hold=3 direction=left\n"
            "simulate end=" + std::to_string(6 * i) + " step=0.1\n";
  }
  deck += "vehicle speed=30\nsteer none\nsimulate end=130 step=0.1\n";
  const zh::Run r = runIn(dir, deck);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_FALSE(has(r.out, "cut short")) << r.out;
  EXPECT_TRUE(has(r.out, "  came to rest at t = ")) << r.out;
  const auto csv = lines("out/summary.csv");
  ASSERT_EQ(csv.size(), 22u);
  std::size_t rest = 0;
  for (std::size_t i = 1; i <= 20 && !rest; ++i) {
    if (!cell(csv, i, "came_to_rest_time_s").empty()) rest = i;
  }
  ASSERT_GT(rest, 1u) << r.out;
  for (std::size_t i = rest; i <= 20; ++i) {
    EXPECT_EQ(cell(csv, i, "state"), "came to rest") << csv[i];
    EXPECT_EQ(cell(csv, i, "end_speed_km_h"), "0.000") << csv[i];
  }
  EXPECT_TRUE(has(r.out, "no wheel lift, nothing simulated: the car came to rest at t = "))
      << r.out;
  EXPECT_EQ(cell(csv, 21, "state"), "completed");
  EXPECT_EQ(cell(csv, 21, "start_speed_km_h"), "30.000");
  EXPECT_GT(std::stod(cell(csv, 21, "end_speed_km_h")), 0.0);
  // No output steps of the simulations that had nothing to simulate.
  for (const std::string& row : lines("out/vehicle.csv")) {
    EXPECT_FALSE(row.starts_with(std::to_string(rest + 1) + ",")) << row;
  }
}

// The mid-size SUV of examples/fishhook-protocol-suv spins out in its fishhooks from 72 km/h:
// each of those simulations ends at its spin-out (its last output step the one before it),
// its state and its summary say so, and the deck goes on. Let slide on (after_spin=continue) the
// car turns round and goes backwards at 80 km/h, which its summary says.
TEST(VehicleCli, TheSuvSpinsOutAndEachSpinEndsItsSimulation) {
  const fs::path dir = zt::freshWorkdir();
  const std::string deck =
      (zh::examples() / "fishhook-protocol-suv" / "fishhook-protocol-suv.deck").string();
  zh::plainEnvironment();
  const zh::Run r = zh::host({"run", deck, "--out", "out"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto csv = lines("out/summary.csv");
  ASSERT_EQ(csv.size(), 15u);
  const auto rows = lines("out/vehicle.csv");
  int spun = 0;
  for (std::size_t i = 5; i <= 14; ++i) {
    const double speed = std::stod(cell(csv, i, "speed_km_h"));
    if (speed < 70.0) {
      EXPECT_EQ(cell(csv, i, "state"), "completed") << csv[i];
      continue;
    }
    ++spun;
    EXPECT_EQ(cell(csv, i, "state"), "spun out") << csv[i];
    const double at = std::stod(cell(csv, i, "spun_out_time_s"));
    double last = 0.0;
    for (const std::string& row : rows) {
      if (row.starts_with(std::to_string(i) + ",")) last = std::stod(zt::split(row, ',')[1]);
    }
    EXPECT_LE(last, at) << csv[i];
    EXPECT_GT(last, at - 0.1 - 1e-9) << csv[i];
  }
  EXPECT_EQ(spun, 6);
  EXPECT_TRUE(has(r.out, " s: the simulation ends there\n")) << r.out;
  EXPECT_TRUE(has(r.out, "     80.0  no (spun out)                no (spun out)\n")) << r.out;

  const zh::Run on = zh::host({"run", deck, "--out", "on", "--set", "after_spin=continue"});
  ASSERT_EQ(on.status, 0) << on.out << on.err;
  const auto slid = lines("on/summary.csv");
  ASSERT_EQ(slid.size(), 15u);
  EXPECT_EQ(cell(slid, 9, "state"), "completed") << slid[9];
  EXPECT_EQ(cell(slid, 9, "spun_out"), "yes") << slid[9];
  EXPECT_FALSE(cell(slid, 9, "backwards_time_s").empty()) << slid[9];
  EXPECT_TRUE(has(on.out, "; went backwards at t = ")) << on.out;
}

// Control 1167 takes the angle request 1163 kept; where the released wheel had not settled (let
// go 0.3 s before, at 80 km/h on a 2 % crown), the trim it writes is no settled angle, and the run
// and its summary warn of it; after 3 s hands off, nothing.
TEST(VehicleCli, ATrimFromAWheelThatHadNotSettledIsWarnedOf) {
  const fs::path dir = zt::freshWorkdir();
  for (const char* release : {"2.3", "5"}) {
    const zh::Run r = runIn(dir, std::string("vehicle crown=2 speed=80\nanswer AZ 1 2 vehicle\n"
                                             "request 50 1163 1 2\nsimulate end=2 step=0.05\n"
                                             "steer hands-off\nsimulate end=") +
                                     release + " step=0.05\ncontrol 1167\nsettle\nsteer none\n"
                                               "simulate end=8 step=0.05\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string warning = "control 1167 at t = " + std::string(release) +
                                " took the angle of a wheel that had not settled";
    if (std::string(release) == "5") {
      EXPECT_FALSE(has(r.out, "had not settled")) << r.out;
      continue;
    }
    EXPECT_TRUE(has(r.out, "  warning: " + warning)) << r.out;
    EXPECT_TRUE(has(r.out, "\nwarning: " + warning)) << r.out;  // after the summary table
  }
}

TEST(VehicleCli, BatchRunsEachVariantInItsOwnFolder) {
  const fs::path dir = zt::freshWorkdir();
  zh::plainEnvironment();
  // A name with a blank, which a variant's command line keeps.
  zt::writeFile(dir / "tall car.deck", fishhookDeck("vehicle cg_height=0.55\n"));
  const zh::Run r =
      zh::host({"batch", "tall car.deck", "--vary", "cg_height=0.5,1.2", "-j", "2", "--out", "b"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const zh::Table t = zh::readTable("b/batch-summary.csv");
  ASSERT_EQ(t.rows.size(), 2u) << r.out;
  EXPECT_EQ(t.at(0, "cg_height"), "0.5");
  EXPECT_EQ(t.at(1, "cg_height"), "1.2");
  for (std::size_t i : {0u, 1u}) {
    EXPECT_EQ(t.at(i, "state"), "done");
    EXPECT_EQ(t.at(i, "simulations"), "1");
  }
  EXPECT_EQ(t.at(0, "run_folder"), "cg_height=0.5");
  EXPECT_EQ(t.at(0, "lowest_tip_up_speed_km_h"), "");
  EXPECT_EQ(t.at(1, "lowest_tip_up_speed_km_h"), "80.0");
  for (const char* folder : {"b/cg_height=0.5", "b/cg_height=1.2"}) {
    EXPECT_TRUE(fs::exists(fs::path(folder) / "summary.csv")) << folder;
    EXPECT_TRUE(has(zt::readFile(fs::path(folder) / "stdout.txt"), "run completed")) << folder;
  }
}

TEST(VehicleCli, FishhookPlotPage) {
  const fs::path dir = zt::freshWorkdir();
  const zh::Run r = runIn(dir,
                          fishhookDeck("") +
                              "settle\nsteer fishhook amplitude=150 rate=720 direction=left\n"
                              "simulate end=10 step=0.1\n",
                          {"--plot"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string script = zt::readFile("out/fishhooks.gp");
  EXPECT_TRUE(has(script, "set multiplot layout 3,2 columnsfirst title \"test.deck: 1600 kg"))
      << script;
  for (const char* panel : {"steering-wheel angle [deg]", "roll angle [deg]",
                            "lateral acceleration [g]", "lift height [mm]", "yaw rate [deg/s]"}) {
    EXPECT_TRUE(has(script, std::string("set ylabel \"") + panel)) << panel;
  }
  EXPECT_TRUE(has(script, "plot 50.8 with lines")) << "the tip-up line: " << script;
  // Run 2 is left-first (solid), run 1 right-first (dashed), each its own colour.
  EXPECT_TRUE(has(script, "set linetype 1 linecolor rgb \"#1f77b4\" linewidth 1.5 dashtype 2"));
  EXPECT_TRUE(has(script, "set linetype 2 linecolor rgb \"#d62728\" linewidth 1.5 dashtype 1"));
  const std::string dat = zt::readFile("out/fishhooks.dat");
  EXPECT_TRUE(has(dat, "# simulation 1, 80.0 km/h, right first")) << dat;
  EXPECT_TRUE(has(dat, "# simulation 2, 80.0 km/h, left first")) << dat;
#if !defined(_WIN32)
  EXPECT_TRUE(fs::exists("out/fishhooks.svg")) << r.out;
#endif
}

}  // namespace
