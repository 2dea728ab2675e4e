// Decks checked against the library's handlers: unknown ids and short statements are errors
// that name what is wrong; a fishhook velocity that is not the vehicle's speed is a warning.
#include "deck/check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deck/deck.h"
#include "support/names.h"
#include "sys/error.h"

namespace {

check::Report checked(const std::string& text) {
  const deck::Parsed parsed = deck::parse(text);
  EXPECT_TRUE(parsed.errors.empty()) << parsed.errors.front().message;
  return check::deck(parsed.deck);
}

struct Case {
  const char* deck;
  const char* error;  // empty: no error
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.deck;
}

class CheckStatement : public ::testing::TestWithParam<Case> {};

TEST_P(CheckStatement, GivesTheExpectedError) {
  const check::Report r = checked(GetParam().deck);
  const std::string expected = GetParam().error;
  if (expected.empty()) {
    EXPECT_TRUE(r.errors.empty()) << r.errors.front().message;
    return;
  }
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0].line, 1);
  EXPECT_EQ(r.errors[0].message, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, CheckStatement,
    ::testing::Values(
        Case{"request 30 1155 1 2 3 4",
             "request 30 (function 1155) gives 5 values (PAR(1) to PAR(5)); its handler needs "
             "7: PAR(6) tacc_marker_3, PAR(7) side are missing"},
        Case{"request 60 1164 3 4",
             "request 60 (function 1164) gives 3 values (PAR(1) to PAR(3)); its handler needs "
             "4: PAR(4) scale is missing"},
        Case{"control 9999",
             "control 9999: the library has no control handler with the id 9999; the control "
             "ids are 102, 122, 206, 207, 1151, 1153, 1154, 1155, 1159, 1161, 1162, 1163, 1167"},
        // Ids belong to one entry.
        Case{"variable 3 1164 1 2 3",
             "variable 3 (function 1164): the library has no variable handler with the id 1164; "
             "the variable ids are 1101"},
        Case{"request 5 1101 1 2 3 4",
             "request 5 (function 1101): the library has no request handler with the id 1101; "
             "the request ids are 203, 204, 1154, 1155, 1163, 1164"},
        Case{"control nan",
             "control nan: the library has no control handler with the id nan; "
             "the control ids are 102, 122, 206, 207, 1151, 1153, 1154, 1155, "
             "1159, 1161, 1162, 1163, 1167"},
        Case{"control 1159 12 1 6.5 56 64 2",
             "control 1159 gives 7 values (PAR(1) to PAR(7)); its handler needs 8: PAR(8) "
             "open_mode is missing"},
        // The id is PAR(1) with its fraction dropped, as the library takes it.
        Case{"control 1154.9 5", ""}, Case{"control 1153.99 12 1 1", ""},
        // Optional elements: PAR(5) of 1153 (mode 2 only), PAR(11) of 1154.
        Case{"control 1153 12 1 1", ""}, Case{"request 40 1154 56 1 12 8 56 1 72 6.5 2", ""},
        // Nine values: the last, the multiplier, would be taken as the file switch.
        Case{"request 40 1154 56 1 12 8 56 1 72 6.5",
             "request 40 (function 1154) gives 9 values (PAR(1) to PAR(9)); its handler needs "
             "10: PAR(10) switch is missing"},
        Case{"control 1167", ""}, Case{"variable 70 1101 3 4 1 2", ""}),
    zt::PrintedName());

TEST(Check, EveryStatementIsCheckedNotOnlyTheFirst) {
  const check::Report r = checked("control 1167\ncontrol 42\nrequest 1 1163 1\ncontrol 1163\n");
  ASSERT_EQ(r.errors.size(), 2u);
  EXPECT_EQ(r.errors[0].line, 2);
  EXPECT_EQ(r.errors[1].line, 3);
}

constexpr const char* kFishhook =
    "answer AZ 1 2 vehicle\n"
    "answer TACC 3 4 3 vehicle\n"
    "request 40 1154 64 1 12 8 56 1 72 6.5 2\n"
    "vehicle speed=56\n"
    "simulate end=1 step=0.5\n";

