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
                      "\"right\", \"amplitude_deg\": [200.0000, 210.0000]}"),
            std::string::npos)
      << json;
}

// A "no" that cannot be signed says why: a spin, a run cut short, a missing direction.
TEST(Verdict, CellsSayWhatTheirNoRestsOn) {
  summary::Row spun = fishhook(80, "left");
  spun.spunOut = 3.0;
  summary::Row cut = fishhook(80, "right");
  cut.cutShort = "the library stopped the run at t = 2";
  const auto v = verdict::judge({spun, cut, fishhook(88, "left")});
  ASSERT_TRUE(v);
  EXPECT_FALSE(v->lowestTipUp);
  const auto text = verdict::lines(*v);
  EXPECT_EQ(text[2], "     80.0  no (spun out)                no (cut short)");
  EXPECT_EQ(text[3], "     88.0  no                           -");
  EXPECT_EQ(text[4], "  no tip-up at any speed");
  EXPECT_NE(verdict::json(*v).find("\"right_first\": null"), std::string::npos);
  EXPECT_FALSE(verdict::judge({}));
}

}  // namespace
