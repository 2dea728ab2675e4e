// The car at its stops and past its limits: a held steer with the body on its stops, a stiff car
// that tips up and lands, and a motion that grows without bound.
#include <vehicle/vehicle.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace {

constexpr double kG = 9.80665;

// A car with its front roll centre below the ground (-0.05 m) and half the default roll
// stiffness, at 50 km/h with the wheel held at 215 or 226 deg: its body rolls onto its stops
// (the inner wheels onto their rebound stops, the outer rear one onto its bump stop). Where its
// tyres lagged their force (not their slip) and fed the body's motion on the stops, it held
// +-0.06 g at 2 Hz for ever (+-0.17 g at 226 deg); now it settles to a steady turn: after 20 s
// its lateral acceleration stays within 0.005 g, and there the car is in its exact static
// equilibrium at that lateral acceleration (equilibrium.cpp: its springs, stops and tyres), each
// wheel's load within 1 N and the roll within 1e-5 rad (the integrator's tolerance). The stops
// it stands on are the ones the run reports reached, at least as deep as they stand there (the
// body overshoots onto them), and the first of them the run names is one of them.
TEST(HeldSteer, OnItsStopsTheCarSettlesInItsStaticEquilibrium) {
  for (double angle : {215.0, 226.0}) {
    vehicle::Vehicle v;
    vehicle::Parameters& p = v.parameters;
    p.frontRollCentre = -0.05;
    p.frontRollStiffness = 30000.0;
    p.rearRollStiffness = 10000.0;
    p.speed = 50.0;
    vehicle::startSteer(v, vehicle::Ramp{720.0, 0.0, angle}, 0.0);
    double low = INFINITY, high = -INFINITY;
    for (double t = 0.01; t <= 40.0 + 1e-9; t += 0.01) {
      vehicle::advance(v, t);
      ASSERT_FALSE(v.failure) << *v.failure;
      if (t < 20.0) continue;
      const double a = vehicle::outputs(v).lateralAcceleration / kG;
      low = std::min(low, a);
      high = std::max(high, a);
    }
    const vehicle::Outputs o = vehicle::outputs(v);
    const auto still = vehicle::cornering(p, o.lateralAcceleration / kG);
    ASSERT_TRUE(still) << angle;
    std::printf("held at %.0f deg: %.5f g, within %.2e g after 20 s; roll %.6f rad, equilibrium "
                "%.6f rad\n",
                angle, o.lateralAcceleration / kG, high - low, o.roll, still->roll);
    EXPECT_LT(high - low, 0.005) << angle;
    EXPECT_NEAR(o.roll, still->roll, 1e-5) << angle;
    bool onStops = false;
    for (int w = 0; w < 4; ++w) {
      EXPECT_NEAR(o.wheelLoads[w], still->loads[w], 1.0) << angle << ", wheel " << w;
      EXPECT_GE(v.events.bumpDepth[w], still->bumpDepth[w]) << angle << ", wheel " << w;
      EXPECT_GE(v.events.reboundDepth[w], still->reboundDepth[w]) << angle << ", wheel " << w;
      onStops = onStops || still->bumpDepth[w] > 0.0 || still->reboundDepth[w] > 0.0;
    }
    EXPECT_TRUE(onStops) << angle;
    ASSERT_TRUE(v.events.stop) << angle;
    const vehicle::StopContact first = *v.events.stop;
    const auto& depths =
        first.stop == vehicle::Stop::bump ? v.events.bumpDepth : v.events.reboundDepth;
    EXPECT_GT(depths[first.wheel], 0.0) << angle;
    EXPECT_GT(first.time, 0.0) << angle;
    EXPECT_LT(first.time, 1.0) << angle;  // as the ramp reaches the held angle
  }
}