TEST(Check, FishhookVelocityOtherThanTheVehicleSpeedIsAWarning) {
  const check::Report r = checked(kFishhook);
  EXPECT_TRUE(r.errors.empty());
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0].line, 3);
  EXPECT_EQ(r.warnings[0].message,
            "request 40 (function 1154) gives the velocity 64 km/h, but the vehicle runs at 56 "
            "km/h in the simulation at line 5");
  const error::Error shown = error::at("f.deck", r.warnings[0].line, r.warnings[0].message, true);
  EXPECT_EQ(error::text(shown).substr(0, 17), "f.deck:3: warning");
}

TEST(Check, FishhookVelocityWarningOnlyWhereItApplies) {
  const std::string same = std::string(kFishhook) + "vehicle speed=64\nsimulate end=2 step=0.5\n";
  EXPECT_EQ(checked(same).warnings.size(), 1u) << "the second simulation runs at 64 km/h";
  // Within the tolerance.
  EXPECT_TRUE(checked("answer AZ 1 2 vehicle\nrequest 40 1154 56.05 1 12 8 56 1 72 6.5 2\n"
                      "vehicle speed=56\nsimulate end=1 step=0.5\n")
                  .warnings.empty());
  // Not in effect during the simulation.
  EXPECT_TRUE(checked("answer AZ 1 2 vehicle\nrequest 40 1154 64 1 12 8 56 1 72 6.5 2\n"
                      "deactivate request 40\nsimulate end=1 step=0.5\n")
                  .warnings.empty());
  // No built-in vehicle behind the deck: its speed means nothing.
  EXPECT_TRUE(checked("request 40 1154 64 1 12 8 56 1 72 6.5 2\nsimulate end=1 step=0.5\n")
                  .warnings.empty());
  // The default speed is 80 km/h.
  EXPECT_EQ(checked("answer AZ 1 2 vehicle\nrequest 40 1154 64 1 12 8 56 1 72 6.5 2\n"
                    "simulate end=1 step=0.5\n")
                .warnings.size(),
            1u);
}

// The tilt table stands the nonlinear car on its platform: with the linear model in the deck
// that is worth a word, with the nonlinear one (the default) nothing.
TEST(Check, TiltTableOfTheLinearModelIsAWarning) {
  const check::Report r = checked("vehicle model=linear\ntilt\nvehicle model=nonlinear\ntilt\n");
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0].line, 2);
  EXPECT_EQ(r.warnings[0].message,
            "the car is the linear model, which has no roll: the tilt table stands the "
            "nonlinear car of the same values on the platform");
  EXPECT_TRUE(checked("tilt rate=1\n").warnings.empty());
}

