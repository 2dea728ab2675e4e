// The protocol verdict over a deck's summary rows: the table of entry speed and direction, the
// lowest speed with a tip-up, the amplitudes used, and what each cell must say beside yes or no.
#include "results/verdict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

summary::Row fishhook(double speed, const char* direction, double amplitude = 200.0) {
  summary::Row r;
  r.speed = speed;
  r.profile = "fishhook-roll-rate";
  r.direction = direction;
  r.amplitude = amplitude;
  return r;
}

summary::Row tipped(summary::Row r) {
  r.twoWheelLift = vehicle::TwoWheelLift{vehicle::Side::right, 1.0};
  return r;
}

TEST(Verdict, TableByIncreasingSpeedAndTheLowestTipUp) {
  summary::Row ramp;
  ramp.profile = "ramp";  // not a fishhook: not in the verdict
  ramp.twoWheelLift = vehicle::TwoWheelLift{};
  summary::Row rolled = fishhook(64, "right");
  rolled.rolledOver = 2.0;  // a rollover without a recorded two-wheel lift is a tip-up too
  const std::vector<summary::Row> rows = {ramp, tipped(fishhook(72, "left")),
                                          fishhook(56, "left"),  fishhook(64, "left"),
                                          fishhook(56, "right"), rolled,
                                          tipped(fishhook(72, "right", 210.0))};
  const auto v = verdict::judge(rows);
  ASSERT_TRUE(v);
  ASSERT_EQ(v->entries.size(), 3u);
  EXPECT_EQ(v->entries[0].speed, 56);
  EXPECT_EQ(v->entries[2].speed, 72);
  ASSERT_TRUE(v->lowestTipUp);
  EXPECT_EQ(v->lowestTipUp->speed, 64);
  EXPECT_EQ(v->lowestTipUp->direction, "right");
  EXPECT_EQ(v->amplitudes, (std::vector<double>{200.0, 210.0}));
  const std::vector<std::string> expected = {
      "protocol verdict (tip-up: both wheels of one side 50.8 mm or more off the road at once):",
      "     km/h  left first                   right first",
      "     56.0  no                           no",
      "     64.0  no                           yes (rolled over)",
      "     72.0  yes                          yes",
      "  lowest speed with a tip-up: 64.0 km/h, right first",
      "  steering-wheel amplitude: 200.000, 210.000 deg"};
  EXPECT_EQ(verdict::lines(*v), expected);
  const std::string json = verdict::json(*v);
  EXPECT_NE(json.find("{\"speed_km_h\": 64.000, \"left_first\": {\"tip_up\": false"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"lowest_tip_up_speed_km_h\": 64.000, \"lowest_tip_up_direction\": "
                      "\"right\", \"amplitude_deg\": [200.0000, 210.0000],\n  \"state\": \"complete\", "
                      "\"missing\": [], \"lowest_tip_up_left_first_km_h\": 72.000, "
                      "\"lowest_tip_up_right_first_km_h\": 64.000}"),
            std::string::npos)
      << json;
}

// A "no" that cannot be signed says why: a spin, a missing direction. A run cut short without a
// tip-up answers nothing, and neither does a fishhook the deck planned that never ran: the
// verdict is incomplete, names them and never says "no tip-up at any speed".
TEST(Verdict, CellsSayWhatTheirNoRestsOn) {
  summary::Row spun = fishhook(80, "left");
  spun.spunOut = 3.0;
  const auto v = verdict::judge({spun, fishhook(88, "left")});
  ASSERT_TRUE(v);
  EXPECT_FALSE(v->lowestTipUp);
  EXPECT_TRUE(v->complete());
  const auto text = verdict::lines(*v);
  EXPECT_EQ(text[2], "     80.0  no (spun out)                -");
  EXPECT_EQ(text[3], "     88.0  no                           -");
  EXPECT_EQ(text[4], "  no tip-up at any speed");
  EXPECT_NE(verdict::json(*v).find("\"right_first\": null"), std::string::npos);
  EXPECT_FALSE(verdict::judge({}));
}

TEST(Verdict, CutOrMissingRunsMakeItIncomplete) {
  summary::Row cut = fishhook(64, "left");
  cut.interruptedAt = 20.5;
  summary::Row stopped = fishhook(64, "right");
  stopped.cutShort = "the library stopped the run at t = 2";
  summary::Row tippedThenCut = tipped(fishhook(72, "left"));
  tippedThenCut.interruptedAt = 30.0;  // a tip-up before the cut is an answer
  const std::vector<verdict::Planned> plan = {{56, "left"},  {64, "left"},  {72, "left"},
                                              {56, "right"}, {64, "right"}, {72, "right"}};
  const auto v =
      verdict::judge({fishhook(56, "left"), cut, tippedThenCut, fishhook(56, "right"), stopped},
                     plan);
  ASSERT_TRUE(v);
  EXPECT_FALSE(v->complete());
  const std::vector<std::string> expected = {
      "protocol verdict (tip-up: both wheels of one side 50.8 mm or more off the road at once):",
      "     km/h  left first                   right first",
      "     56.0  no                           no",
      "     64.0  incomplete (interrupted)     incomplete (cut short)",
      "     72.0  yes (interrupted)            not run",
      "  incomplete: 64.0 km/h left first: interrupted; 64.0 km/h right first: cut short; "
      "72.0 km/h right first: not run",
      "  lowest speed with a tip-up among the runs that ran: 72.0 km/h, left first",
      "  steering-wheel amplitude: 200.000 deg"};
  EXPECT_EQ(verdict::lines(*v), expected);
  const std::string json = verdict::json(*v);
  EXPECT_NE(json.find("{\"speed_km_h\": 64.000, \"left_first\": {\"tip_up\": null, "
                      "\"rolled_over\": false, \"spun_out\": false, \"cut_short\": true"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"state\": \"incomplete\", \"missing\": [\"64.0 km/h left first: "
                      "interrupted\", \"64.0 km/h right first: cut short\", \"72.0 km/h right "
                      "first: not run\"]"),
            std::string::npos)
      << json;
  EXPECT_EQ(summary::tipUp(cut), "incomplete");
  EXPECT_EQ(summary::tipUp(tippedThenCut), "yes");
  EXPECT_EQ(summary::tipUp(fishhook(56, "left")), "no");

  // A protocol stopped before its fishhooks: every one of them is missing.
  const auto none = verdict::judge({}, plan);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->missing.size(), 6u);
  EXPECT_EQ(verdict::lines(*none)[6], "  no tip-up in the runs that ran");
}

}  // namespace