// A stiff car (all its mass sprung, roll springs of 5.7e6 and 4.3e6 N m/rad, grip of 2.5) with
// unequal tracks, steered at 720 deg/s until both its inner wheels are 50.8 mm up and back to
// the centre at once: it tips up, comes down and stays down. Where its body's and axles' lateral
// force passed through two points that parted as the body heaved, it hopped higher with each
// landing (17 mm, then 244 mm) until the integrator gave up. Landing, the car loses the energy
// of its fall to its tyres' and dampers' damping: no wheel rises again by a tenth of the tip's
// height, all four are on the road within a second and stay there, and the body comes to rest
// in roll.
TEST(TipUp, AStiffCarWithUnequalTracksTipsAndLands) {
  struct Case {
    double front, rear;  // tracks, m
    double angle;        // deg, of the steering wheel
  };
  for (const Case& c : {Case{1.45, 1.55, 160.0}, Case{1.7, 1.9, 180.0}}) {
    vehicle::Vehicle v;
    vehicle::Parameters& p = v.parameters;
    p.sprungMass = p.mass;
    p.frontRollStiffness = 5.714e6;
    p.rearRollStiffness = 4.286e6;
    p.friction = 2.5;
    p.loadSensitivity = 0.0;
    p.frontTrack = c.front;
    p.rearTrack = c.rear;
    vehicle::startSteer(v, vehicle::Ramp{720.0, 0.0, c.angle}, 0.0);
    bool back = false;
    std::optional<double> landed, lastOff;
    double tip = 0.0, after = 0.0;
    for (double t = 0.001; t <= 10.0 + 1e-9; t += 0.001) {
      if (!back && v.events.twoWheelLift) {
        vehicle::startSteer(v, vehicle::Ramp{720.0, 0.0, 0.0}, t);
        back = true;
      }
      vehicle::advance(v, t);
      ASSERT_FALSE(v.failure) << c.front << "/" << c.rear << ": " << *v.failure;
      const vehicle::Outputs o = vehicle::outputs(v);
      const double lift = *std::max_element(o.liftHeights.begin(), o.liftHeights.end());
      if (back && !landed && lift == 0.0) landed = t;
      (landed ? after : tip) = std::max(landed ? after : tip, lift);
      if (std::any_of(o.wheelLoads.begin(), o.wheelLoads.end(),
                      [](double l) { return l <= 0.0; })) {
        lastOff = t;
      }
    }
    std::printf("tracks %.2f/%.2f m: tipped up %.1f mm, landed at %.3f s, then at most %.1f mm; "
                "last wheel off the road at %.3f s\n",
                c.front, c.rear, 1000.0 * tip, landed.value_or(-1.0), 1000.0 * after,
                lastOff.value_or(-1.0));
    ASSERT_TRUE(v.events.twoWheelLift);
    EXPECT_FALSE(vehicle::motionEnded(v));
    ASSERT_TRUE(landed);
    EXPECT_LT(after, 0.1 * tip);
    ASSERT_TRUE(lastOff);
    EXPECT_LT(*lastOff, *landed + 1.0);
    EXPECT_NEAR(vehicle::outputs(v).roll, 0.0, 1e-6);
  }
}

// A motion that grows without bound ends the run with a message that names the state that grew:
// the linear car above its critical speed (143 km/h for these tyres) swings out sideways, and a
// car whose air drag pushes it (a drag area of -10 m^2, coasting) gains speed until, at
// u' = rho/2 |C_d A| u^2 / m, it would be infinite about 12 s after it started at 80 km/h. The
// message names the time, the state and its value past its bound.
TEST(Divergence, TheMessageNamesTheStateThatGrew) {
  struct Case {
    const char* name;
    vehicle::Parameters p;
    std::string state;
  };
  vehicle::Parameters oversteer;
  oversteer.model = vehicle::Model::linear;
  oversteer.frontCornering = 180000.0;
  oversteer.rearCornering = 100000.0;
  oversteer.speed = 250.0;
  vehicle::Parameters pushed;
  pushed.dragArea = -10.0;
  pushed.rollingResistance = 0.0;
  pushed.drive = vehicle::Drive::coast;
  for (const Case& c : {Case{"oversteer", oversteer, "lateral velocity"},
                        Case{"pushed", pushed, "forward speed"}}) {
    vehicle::Vehicle v;
    v.parameters = c.p;
    vehicle::startSteer(v, vehicle::Step{2.0, 0.0}, 0.0);
    for (double t = 0.1; t <= 60.0 && !v.failure; t += 0.1) vehicle::advance(v, t);
    ASSERT_TRUE(v.failure) << c.name;
    std::printf("%s: %s\n", c.name, v.failure->c_str());
    EXPECT_NE(v.failure->find("the vehicle model diverged at t = "), std::string::npos);
    EXPECT_NE(v.failure->find("(" + c.state + " "), std::string::npos) << *v.failure;
  }
}

}  // namespace
