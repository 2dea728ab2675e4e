// The suspended car against closed forms: where its wheels lift and where it tips, in a slow
// ramp steer and on the tilt table; and what its forward speed does when nobody drives it.
#include <vehicle/vehicle.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr double kG = 9.80665;
constexpr double kDeg = 180.0 / std::numbers::pi;

// Plenty of grip, with no fall of friction with load, and stiff tyres in cornering so that the
// slip stays small: the car lifts before it slides.
vehicle::Parameters grippy(vehicle::Parameters p) {
  p.friction = 2.5;
  p.loadSensitivity = 0.0;
  p.frontCornering *= 3.0;
  p.rearCornering *= 3.0;
  p.bumpTravel = p.reboundTravel = 0.4;
  return p;
}

// Very stiff springs, stops and tyres, with as little as the model keeps on the wheels: the
// car is one rigid body.
vehicle::Parameters rigid() {
  vehicle::Parameters p = grippy({});
  p.sprungMass = p.mass;
  p.frontRollStiffness = p.rearRollStiffness = 1e7;
  p.frontRideRate = p.rearRideRate = 2e6;
  p.frontRollDamping = p.rearRollDamping = 2e5;
  p.frontRideDamping = p.rearRideDamping = 5e4;
  p.tyreStiffness = 1e8;
  p.tyreDamping = 2e4;
  p.stopStiffness = 1e8;
  return p;
}

struct Lift {
  double acceleration = 0.0;  // g, when both left wheels had lifted
  bool rolledOver = false;
};

// A slow ramp to the left at 80 km/h, held speed: the lateral acceleration at which both
// inner (left) wheels' loads first reach zero, read every 2 ms.
Lift rampToLift(const vehicle::Parameters& p, double rate) {
  vehicle::Vehicle v;
  v.parameters = p;
  vehicle::startSteer(v, vehicle::Ramp{rate, 0.0, std::nullopt}, 0.0);
  Lift out;
  for (double t = 0.002; t < 400.0 / rate; t += 0.002) {
    vehicle::advance(v, t);
    EXPECT_FALSE(v.failure) << *v.failure;
    if (v.failure) return out;
    const vehicle::Outputs o = vehicle::outputs(v);
    if (vehicle::rolledOver(v) || (o.wheelLoads[0] <= 0.0 && o.wheelLoads[2] <= 0.0)) {
      out.acceleration = o.lateralAcceleration / 1000.0 / kG;
      break;
    }
  }
  vehicle::advance(v, v.time + 5.0);
  out.rolledOver = vehicle::rolledOver(v);
  return out;
}

// The rigid car: the inner wheels lift, and it tips, when the overturning moment m A h_G
// reaches the restoring m g T/2, at A = g T / (2 h_G) with h_G the whole car's centre of
// gravity height; on the tilt table at tan(theta) = T / (2 h_G). The car's compliance (roll of
// 1e-4 rad, tyre deflection under 0.1 mm) shifts either by well under 0.1 %: tolerance 1 %.
TEST(RigidCar, LiftsAndTipsAtTheStaticStabilityFactor) {
  const vehicle::Parameters p = rigid();
  const double factor = vehicle::staticStabilityFactor(p);
  const Lift ramp = rampToLift(p, 4.0);
  const vehicle::TiltResult tilt = vehicle::tiltTable(p);
  ASSERT_FALSE(tilt.failure) << *tilt.failure;
  ASSERT_TRUE(tilt.angle);
  const double tan = std::tan(*tilt.angle / kDeg);
  std::printf("rigid car: stability factor %.5f; ramp lift at %.5f g (%+.3f %%), tilt table %.4f "
              "deg, tan %.5f (%+.3f %%); closed form of the suspended car %.5f\n",
              factor, ramp.acceleration, 100.0 * (ramp.acceleration / factor - 1.0), *tilt.angle,
              tan, 100.0 * (tan / factor - 1.0), vehicle::liftThreshold(p));
  EXPECT_NEAR(ramp.acceleration, factor, 0.01 * factor);
  EXPECT_TRUE(ramp.rolledOver);
  EXPECT_NEAR(tan, factor, 0.01 * factor);
  EXPECT_TRUE(tilt.tipped);
}

// The suspended car: the closed form of liftThreshold (docs/zelto-host.md: the quasi-static roll
// plane, linear in the angles, with the first axle's outer wheel alone once its inner wheel is
// up; on the tilt table with the car standing higher on its springs under the lighter normal
// load) against the simulated car, whose angles of a few degrees make the neglected terms
// (second order in them) a few tenths of a per cent: tolerance 1 %.
TEST(SuspendedCar, LiftsAtTheDerivedThreshold) {
  struct Case {
    const char* name;
    vehicle::Parameters p;
    double tolerance;
  };
  vehicle::Parameters sporty = grippy({});
  sporty.frontRollStiffness = 150000;
  sporty.rearRollStiffness = 90000;
  vehicle::Parameters tall = sporty;
  tall.cgHeight = 0.75;
  tall.frontRollCentre = 0.25;
  vehicle::Parameters soft = sporty;
  soft.tyreStiffness = 180000;
  // The default car's soft roll springs let the body roll by 8 degrees at the lift, where the
  // neglected terms reach 2 % (cos 8 deg = 0.990): its tolerance is 3 %.
  for (const Case& c : {Case{"sporty", sporty, 0.01}, Case{"tall", tall, 0.01},
                        Case{"soft tyres", soft, 0.01}, Case{"default", grippy({}), 0.03}}) {
    const double threshold = vehicle::liftThreshold(c.p);
    const double angle = vehicle::tiltThresholdAngle(c.p);
    const Lift ramp = rampToLift(c.p, 4.0);
    const vehicle::TiltResult tilt = vehicle::tiltTable(c.p);
    ASSERT_FALSE(tilt.failure) << *tilt.failure;
    ASSERT_TRUE(tilt.angle) << c.name;
    std::printf("%s car: stability factor %.5f, derived threshold %.5f g, ramp %.5f g (%+.3f %%); "
                "derived tilt %.4f deg, tilt table %.4f deg (%+.3f %%), tipped %d\n",
                c.name, vehicle::staticStabilityFactor(c.p), threshold, ramp.acceleration,
                100.0 * (ramp.acceleration / threshold - 1.0), angle, *tilt.angle,
                100.0 * (*tilt.angle / angle - 1.0), tilt.tipped);
    EXPECT_NEAR(ramp.acceleration, threshold, c.tolerance * threshold) << c.name;
    EXPECT_NEAR(*tilt.angle, angle, c.tolerance * angle) << c.name;
    EXPECT_LT(threshold, vehicle::staticStabilityFactor(c.p)) << c.name;
  }
}

}  // namespace
