// The suspended car against closed forms: where its wheels lift and where it tips, in a slow
// ramp steer and on the tilt table; and what its forward speed does when nobody drives it.
#include <vehicle/vehicle.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>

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
  p.afterSpin = vehicle::AfterSpin::carryOn;  // what comes after the lift is the tip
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
  double first = 0.0;         // g, when the first inner (left) wheel had lifted
  double acceleration = 0.0;  // g, when both had
  bool rolledOver = false;
};

// A slow ramp to the left at 80 km/h, held speed: the lateral acceleration at which the first
// and both inner (left) wheels' loads first reach zero, read every 2 ms.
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
    if (out.first == 0.0 && (o.wheelLoads[0] <= 0.0 || o.wheelLoads[2] <= 0.0)) {
      out.first = o.lateralAcceleration / kG;
    }
    if (vehicle::rolledOver(v) || (o.wheelLoads[0] <= 0.0 && o.wheelLoads[2] <= 0.0)) {
      out.acceleration = o.lateralAcceleration / kG;
      break;
    }
  }
  vehicle::advance(v, v.time + 5.0);
  out.rolledOver = vehicle::rolledOver(v);
  return out;
}

// The tall example's car (examples/fishhook-protocol-tall) with the grip of these tests, on its
// own travel and stops.
vehicle::Parameters tallExample() {
  vehicle::Parameters p = grippy({});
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
  p.frontTrack = p.rearTrack = 1.5;
  p.frontRollStiffness = 60000;
  p.rearRollStiffness = 40000;
  p.frontRollDamping = 5000;
  p.rearRollDamping = 4000;
  p.bumpTravel = 0.1;
  p.reboundTravel = 0.12;
  p.stopStiffness = 3e5;
  return p;
}

vehicle::Parameters stopsOutOfReach(vehicle::Parameters p) {
  p.bumpTravel = p.reboundTravel = 0.4;
  return p;
}

// The tilt table's run, with the uphill wheels' loads where its rise ended, as a share of
// their static loads, from the simulated car.
struct Tilt {
  vehicle::TiltResult result;
  double uphill = 0.0;
};
Tilt tiltToLift(const vehicle::Parameters& p) {
  Tilt out;
  out.result = vehicle::tiltTable(p);
  EXPECT_FALSE(out.result.failure) << *out.result.failure;
  out.uphill = out.result.uphillLoad;
  return out;
}

// The rigid car: the inner wheels lift, and it tips, when the overturning moment m A h_G
// reaches the restoring m g T/2, at A = g T / (2 h_G) with h_G the whole car's centre of
// gravity height; on the tilt table at tan(theta) = T / (2 h_G). Its compliance (roll of
// 1e-4 rad, the ride springs' 3 mm of rise under the tilted platform's lighter normal load)
// shifts either by under 0.4 %: tolerance 1 %. Against the car's exact static equilibrium,
// which has that compliance, the slow ramp and the tilt table agree within 0.5 %.
TEST(RigidCar, LiftsAndTipsAtTheStaticStabilityFactor) {
  const vehicle::Parameters p = rigid();
  const double factor = vehicle::staticStabilityFactor(p);
  const Lift ramp = rampToLift(p, 4.0);
  const Tilt tilt = tiltToLift(p);
  ASSERT_TRUE(tilt.result.angle);
  const double tan = std::tan(*tilt.result.angle / kDeg);
  std::printf("rigid car: stability factor %.5f; ramp lift at %.5f g (%+.3f %%; equilibrium "
              "%.5f), tilt table %.4f deg (equilibrium %.4f), tan %.5f (%+.3f %%)\n",
              factor, ramp.acceleration, 100.0 * (ramp.acceleration / factor - 1.0),
              vehicle::liftThreshold(p), *tilt.result.angle, vehicle::tiltThresholdAngle(p), tan,
              100.0 * (tan / factor - 1.0));
  EXPECT_NEAR(ramp.acceleration, factor, 0.01 * factor);
  EXPECT_NEAR(ramp.acceleration, vehicle::liftThreshold(p), 0.005 * factor);
  EXPECT_TRUE(ramp.rolledOver);
  EXPECT_NEAR(tan, factor, 0.01 * factor);
  EXPECT_NEAR(*tilt.result.angle, vehicle::tiltThresholdAngle(p), 0.005 * *tilt.result.angle);
  EXPECT_LT(tilt.uphill, 0.01);
}