// A car far in size from the passenger car (mass beyond 0.8 to 1.25 times its 1600 kg, centre
// of gravity or mean track more than 0.1 m from its 0.55 m and 1.58 m) that keeps some of that
// car's travel and stops is warned of once, naming what it keeps and what is far; a car of the
// passenger car's size, or one with travel and stops of its own, is not.
TEST(Check, AFarCarOnThePassengerCarsStopsIsAWarning) {
  struct CarCase {
    const char* vehicle;
    const char* warning;  // empty: none
  };
  const std::string run = "answer AZ 1 2 vehicle\nsimulate end=1 step=0.1\n";
  const std::string again = "simulate end=2 step=0.1\n";
  for (const CarCase& c : {
           CarCase{"vehicle mass=2300 sprung_mass=2050 cg_height=0.9\n",
                   "the car keeps the passenger car's bump_travel 0.09 m, rebound_travel 0.1 m, "
                   "stop_stiffness 500000 N/m while its mass 2300 kg, cg_height 0.9 m are far "
                   "from that car's (1600 kg, 0.55 m): its stops may set its verdict; give it "
                   "travel and stops of its own"},
           CarCase{"vehicle front_track=1.3 rear_track=1.4 rebound_travel=0.12\n",
                   "the car keeps the passenger car's bump_travel 0.09 m, stop_stiffness 500000 "
                   "N/m while its mean track 1.35 m is far from that car's (1.58 m): its stops "
                   "may set its verdict; give it travel and stops of its own"},
           CarCase{"vehicle mass=1800 sprung_mass=1600 cg_height=0.6\n", ""},
           CarCase{"vehicle mass=2300 sprung_mass=2050 cg_height=0.9 bump_travel=0.1\n"
                   "vehicle rebound_travel=0.12 stop_stiffness=3e5\n",
                   ""},
       }) {
    const deck::Parsed parsed = deck::parse(std::string(c.vehicle) + run + c.vehicle + again);
    ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front().message;
    const std::vector<check::Finding> found = check::car(parsed.deck, {}).kept;
    if (std::string(c.warning).empty()) {
      EXPECT_TRUE(found.empty()) << c.vehicle << found.front().message;
      continue;
    }
    ASSERT_EQ(found.size(), 1u) << c.vehicle;
    EXPECT_TRUE(found[0].warning);
    EXPECT_EQ(found[0].message, c.warning);
  }
}

// The most steps one simulate statement may take: output steps always, integrator steps of
// the built-in vehicle (its span over its largest step of 0.04 s) when the deck uses it.
struct LimitCase {
  const char* deck;
  double maxSteps;
  int errorLine;  // 0: none
  const char* error;
};

class CheckLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(CheckLimit, RefusesTheSimulationPastIt) {
  const LimitCase& c = GetParam();
  const deck::Parsed parsed = deck::parse(c.deck);
  ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front().message;
  const check::Report r = check::deck(parsed.deck, {c.maxSteps});
  if (c.errorLine == 0) {
    EXPECT_TRUE(r.errors.empty()) << r.errors.front().message;
    return;
  }
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0].line, c.errorLine);
  EXPECT_EQ(r.errors[0].message, c.error);
}

constexpr const char* kTooManyOutputSteps =
    "simulate asks for 1000000000 output steps, more than the limit of 100000000 for one "
    "simulate statement; take a larger step, or raise the limit with --max-steps N";

INSTANTIATE_TEST_SUITE_P(
    Steps, CheckLimit,
    ::testing::Values(
        LimitCase{"simulate end=1e8 step=1", 1e8, 0, ""},
        LimitCase{"simulate end=1e9 step=1", 1e8, 1, kTooManyOutputSteps},
        LimitCase{"simulate end=1e9 step=1", 2e9, 0, ""},
        // Counted from where the previous simulation ended.
        LimitCase{"simulate end=5 step=1\nsimulate end=16 step=1", 10, 2,
                  "simulate asks for 11 output steps, more than the limit of 10 for one "
                  "simulate statement; take a larger step, or raise the limit with "
                  "--max-steps N"},
        // Without the vehicle, a long span of few output steps costs nothing.
        LimitCase{"simulate end=1e12 step=1e6", 1e8, 0, ""},
        LimitCase{"answer AZ 1 2 vehicle\nsimulate end=1e12 step=1e6", 1e8, 2,
                  "simulate runs the built-in vehicle for 1e+12 s, at least 2.5e+13 integrator "
                  "steps of at most 0.04 s, more than the limit of 100000000 for one simulate "
                  "statement; simulate a shorter time, or raise the limit with --max-steps N"},
        LimitCase{"answer AZ 1 2 vehicle\nsimulate end=2e6 step=1e6", 1e8, 0, ""},
        LimitCase{"answer AZ 1 2 vehicle\nsimulate end=1 step=0.5", 24, 2,
                  "simulate runs the built-in vehicle for 1 s, at least 25 integrator steps of "
                  "at most 0.04 s, more than the limit of 24 for one simulate statement; "
                  "simulate a shorter time, or raise the limit with --max-steps N"}));

}  // namespace
