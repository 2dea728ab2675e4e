// The suspended car against closed forms: where its wheels lift and where it tips, in a slow
// ramp steer and on the tilt table; and what its forward speed does when nobody drives it.
#include <vehicle/vehicle.h>

#include <gtest/gtest.h>

#include <algorithm>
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
      out.acceleration = o.lateralAcceleration / kG;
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

namespace {

// A car coasting on a straight road slows under rolling resistance and air drag alone:
// m du/dt = -(c_r m g + rho/2 C_d A u^2), so it never gains speed, and at the start its
// deceleration is that closed form (within 0.5 %: the tyres' vertical loads sum to m g at rest).
TEST(Energy, ACoastingCarOnAStraightRoadNeverGainsSpeed) {
  vehicle::Vehicle v;
  v.parameters.drive = vehicle::Drive::coast;
  v.parameters.speed = 100.0;
  const vehicle::Parameters& p = v.parameters;
  const double u = p.speed / 3.6;
  const double expected = p.rollingResistance * kG + 0.5 * 1.2 * p.dragArea * u * u / p.mass;
  vehicle::advance(v, 0.01);
  const double measured = (u - vehicle::outputs(v).speed) / 0.01;
  std::printf("coasting at 100 km/h: deceleration %.5f m/s^2, closed form %.5f (%+.3f %%)\n",
              measured, expected, 100.0 * (measured / expected - 1.0));
  EXPECT_NEAR(measured, expected, 0.005 * expected);
  double last = vehicle::outputs(v).speed;
  for (double t = 0.1; t <= 20.0; t += 0.1) {
    vehicle::advance(v, t);
    const double now = vehicle::outputs(v).speed;
    ASSERT_LE(now, last) << "at t = " << t;
    last = now;
  }
  EXPECT_EQ(vehicle::outputs(v).driveForce, 0.0);
}

// A fishhook too sharp for the road's grip at 120 km/h: the car slides and spins. Coasting, it
// loses speed (its ground speed never rises above where it started: the tyres only take energy
// out); the spin is flagged with its time, once the sideslip passed the limit. Held by a driver
// at its speed instead, the drive force it takes is reported.
TEST(Energy, ASlidingCarLosesSpeedAndItsSpinIsFlagged) {
  for (vehicle::Drive drive : {vehicle::Drive::coast, vehicle::Drive::hold}) {
    vehicle::Vehicle v;
    v.parameters.drive = drive;
    v.parameters.speed = 120.0;
    v.parameters.friction = 0.5;
    vehicle::startSteer(v, vehicle::Fishhook{208.0, 720.0, INFINITY, 3.0, 1.0, 0.0, 1.5}, 0.0);
    double highest = 0.0, drives = 0.0;
    for (double t = 0.01; t <= 6.0; t += 0.01) {
      vehicle::advance(v, t);
      ASSERT_FALSE(v.failure) << *v.failure;
      const vehicle::Outputs o = vehicle::outputs(v);
      highest = std::max(highest, std::hypot(o.speed, o.lateralVelocity));
      drives = std::max(drives, o.driveForce);
    }
    ASSERT_TRUE(v.events.spunOut);
    EXPECT_GT(v.events.peakSideslip, vehicle::kSpinSideslip);
    EXPECT_GT(*v.events.spunOut, 0.3);
    if (drive == vehicle::Drive::coast) {
      EXPECT_LT(vehicle::outputs(v).speed, 0.8 * 120.0 / 3.6);
      EXPECT_LE(highest, 120.0 / 3.6 * (1.0 + 1e-6));
    } else {
      EXPECT_DOUBLE_EQ(vehicle::outputs(v).speed, 120.0 / 3.6);
      EXPECT_GT(drives, 1000.0);
    }
  }
}

// settle brings the car back to straight running: a fishhook after another one runs exactly as
// it runs on its own from the same time, and left- and right-first runs mirror each other (to
// 1e-4: sums taken in mirrored order round differently, and the adaptive steps, under their
// relative tolerance of 1e-5, then fall a little differently).
TEST(Settle, RunsAreIndependentOfWhatCameBefore) {
  const vehicle::Fishhook left{208.0, 720.0, INFINITY, 3.0, 1.0, 0.0, 1.5};
  vehicle::Fishhook right = left;
  right.direction = -1.0;
  vehicle::Parameters p;
  p.cgHeight = 0.75;  // high enough for a wheel to lift
  auto run = [&p](vehicle::Vehicle& v, const vehicle::Fishhook& f, double from) {
    v.parameters = p;
    vehicle::settle(v, from);
    vehicle::clearEvents(v);
    vehicle::startSteer(v, f, from);
    vehicle::advance(v, from + 6.0);
    return v.events;
  };
  vehicle::Vehicle after, alone, mirror;
  run(after, left, 0.0);
  const vehicle::Events b = run(after, right, 6.0);
  const vehicle::Events a = run(alone, right, 6.0);
  const vehicle::Events m = run(mirror, left, 6.0);
  EXPECT_EQ(a.peakSideslip, b.peakSideslip);
  EXPECT_EQ(a.maxLift, b.maxLift);
  auto same = [](double x, double y) { EXPECT_NEAR(x, y, 1e-4 * std::fabs(x) + 1e-9); };
  same(m.peakSideslip, b.peakSideslip);
  for (int side = 0; side < 2; ++side) {
    same(m.maxLift[side], b.maxLift[1 - side]);
    same(m.maxLift[2 + side], b.maxLift[3 - side]);
  }
  EXPECT_GT(b.maxLift[0] + b.maxLift[2], 0.0);  // the fishhook does lift a wheel
}

}  // namespace