// The suspended car against its exact static equilibrium (equilibrium.cpp: the roll plane at
// rest with the car's own springs, stops and tyres, the angles as large as they come, followed
// along its branch as the load rises): a slow ramp and the tilt table (0.5 deg/s) reach the
// event the threshold names within 0.5 %:
//   - both inner wheels off: the run's both-off, where at the angle the tilt table reports both
//     uphill wheels carry under 1 % of their static load (the rise ends where they are unloaded,
//     not on the rollover flag: the moment balance of the tilted car closes). The tall example
//     leaves its first equilibrium as its front inner wheel lifts and the body goes onto its
//     stops, and lifts both inner wheels there;
//   - no equilibrium past the first inner wheel's lift, for a car whose rear carries a quarter
//     of the roll stiffness with its stops out of reach: once the front inner wheel is off, the
//     car turns about the line from its front outer wheel to its rear roll centre, held by the
//     rear springs alone, which do not hold it. The run's first lift is the threshold; after it
//     the car rolls over with the rear inner wheel still down, and the table says so.
// A ramp lags the quasi-static state by its rate times the roll's relaxation time (damping over
// stiffness), long where the car stands on three wheels with one axle's roll stiffness: 4 deg/s
// for the cars that go from four wheels to two within 0.05 g (a few tenths of a per cent),
// 0.5 deg/s for the tall example (without its stops 3.1 % late at 4 deg/s, 0.95 % at 1, 0.39 %
// at 0.5: in proportion to the rate). The linear closed form stays below the equilibrium of
// both inner wheels off by the jacking and the large angles it leaves out (within 10 %).
TEST(SuspendedCar, LiftsWhereItsStaticEquilibriumSays) {
  struct Case {
    const char* name;
    vehicle::Parameters p;
    double rampRate;  // deg/s; 0: no ramp (the default car on its own tyres slides first)
  };
  vehicle::Parameters sporty = grippy({});
  sporty.frontRollStiffness = 150000;
  sporty.rearRollStiffness = 90000;
  vehicle::Parameters tall = sporty;
  tall.cgHeight = 0.75;
  tall.frontRollCentre = 0.25;
  vehicle::Parameters soft = sporty;
  soft.tyreStiffness = 180000;
  vehicle::Parameters softRear = stopsOutOfReach(tallExample());
  softRear.rearRollStiffness = 20000;
  const Case cases[] = {
      {"sporty", sporty, 4.0},
      {"tall", tall, 4.0},
      {"soft tyres", soft, 4.0},
      {"tall example", tallExample(), 0.5},
      {"tall example, stops out of reach", stopsOutOfReach(tallExample()), 0.5},
      {"default", vehicle::Parameters{}, 0.0},
      {"default, long travel", grippy({}), 1.0},
      {"tall, a quarter of the roll stiffness at the rear", softRear, 1.0},
  };
  auto what = [](const vehicle::Threshold& t) {
    return t.kind == vehicle::ThresholdKind::bothInnerWheels ? "both inner wheels off"
                                                             : "no equilibrium past the first lift";
  };
  for (const Case& c : cases) {
    const vehicle::Threshold turn = vehicle::turningThreshold(c.p);
    const vehicle::Threshold tilt = vehicle::tiltThreshold(c.p);
    const Tilt table = tiltToLift(c.p);
    const Lift ramp = c.rampRate > 0.0 ? rampToLift(c.p, c.rampRate) : Lift{};
    const bool rampBoth = turn.kind == vehicle::ThresholdKind::bothInnerWheels;
    const bool tableBoth = tilt.kind == vehicle::ThresholdKind::bothInnerWheels;
    const double rampAt = rampBoth ? ramp.acceleration : ramp.first;
    const std::optional<double> tableAt = tableBoth ? table.result.angle : table.result.firstLift;
    std::printf("%s: equilibrium %.5f g, %s (linear closed form %.5f), ramp %.5f g (%+.3f %%); "
                "equilibrium tilt %.4f deg, %s (linear %.4f), tilt table %.4f deg (%+.3f %%), "
                "uphill load there %.3f %%\n",
                c.name, turn.value, what(turn), vehicle::linearLiftThreshold(c.p), rampAt,
                c.rampRate > 0.0 ? 100.0 * (rampAt / turn.value - 1.0) : 0.0, tilt.value,
                what(tilt),
                vehicle::linearTiltThresholdAngle(c.p), tableAt.value_or(0.0),
                100.0 * (tableAt.value_or(0.0) / tilt.value - 1.0), 100.0 * table.uphill);
    if (c.rampRate > 0.0) {
      EXPECT_NEAR(rampAt, turn.value, 0.005 * turn.value) << c.name;
      EXPECT_TRUE(ramp.rolledOver) << c.name;
    }
    ASSERT_TRUE(tableAt) << c.name;
    EXPECT_NEAR(*tableAt, tilt.value, 0.005 * tilt.value) << c.name;
    if (tableBoth) {
      EXPECT_LT(table.uphill, 0.01) << c.name;
      EXPECT_NEAR(vehicle::linearTiltThresholdAngle(c.p), tilt.value, 0.1 * tilt.value) << c.name;
    } else {
      EXPECT_NEAR(tilt.firstLift, tilt.value, 1e-9 * tilt.value) << c.name;
      EXPECT_FALSE(table.result.angle) << c.name;
      EXPECT_TRUE(table.result.rolledOverAngle) << c.name;
      EXPECT_GT(table.uphill, 0.01) << c.name;
      EXPECT_FALSE(vehicle::tilted(c.p, tilt.value + 0.05)) << c.name;
    }
    if (!rampBoth) {
      EXPECT_NEAR(turn.firstLift, turn.value, 1e-9 * turn.value) << c.name;
    }
    EXPECT_LT(turn.value, vehicle::staticStabilityFactor(c.p)) << c.name;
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

// A fishhook too sharp for the road's grip at 120 km/h: the car slides and spins. Let slide on
// past the spin (after_spin=continue), coasting, it
// loses speed (its ground speed never rises above where it started: the tyres only take energy
// out); the spin is flagged with its time, once the sideslip passed the limit. Held by a driver
// at its speed instead, the drive force it takes is reported.
TEST(Energy, ASlidingCarLosesSpeedAndItsSpinIsFlagged) {
  for (vehicle::Drive drive : {vehicle::Drive::coast, vehicle::Drive::hold}) {
    vehicle::Vehicle v;
    v.parameters.drive = drive;
    v.parameters.speed = 120.0;
    v.parameters.friction = 0.5;
    v.parameters.afterSpin = vehicle::AfterSpin::carryOn;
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

// Past the model, the motion ends as a result: a spin-out (by default) ends it at the spin, as a
// rollover does, and the car stays there; let slide on (after_spin=continue) it goes on. A car that coasts to rest ends its motion there (the ground
// speed at kRestSpeed, below which the rolling resistance fades out), its speeds zero, after
// the time c_r g + drag takes from its speed: from 20 km/h about u / (c_r g) = 47 s, within
// 10 % (the air drag shortens it).
TEST(MotionEnd, ASpinOutAndRestEndTheMotion) {
  const vehicle::Fishhook hook{270.0, 720.0, INFINITY, 3.0, 1.0, 0.0, 1.5};
  vehicle::Vehicle spin;
  spin.parameters.speed = 120.0;
  spin.parameters.friction = 0.5;
  spin.parameters.drive = vehicle::Drive::coast;
  vehicle::startSteer(spin, hook, 0.0);
  vehicle::advance(spin, 60.0);
  ASSERT_FALSE(spin.failure) << *spin.failure;
  ASSERT_TRUE(spin.events.ended);
  EXPECT_EQ(spin.events.ended->why, vehicle::Ending::spunOut);
  EXPECT_EQ(spin.events.ended->time, *spin.events.spunOut);
  EXPECT_EQ(spin.time, *spin.events.spunOut);
  EXPECT_NEAR(std::fabs(vehicle::outputs(spin).sideslip), vehicle::kSpinSideslip, 1e-6);

  vehicle::Vehicle on;
  on.parameters = spin.parameters;
  on.parameters.afterSpin = vehicle::AfterSpin::carryOn;
  vehicle::startSteer(on, hook, 0.0);
  vehicle::advance(on, 8.0);
  ASSERT_FALSE(on.failure) << *on.failure;
  EXPECT_TRUE(on.events.spunOut);
  EXPECT_FALSE(on.events.ended && on.events.ended->why == vehicle::Ending::spunOut);
  EXPECT_GT(on.time, *on.events.spunOut);

  vehicle::Vehicle rest;
  rest.parameters.drive = vehicle::Drive::coast;
  rest.parameters.speed = 20.0;
  const double expected = 20.0 / 3.6 / (rest.parameters.rollingResistance * kG);
  vehicle::advance(rest, 200.0);
  ASSERT_TRUE(rest.events.ended);
  EXPECT_EQ(rest.events.ended->why, vehicle::Ending::cameToRest);
  EXPECT_NEAR(rest.events.ended->time, expected, 0.1 * expected);
  EXPECT_EQ(vehicle::outputs(rest).speed, 0.0);
  EXPECT_EQ(rest.time, rest.events.ended->time);
}

// No energy from nowhere: with every damper, the air drag and the rolling resistance off, the
// energy the car holds (kinetic + gravity + springs + stops + tyres) changes only by the work
// of the tyres' forces (and the driver's: none, coasting), over a fishhook, a held steer with
// the body on its stops and a tip-up that rolls over. The work is the power summed by the
// trapezoid rule every 25 us; its error is first order in that step at the kinks where a tyre
// leaves or meets the road or a stop is touched (0.1 to 0.5 J here): tolerance 1e-4 of the
// energy that flowed. The forward equation without its roll-yaw term r sum(m_i y_i') puts in
// kJ over a fishhook.
TEST(Energy, TheHeldEnergyChangesByTheWorkOfTheTyres) {
  vehicle::Parameters p;
  p.frontRollDamping = p.rearRollDamping = 0.0;
  p.frontRideDamping = p.rearRideDamping = 0.0;
  p.tyreDamping = p.stopDamping = 0.0;
  p.dragArea = p.rollingResistance = 0.0;
  p.drive = vehicle::Drive::coast;
  vehicle::Parameters stops = p;  // the body on its stops at 50 km/h
  stops.frontRollCentre = -0.05;
  stops.speed = 50.0;
  stops.frontRollStiffness = 30000.0;
  stops.rearRollStiffness = 10000.0;
  vehicle::Parameters tall = p;
  tall.cgHeight = 0.8;
  tall.friction = 1.3;
  struct Case {
    const char* name;
    vehicle::Parameters p;
    vehicle::Steer steer;
  };
  for (const Case& c : {Case{"fishhook", p, vehicle::Fishhook{200, 720, 0.25, 1, 1, 0, {}}},
                        Case{"held steer on the stops", stops, vehicle::Step{215.0, 0.0}},
                        Case{"tip-up", tall, vehicle::Fishhook{300, 720, 0.25, 1, 1, 0, {}}}}) {
    vehicle::Vehicle v;
    v.parameters = c.p;
    vehicle::startSteer(v, c.steer, 0.0);
    vehicle::advance(v, 1e-9);
    const vehicle::Energy start = vehicle::energy(v);
    double work = 0.0, flow = 0.0, worst = 0.0;
    double power = start.tyrePower + start.driverPower;
    constexpr double kStep = 2.5e-5;
    for (int i = 1; i * kStep <= 3.0 && !vehicle::motionEnded(v); ++i) {
      vehicle::advance(v, i * kStep);
      ASSERT_FALSE(v.failure) << *v.failure;
      const vehicle::Energy e = vehicle::energy(v);
      const double now = e.tyrePower + e.driverPower;
      work += 0.5 * (power + now) * kStep;
      flow += 0.5 * (std::fabs(power) + std::fabs(now)) * kStep;
      power = now;
      worst = std::max(worst, std::fabs(e.held() - start.held() - work));
    }
    std::printf("%s: %.1f J of work, the held energy off it by %.3f J at the most (%.1f J in "
                "the stops at the end)\n",
                c.name, work, worst, vehicle::energy(v).stops);
    EXPECT_LT(worst, 1e-4 * flow) << c.name;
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
