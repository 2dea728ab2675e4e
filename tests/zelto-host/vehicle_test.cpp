#include "vehicle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// Steady-state lateral acceleration (m/s^2) per road-wheel angle (rad) of a linear single-track
// model, as the textbooks give it: V^2 / (L + K V^2), K = m/L (b/Cf - a/Cr).
double textbookGain(const vehicle::Parameters& p) {
  const double v = p.speed / 3.6;
  const double l = p.frontAxle + p.rearAxle;
  const double k = p.mass / l * (p.rearAxle / p.frontCornering - p.frontAxle / p.rearCornering);
  return v * v / (l + k * v * v);
}

vehicle::Parameters car(double a, double b, double cf, double cr, double speed) {
  vehicle::Parameters p;
  p.frontAxle = a;
  p.rearAxle = b;
  p.frontCornering = cf;
  p.rearCornering = cr;
  p.speed = speed;
  return p;
}

class SteadyState : public ::testing::TestWithParam<vehicle::Parameters> {};

// A step steer held until the motion has settled gives the closed-form lateral acceleration.
TEST_P(SteadyState, MatchesTheClosedForm) {
  vehicle::Vehicle v;
  v.parameters = GetParam();
  vehicle::startSteer(v, vehicle::Step{30.0, 0.0}, 0.0);
  vehicle::advance(v, 30.0);
  const vehicle::Outputs o = vehicle::outputs(v);
  const double roadWheel = 30.0 * kDeg / v.parameters.steeringRatio;
  const double expected = textbookGain(v.parameters) * roadWheel * 1000.0;
  EXPECT_NEAR(o.lateralAcceleration, expected, 1e-9 * expected);
  EXPECT_NEAR(vehicle::steadyStateGain(v.parameters) * 30.0 * kDeg * 1000.0, expected,
              1e-12 * expected);
  // Steady circling: lateral acceleration = speed * yaw rate.
  EXPECT_NEAR(o.lateralAcceleration, v.parameters.speed / 3.6 * o.yawRate * 1000.0,
              1e-9 * expected);
}

INSTANTIATE_TEST_SUITE_P(Cars, SteadyState,
                         ::testing::Values(vehicle::Parameters{},               // understeer
                                           car(1.4, 1.4, 80000, 80000, 120),    // neutral
                                           car(1.6, 1.2, 120000, 90000, 60)));  // oversteer

TEST(Vehicle, LeftSteerTurnsLeft) {
  vehicle::Vehicle v;
  vehicle::startSteer(v, vehicle::Ramp{13.5, 0.0}, 2.0);
  vehicle::advance(v, 4.0);
  const vehicle::Outputs o = vehicle::outputs(v);
  EXPECT_DOUBLE_EQ(o.steeringWheel, 27.0 * kDeg);
  EXPECT_GT(o.lateralAcceleration, 0.0);
  EXPECT_GT(o.yawRate, 0.0);
  EXPECT_GT(o.yawAngle, 0.0);

  vehicle::startSteer(v, vehicle::Ramp{-13.5, 0.0}, 4.0);  // back on a straight line
  EXPECT_EQ(vehicle::outputs(v).lateralAcceleration, 0.0);
  vehicle::advance(v, 6.0);
  EXPECT_LT(vehicle::outputs(v).lateralAcceleration, 0.0);
}

struct ProfilePoint {
  double t;
  double degrees;
};

TEST(Vehicle, SteeringProfiles) {
  // 100 degrees at 400 deg/s: 0.25 s up, 0.5 s dwell, 0.5 s through zero, 1 s hold, 0.25 s back.
  const vehicle::Fishhook hook{100.0, 400.0, 0.5, 1.0, -1.0, 0.1};
  for (const ProfilePoint& p : {ProfilePoint{0.05, 0.0},
                                {0.2, -40.0},
                                {0.35, -100.0},
                                {0.85, -100.0},
                                {1.1, 0.0},
                                {1.225, 50.0},
                                {1.5, 100.0},
                                {2.35, 100.0},
                                {2.45, 60.0},
                                {2.7, 0.0},
                                {9.0, 0.0}}) {
    EXPECT_NEAR(vehicle::steeringWheelAngle(hook, p.t), p.degrees * kDeg, 1e-12) << p.t;
  }
  const vehicle::Ramp ramp{-13.5, 0.5};
  EXPECT_EQ(vehicle::steeringWheelAngle(ramp, 0.4), 0.0);
  EXPECT_NEAR(vehicle::steeringWheelAngle(ramp, 2.5), -27.0 * kDeg, 1e-12);
  EXPECT_EQ(vehicle::steeringWheelAngle(vehicle::Step{5.0, 1.0}, 0.99), 0.0);
  EXPECT_EQ(vehicle::steeringWheelAngle(vehicle::Step{5.0, 1.0}, 1.0), 5.0 * kDeg);
}

}  // namespace
