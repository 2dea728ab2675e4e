// The steering-wheel angle a steady turn takes, and the lag of a steering ramp behind it, against
// the simulated car: the closed forms a deck check uses to say how long a swept steer must run.
#include <gtest/gtest.h>
#include <vehicle/vehicle.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <ostream>
#include <string>

namespace {

constexpr double kG = 9.80665;

// The tall vehicle of examples/cars/tall.car.
vehicle::Parameters tall() {
  vehicle::Parameters p;
  p.mass = 2300;
  p.sprungMass = 2050;
  p.yawInertia = 4600;
  p.rollInertia = 1100;
  p.pitchInertia = 3600;
  p.frontAxle = 1.35;
  p.rearAxle = 1.55;
  p.cgHeight = 0.9;
  p.frontRollCentre = 0.25;
  p.rearRollCentre = 0.3;
  p.frontTrack = 1.5;
  p.rearTrack = 1.5;
  p.frontRollStiffness = 60000;
  p.rearRollStiffness = 40000;
  p.frontRollDamping = 5000;
  p.rearRollDamping = 4000;
  p.frontCornering = 130000;
  p.rearCornering = 450000;
  p.friction = 0.93;
  p.steeringRatio = 17;
  p.bumpTravel = 0.1;
  p.reboundTravel = 0.12;
  p.stopStiffness = 3e5;
  return p;
}

// A heavy car that understeers more: softer front tyres, a heavier front.
vehicle::Parameters understeering() {
  vehicle::Parameters p = tall();
  p.frontAxle = 1.25;
  p.rearAxle = 1.65;
  p.frontCornering = 90000;
  p.rearCornering = 260000;
  p.cgHeight = 0.75;
  return p;
}

struct Case {
  std::string name;
  vehicle::Parameters car;
  double rate;  // deg/s of steering wheel, clockwise
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class RampReaches : public ::testing::TestWithParam<Case> {};

// A ramp from straight running at the rate k reaches the lateral acceleration A at
//   t = |steadySteeringWheelAngle(A)| / k + rampLag:
// once the start transient has died out the acceleration follows the steady state of the angle
// the wheel has reached, late by the lag. The steady angle comes from the loads of the exact
// static equilibrium in the turn and the tyres' steady forces on them; the lag from the linear
// model's transfer function, with the tyres' relaxation σ/u added. Neither holds the roll's
// own dynamics nor the saturation's effect on the lag, which at 0.375 g weigh less than 20 ms
// (a quarter of an output step of the standard swept steer, 0.05 s): the tolerance.
TEST_P(RampReaches, TheSweptSteersTargetWhenTheClosedFormsSay) {
  const Case& c = GetParam();
  constexpr double kTarget = 0.375;
  // The ramp turns to the right: clockwise, the acceleration negative.
  const std::optional<double> steady = vehicle::steadySteeringWheelAngle(c.car, -kTarget);
  ASSERT_TRUE(steady);
  const double predicted = -*steady / c.rate + vehicle::rampLag(c.car);

  vehicle::Vehicle v;
  v.parameters = c.car;
  vehicle::changed(v);
  vehicle::Ramp ramp;
  ramp.rate = -c.rate;
  vehicle::startSteer(v, ramp, 0.0);
  std::optional<double> reached;
  for (int k = 1; k <= 20000 && !reached; ++k) {
    const double t = k * 0.001;
    vehicle::advance(v, t);
    ASSERT_FALSE(v.failure) << *v.failure;
    if (std::fabs(vehicle::outputs(v).lateralAcceleration) / kG > kTarget) reached = t;
  }
  ASSERT_TRUE(reached);
  EXPECT_NEAR(predicted, *reached, 0.02) << "steady angle " << *steady << " deg";
}

vehicle::Parameters at(vehicle::Parameters p, double speed) {
  p.speed = speed;
  return p;
}

// Each tyre pulls to the left at zero slip: a turn to the right takes more steering than one to
// the left (the ramps here turn to the right).
vehicle::Parameters conical() {
  vehicle::Parameters p;
  p.conicity = 150;
  return p;
}

vehicle::Parameters linear() {
  vehicle::Parameters p;
  p.model = vehicle::Model::linear;
  return p;
}

INSTANTIATE_TEST_SUITE_P(
    Cars, RampReaches,
    ::testing::Values(Case{"default", {}, 13.5}, Case{"default_56_kmh", at({}, 56), 13.5},
                      Case{"default_40_deg_s", {}, 40.0}, Case{"tall", tall(), 13.5},
                      Case{"understeering", understeering(), 13.5},
                      Case{"conicity", conical(), 13.5}, Case{"linear", linear(), 13.5}),
    [](const auto& info) { return info.param.name; });

// In a gentle turn the tyres work on their linear slope and the loads hardly move: the angle is
// the linear model's, ratio · A / gain, within the load transfer's effect on the tyres' peak
// (load sensitivity), which at 0.1 g on the default car is under 1 %.
TEST(SteadySteer, GentleTurnIsTheLinearGains) {
  const vehicle::Parameters p;
  const double linearAngle = 0.1 * kG / vehicle::steadyStateGain(p) * 180.0 / std::numbers::pi;
  const std::optional<double> angle = vehicle::steadySteeringWheelAngle(p, 0.1);
  ASSERT_TRUE(angle);
  EXPECT_NEAR(*angle, linearAngle, 0.01 * linearAngle);
  EXPECT_GT(*angle, linearAngle);  // the loaded outer tyre gives less than its share
}

// A turn the tyres cannot carry has no steady angle.
TEST(SteadySteer, BeyondTheTyresNone) {
  vehicle::Parameters p;
  p.friction = 0.3;
  EXPECT_FALSE(vehicle::steadySteeringWheelAngle(p, 0.375));
  EXPECT_TRUE(vehicle::steadySteeringWheelAngle(p, 0.2));
}

}  // namespace
