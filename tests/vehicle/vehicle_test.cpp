#include <vehicle/vehicle.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
constexpr double kG = 9.80665;

// Steady-state lateral acceleration (m/s^2) per road-wheel angle (rad) of a linear single-track
// model, as the textbooks give it: V^2 / (L + K V^2), K = m/L (b/Cf - a/Cr).
double textbookGain(const vehicle::Parameters& p) {
  const double v = p.speed / 3.6;
  const double l = p.frontAxle + p.rearAxle;
  const double k = p.mass / l * (p.rearAxle / p.frontCornering - p.frontAxle / p.rearCornering);
  return v * v / (l + k * v * v);
}

vehicle::Parameters linearCar(double a, double b, double cf, double cr, double speed) {
  vehicle::Parameters p;
  p.model = vehicle::Model::linear;
  p.frontAxle = a;
  p.rearAxle = b;
  p.frontCornering = cf;
  p.rearCornering = cr;
  p.speed = speed;
  return p;
}

class LinearSteadyState : public ::testing::TestWithParam<vehicle::Parameters> {};

// A step steer held until the motion has settled gives the closed-form lateral acceleration.
TEST_P(LinearSteadyState, MatchesTheClosedForm) {
  vehicle::Vehicle v;
  v.parameters = GetParam();
  vehicle::startSteer(v, vehicle::Step{30.0, 0.0}, 0.0);
  vehicle::advance(v, 30.0);
  ASSERT_FALSE(v.failure) << *v.failure;
  const vehicle::Outputs o = vehicle::outputs(v);
  const double roadWheel = 30.0 * kDeg / v.parameters.steeringRatio;
  const double expected = textbookGain(v.parameters) * roadWheel;
  EXPECT_NEAR(o.lateralAcceleration, expected, 1e-7 * expected);
  EXPECT_NEAR(vehicle::steadyStateGain(v.parameters) * 30.0 * kDeg, expected,
              1e-12 * expected);
  // Steady circling: lateral acceleration = speed * yaw rate.
  EXPECT_NEAR(o.lateralAcceleration, v.parameters.speed / 3.6 * o.yawRate,
              1e-7 * expected);
  EXPECT_EQ(o.roll, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Cars, LinearSteadyState,
                         ::testing::Values(linearCar(1.2, 1.6, 100000, 110000, 80),   // understeer
                                           linearCar(1.4, 1.4, 80000, 80000, 120),    // neutral
                                           linearCar(1.6, 1.2, 120000, 90000, 60)),  // oversteer
                         [](const auto& info) {
                           return std::string(info.index == 0   ? "Understeer"
                                              : info.index == 1 ? "Neutral"
                                                                : "Oversteer");
                         });

// ---- The nonlinear car against closed forms --------------------------------------------

// At a small steer the nonlinear car is the linear one, with the tyres' slope at the static load
// as cornering stiffness; its body rolls by the steady roll gradient m_s h' / (K - m_s g h').
TEST(NonlinearClosedForm, SmallSteerGainAndRollGradient) {
  vehicle::Vehicle v;
  vehicle::startSteer(v, vehicle::Step{2.0, 0.0}, 0.0);
  vehicle::advance(v, 20.0);
  ASSERT_FALSE(v.failure) << *v.failure;
  const vehicle::Outputs o = vehicle::outputs(v);
  const double ay = o.lateralAcceleration;
  const double gain = vehicle::steadyStateGain(v.parameters) * 2.0 * kDeg;
  const double gradient = vehicle::rollGradient(v.parameters);
  std::printf("steady gain: nonlinear %.6f m/s^2, linear closed form %.6f (%+.4f %%)\n", ay, gain,
              100.0 * (ay / gain - 1.0));
  std::printf("roll gradient: %.7f rad per m/s^2, closed form %.7f (%+.4f %%)\n", o.roll / ay,
              gradient, 100.0 * (o.roll / ay / gradient - 1.0));
  EXPECT_NEAR(ay, gain, 0.005 * gain);                  // 0.5 %
  EXPECT_NEAR(o.roll / ay, gradient, 0.01 * gradient);  // 1 %
  EXPECT_GT(o.roll, 0.0);                               // a left turn lifts the left side
}

// A slow ramp steer on a flat road: the lateral acceleration levels off at mu g. The front
// tyres' force acts along the vehicle's axis by cos(road-wheel angle); tyres twice as stiff as
// the default ones reach their peak at half the angle, where that costs under 1 %.
TEST(NonlinearClosedForm, SlowRampLevelsOffAtFrictionTimesG) {
  for (double mu : {0.6, 0.9}) {
    vehicle::Vehicle v;
    v.parameters.friction = mu;
    v.parameters.frontCornering *= 2.0;
    v.parameters.rearCornering *= 2.0;
    v.parameters.loadSensitivity = 0.0;
    vehicle::startSteer(v, vehicle::Ramp{10.0, 0.0, 720.0}, 0.0);
    vehicle::advance(v, 80.0);
    ASSERT_FALSE(v.failure) << *v.failure;
    const double peak = v.peaks.lateralAcceleration;
    std::printf("mu %.1f: peak lateral acceleration %.5f g (%+.3f %% of mu g)\n", mu, peak / kG,
                100.0 * (peak / (mu * kG) - 1.0));
    EXPECT_NEAR(peak, mu * kG, 0.02 * mu * kG);  // 2 %
    EXPECT_FALSE(v.events.lift);
  }
}

// Very stiff roll springs and plenty of grip, all the mass on the springs and unequal roll
// centres (the car of a deck that used to corner at 2.18 g on its outer wheels): the car never
// corners beyond its static stability factor T / (2 h_G) (h_G of the whole car, the wheels at
// their centre height). Both inner wheels lift at the threshold liftThreshold derives for the
// suspended car (its tyres' compliance lowers it below the factor), within 1 % in this 20 deg/s
// ramp, which is slow against the roll motion; then it rolls over and its motion ends there.
TEST(NonlinearClosedForm, NeverCornersBeyondTheStaticStabilityFactor) {
  vehicle::Parameters p;
  p.sprungMass = 1600;
  p.frontRollStiffness = 5.714e6;
  p.rearRollStiffness = 4.286e6;
  p.friction = 2.5;
  p.loadSensitivity = 0.0;
  const double factor = vehicle::staticStabilityFactor(p);
  const double threshold = vehicle::liftThreshold(p);

  vehicle::Vehicle v;
  v.parameters = p;
  vehicle::startSteer(v, vehicle::Ramp{20.0, 0.0, std::nullopt}, 0.0);
  double both = 0.0;      // g, when both left wheels had lifted
  double cornering = 0.0;  // g, the largest before that
  for (double t = 0.001; t < 60.0 && !vehicle::rolledOver(v); t += 0.001) {
    vehicle::advance(v, t);
    ASSERT_FALSE(v.failure) << *v.failure;
    const vehicle::Outputs o = vehicle::outputs(v);
    if (both != 0.0) continue;
    cornering = std::max(cornering, std::fabs(o.lateralAcceleration / kG));
    if (o.wheelLoads[0] <= 0.0 && o.wheelLoads[2] <= 0.0) both = cornering;
  }
  std::printf("both inner wheels up at %.5f g, derived %.5f g (%+.3f %%); stability factor "
              "%.5f; rolled over at t = %.3f s\n",
              both, threshold, 100.0 * (both / threshold - 1.0), factor,
              v.events.rolledOver.value_or(-1.0));
  // Past that the car tips (its lateral force then also moves the tipping body, which is no
  // cornering).
  EXPECT_NEAR(both, threshold, 0.01 * threshold);
  EXPECT_LT(both, factor);
  ASSERT_TRUE(v.events.rolledOver);
  ASSERT_TRUE(v.events.twoWheelLift);
  EXPECT_EQ(v.events.twoWheelLift->side, vehicle::Side::left);
  EXPECT_LT(v.events.twoWheelLift->time, *v.events.rolledOver);
  // The motion ended at the rollover: a later time leaves the car where it was.
  const double at = v.time;
  vehicle::advance(v, at + 1.0);
  EXPECT_EQ(v.time, at);
  // settle puts it back on its wheels, at rest in roll.
  vehicle::settle(v, at);
  EXPECT_FALSE(vehicle::rolledOver(v));
  vehicle::advance(v, at + 1.0);
  EXPECT_NEAR(vehicle::outputs(v).roll, 0.0, 1e-6);
}

// ---- Steering and carry-over -------------------------------------------------------------

// A step after a ramp starts from where the ramp left the car: the yaw rate goes on.
TEST(Vehicle, MotionCarriesOverBetweenProfiles) {
  vehicle::Vehicle v;
  vehicle::startSteer(v, vehicle::Ramp{13.5, 0.0, std::nullopt}, 0.0);
  vehicle::advance(v, 4.0);
  const vehicle::Outputs before = vehicle::outputs(v);
  EXPECT_NEAR(before.steeringWheel, 54.0 * kDeg, 1e-12);
  EXPECT_GT(before.lateralAcceleration, 0.0);
  EXPECT_GT(before.roll, 0.0);

  vehicle::startSteer(v, vehicle::Step{54.0, 0.0}, 4.0);
  const vehicle::Outputs after = vehicle::outputs(v);
  EXPECT_DOUBLE_EQ(after.yawRate, before.yawRate);
  EXPECT_DOUBLE_EQ(after.roll, before.roll);
  vehicle::advance(v, 6.0);
  EXPECT_GT(vehicle::outputs(v).yawRate, before.yawRate);  // the car settles at 54 deg

  // A ramp-and-hold back to zero starts from the present 54 degrees.
  vehicle::startSteer(v, vehicle::Ramp{-27.0, 0.0, 0.0}, 6.0);
  vehicle::advance(v, 7.0);
  EXPECT_NEAR(vehicle::outputs(v).steeringWheel, 27.0 * kDeg, 1e-12);
}

struct ProfilePoint {
  double t;
  double degrees;
};

TEST(Vehicle, SteeringProfiles) {
  // From 20 degrees, 100 degrees at 400 deg/s: 0.3 s up, 0.5 s dwell, 0.5 s through zero,
  // 1 s hold, 0.25 s back.
  const vehicle::Fishhook hook{100.0, 400.0, 0.5, 1.0, -1.0, 0.1, std::nullopt};
  for (const ProfilePoint& p : {ProfilePoint{0.05, 20.0},
                                {0.2, -20.0},
                                {0.45, -100.0},
                                {0.9, -100.0},
                                {1.15, 0.0},
                                {1.275, 50.0},
                                {1.6, 100.0},
                                {2.35, 100.0},
                                {2.5, 60.0},
                                {2.8, 0.0},
                                {9.0, 0.0}}) {
    EXPECT_NEAR(vehicle::steeringWheelAngle(hook, p.t, 20.0), p.degrees * kDeg, 1e-12) << p.t;
  }
  const vehicle::Ramp ramp{-13.5, 0.5, std::nullopt};
  EXPECT_EQ(vehicle::steeringWheelAngle(ramp, 0.4, 5.0), 5.0 * kDeg);
  EXPECT_NEAR(vehicle::steeringWheelAngle(ramp, 2.5, 5.0), -22.0 * kDeg, 1e-12);
  const vehicle::Ramp hold{13.5, 0.0, 27.0};
  EXPECT_NEAR(vehicle::steeringWheelAngle(hold, 1.0), 13.5 * kDeg, 1e-12);
  EXPECT_NEAR(vehicle::steeringWheelAngle(hold, 3.0), 27.0 * kDeg, 1e-12);
  EXPECT_NEAR(vehicle::steeringWheelAngle(hold, 2.0, 40.0), 27.0 * kDeg, 1e-12);  // down to it
  EXPECT_EQ(vehicle::steeringWheelAngle(vehicle::Step{5.0, 1.0}, 0.99, 2.0), 2.0 * kDeg);
  EXPECT_EQ(vehicle::steeringWheelAngle(vehicle::Step{5.0, 1.0}, 1.0, 2.0), 5.0 * kDeg);
}

// The roll-rate fishhook holds its first peak until the roll rate has fallen to the threshold.
TEST(Vehicle, RollRateFishhookCountersteersAtTheThreshold) {
  vehicle::Vehicle v;
  v.parameters.speed = 64.0;
  vehicle::Fishhook hook{180.0, 720.0, INFINITY, 3.0, 1.0, 0.0, 1.5};
  vehicle::startSteer(v, hook, 0.0);
  vehicle::advance(v, 6.0);
  ASSERT_FALSE(v.failure) << *v.failure;
  const auto& done = std::get<vehicle::Fishhook>(v.steer);
  ASSERT_TRUE(std::isfinite(done.dwell));
  EXPECT_GT(done.dwell, 0.05);
  EXPECT_LT(done.dwell, 1.5);
  vehicle::Vehicle at;  // the same run, up to the countersteer
  at.parameters = v.parameters;
  vehicle::startSteer(at, hook, 0.0);
  const double countersteer = 0.25 + done.dwell;
  vehicle::advance(at, countersteer);
  EXPECT_NEAR(vehicle::outputs(at).rollRate / kDeg, 1.5, 1e-3);
  EXPECT_NEAR(vehicle::outputs(at).steeringWheel, 180.0 * kDeg, 1e-9);
  EXPECT_FALSE(v.events.lift);
  EXPECT_LT(v.peaks.lateralAcceleration, 1.0 * kG);
}

// ---- Bad input ---------------------------------------------------------------------------

TEST(Vehicle, UnphysicalCarsNameTheKey) {
  struct Case {
    vehicle::Parameter parameter;
    double value;
    const char* key;
  };
  for (const Case& c : {Case{&vehicle::Parameters::mass, 0.0, "mass"},
                        {&vehicle::Parameters::rollInertia, -1.0, "roll_inertia"},
                        {&vehicle::Parameters::frontTrack, 0.0, "front_track"},
                        {&vehicle::Parameters::rearRollStiffness, 0.0, "rear_roll_stiffness"},
                        {&vehicle::Parameters::friction, 0.0, "mu"},
                        {&vehicle::Parameters::relaxationLength, 0.0, "relaxation_length"},
                        {&vehicle::Parameters::cgHeight, 0.0, "cg_height"},
                        {&vehicle::Parameters::frontRollCentre, 0.6, "front_roll_centre"},
                        {&vehicle::Parameters::wheelRadius, 0.58, "wheel_radius"},
                        {&vehicle::Parameters::rearRollCentre, 0.6, "rear_roll_centre"},
                        {&vehicle::Parameters::sprungMass, 1700.0, "sprung_mass"},
                        {&vehicle::Parameters::frontRollStiffness, 1.0, "front_roll_stiffness"}}) {
    vehicle::Parameters p;
    vehicle::set(p, c.parameter, c.value);
    if (c.parameter == vehicle::Parameter{&vehicle::Parameters::frontRollStiffness}) p.rearRollStiffness = 1.0;
    const auto bad = vehicle::check(p);
    ASSERT_TRUE(bad) << c.key;
    EXPECT_EQ(bad->key, std::string_view(c.key));
    EXPECT_NE(bad->message.find(c.key), std::string::npos) << bad->message;
  }
  EXPECT_FALSE(vehicle::check(vehicle::Parameters{}));
}

// The linear model above its critical speed grows until the integrator gives up on it: the
// failure names the time and the state, and the vehicle stays where it was.
TEST(Vehicle, DivergenceIsReported) {
  vehicle::Vehicle v;
  v.parameters = linearCar(1.6, 1.2, 120000, 90000, 200);
  ASSERT_TRUE(vehicle::criticalSpeed(v.parameters));
  EXPECT_LT(*vehicle::criticalSpeed(v.parameters), 200.0);
  vehicle::startSteer(v, vehicle::Step{1.0, 0.0}, 0.0);
  vehicle::advance(v, 200.0);
  ASSERT_TRUE(v.failure);
  EXPECT_NE(v.failure->find("diverged at t = "), std::string::npos) << *v.failure;
  EXPECT_TRUE(v.failure->find("yaw rate") != std::string::npos ||
              v.failure->find("lateral velocity") != std::string::npos)
      << *v.failure;
  EXPECT_LT(v.time, 200.0);
  for (double x : v.state) EXPECT_TRUE(std::isfinite(x));
}

}  // namespace
