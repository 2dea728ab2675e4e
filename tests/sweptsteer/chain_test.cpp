// The swept-steer test handed to the fishhook test, as a model drives it through the host's
// entries: the table header, the right-hand and left-hand sweeps with their completion checks,
// the set-up through ARRAY 777, and the fishhook request reading the angle back.
#include <gtest/gtest.h>
#include <hostsim/hostsim.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "support/library.h"

namespace {

using Lines = std::vector<std::string>;

enum class Event { Right, Left };

// A steady sweep: the lateral acceleration grows by 0.05 g per second and the steering-wheel
// angle with it, 40 degrees (right) or -43 degrees (left) at 0.3 g.
void sweep(Event& event) {
  hostsim::setFunctionSource([&event](std::string_view name, std::span<const int> ids,
                                      double t) -> std::optional<std::vector<double>> {
    const double g = 0.05 * t;
    const double degreesAt03 = event == Event::Right ? 40.0 : -43.0;
    if (name == "AZ" && ids.size() == 2 && ids[0] == 11 && ids[1] == 12) {
      return std::vector<double>{-(degreesAt03 / 0.3 * g) / 57.29600143432617};
    }
    if (name == "TACC" && ids.size() == 3 && ids[0] == 13 && ids[1] == 14 && ids[2] == 15) {
      return std::vector<double>{0.0, (event == Event::Right ? 1 : -1) * g * 9806.65, 0.0};
    }
    return std::nullopt;
  });
}

void runEvent(double side) {
  for (int step = 0; step <= 20; ++step) {
    hostsim::setTime(0.5 * step);
    zt::request({1155, 11, 12, 13, 14, 15, side});
  }
  zt::control({1155, 11, 12, 13, 14, 15, side});
}

TEST(Chain, SweptSteerAngleReachesTheFishhookThroughArray777) {
  zt::freshWorkdir();
  hostsim::setString(1, "table.txt");
  hostsim::setString(2, "sweptsteer.txt");
  Event event = Event::Right;
  sweep(event);

  hostsim::setTime(0.0);
  zt::control({102, 1, 1});
  runEvent(1);
  zt::control({1159, 1, 1, 100, 0.5, 10, 2, 2});
  event = Event::Left;
  runEvent(2);
  zt::control({1155, 11, 12, 13, 14, 15, 0});  // both events past 0.375 g: no stop
  EXPECT_TRUE(hostsim::errors().empty());

  zt::control({1153, 2, 1, 1});
  ASSERT_EQ(hostsim::array(777), std::vector<double>{41.5});

  // The fishhook events: velocity, direction, file, increment, initial, direction, final,
  // multiplier, switch.
  std::vector<zt::Result> results;
  for (const auto& [v, d] :
       std::vector<std::pair<double, double>>{{60, 1}, {60, 1}, {70, 1}, {70, -1}, {70, -1}}) {
    results.push_back(zt::request({1154, v, d, 2, 10, 60, 1, 80, 1.5, 2}));
  }

  EXPECT_EQ(zt::readLines("table.txt"),
            (Lines{"TIRE_AND_BODY.BTT  Datafile for the RAVADERI preprocessor (Ver11.0)", "",
                   "TABLE DOUBLE test_1", "----------  ------  ------", "files_are    1.00    0.00",
                   "dir_and_scale-deg_are       1      100.00         0.5        10.0       2"}));
  EXPECT_EQ(zt::readLines("sweptsteer.txt"), (Lines{
                                                 "both sweptsteer ran",
                                                 "ang right is       40.00000",
                                                 "ang left is      -43.00000",
                                                 "ang average is       41.50000",
                                                 "final velocity is      80.000000",
                                                 "both sweptsteer ran",
                                                 "initial velocity is      60.000000",
                                                 "speed increment is      10.000000",
                                                 "swa is      41.500000",
                                                 "fishhook dir is          1",
                                                 " multipler is       1.5",
                                                 "velocity and dir are      60.000000       1",
                                                 "velocity and dir are      60.000000       1",
                                                 "velocity and dir are      70.000000       1",
                                                 "velocity and dir are      70.000000      -1",
                                             }));

  ASSERT_EQ(hostsim::commands().size(), 1u);
  EXPECT_EQ(hostsim::commands()[0].text, zt::padded("ARRAY/777,NUM=  41.5000", 200));
  EXPECT_TRUE(hostsim::commands()[0].applied);
  for (const zt::Result& r : results) {
    EXPECT_EQ(r[3], 41.5);
    EXPECT_EQ(r[2], 60);
    EXPECT_EQ(r[5], 1.5);
  }
  EXPECT_EQ(results[3][1], 70);
  EXPECT_TRUE(hostsim::errors().empty());
}

}  // namespace
