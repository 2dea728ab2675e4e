// The steering system with the driver's hands off: a released wheel against the linearised
// free-steering car, the settled angle on a crown against the steady balance, the trim that
// the settled angle gives, and the values a steering system cannot have.
#include <vehicle/vehicle.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

struct Sample {
  double time;
  double wheel;  // deg
};

// The car at straight running, the wheel turned by hand to `angle` degrees and let go at t = 0;
// the wheel angle every millisecond up to `end`.
std::vector<Sample> release(const vehicle::Parameters& p, double angle, double end,
                            vehicle::Vehicle& v) {
  v.parameters = p;
  vehicle::settle(v, 0.0);
  if (angle != 0.0) vehicle::startSteer(v, vehicle::Step{angle, 0.0}, 0.0);
  vehicle::startSteer(v, vehicle::HandsOff{}, 0.0);
  vehicle::clearEvents(v);
  std::vector<Sample> out;
  for (int i = 1; i * 1e-3 <= end + 1e-9; ++i) {
    vehicle::advance(v, i * 1e-3);
    if (v.failure) break;
    out.push_back({i * 1e-3, vehicle::outputs(v).steeringWheel / kDeg});
  }
  return out;
}

// The wheel's extrema (turning points), each interpolated by a parabola through its neighbours.
std::vector<Sample> extrema(const std::vector<Sample>& s) {
  std::vector<Sample> out;
  for (std::size_t i = 1; i + 1 < s.size(); ++i) {
    const double a = s[i - 1].wheel, b = s[i].wheel, c = s[i + 1].wheel;
    if ((b - a) * (c - b) >= 0.0) continue;
    const double curvature = a - 2.0 * b + c;
    const double shift = 0.5 * (a - c) / curvature;  // in samples
    out.push_back({s[i].time + shift * (s[i + 1].time - s[i].time), b - 0.25 * (a - c) * shift});
  }
  return out;
}

// A car whose body cannot roll (all mass sprung, roll springs and tyres very stiff), as the
// linearised car's rigid-tyre roll assumes.
vehicle::Parameters rollFree() {
  vehicle::Parameters p;
  p.sprungMass = p.mass;
  p.frontRollStiffness = p.rearRollStiffness = 1e7;
  p.tyreStiffness = 1e8;
  return p;
}

// Released from 10 deg on a flat road with no drift sources, the wheel comes back to the
// centre: within 0.1 deg by 3 s, and stays there.
TEST(HandsOff, AReleasedWheelReturnsToTheCentre) {
  for (const vehicle::Parameters& p : {vehicle::Parameters{}, rollFree()}) {
    vehicle::Vehicle v;
    const auto s = release(p, 10.0, 6.0, v);
    ASSERT_FALSE(v.failure) << *v.failure;
    double late = 0.0;
    for (const Sample& x : s) {
      if (x.time >= 3.0) late = std::max(late, std::fabs(x.wheel));
    }
    EXPECT_LT(late, 0.1);
    const auto h = vehicle::handsOffResult(v);
    ASSERT_TRUE(h.settledAngle);
    EXPECT_NEAR(*h.settledAngle / kDeg, 0.0, 0.1);
  }
}

// The released wheel's free motion against the linearised free-steering car's steering mode.
// Derivation (docs/zelto-host.md): the single-track car with relaxation-length tyres, lateral
// v and yaw r, the front and rear axle forces lagging their steady values by u / sigma; the
// road wheels massless, where the column's torque k_c (theta - rho delta) balances the kingpin
// moments -T Ff - K_j delta (T the pneumatic and caster trails, K_j = Fz,front d sin(sigma));
// the wheel J theta'' = -c theta' - k_c (theta - rho delta). Its eigenvalues at the car's speed
// give the mode, the one the wheel's inertia moves. The car here cannot roll, as the
// derivation assumes. Measured: the damped frequency from the mean half-period between the
// turning points after the first second (when the faster-decaying yaw mode has gone), the
// damping from the decay of their amplitudes over the same span, Lambda = ln(a_i / a_i+1) per
// half-period and zeta = Lambda / sqrt(pi^2 + Lambda^2). Tolerance 5 % on each. (Above about
// 100 km/h the car's yaw mode decays more slowly than the steering mode and the released
// wheel's last turning points are the yaw mode's: the mode cannot be read off them there.)
TEST(HandsOff, TheFreeMotionIsTheLinearisedSteeringMode) {
  for (double speed : {40.0, 60.0, 80.0}) {
    vehicle::Parameters p = rollFree();
    p.speed = speed;
    const vehicle::SteeringMode mode = vehicle::steeringMode(p);
    ASSERT_TRUE(mode.stable);
    vehicle::Vehicle v;
    const auto peaks = extrema(release(p, 10.0, 4.0, v));
    ASSERT_FALSE(v.failure) << *v.failure;
    std::vector<Sample> tail;
    for (const Sample& x : peaks) {
      if (x.time >= 1.0 && std::fabs(x.wheel) > 1e-5) tail.push_back(x);
    }
    ASSERT_GE(tail.size(), 4u) << speed;
    const double halves = static_cast<double>(tail.size() - 1);
    const double frequency = halves / (2.0 * (tail.back().time - tail.front().time));
    const double lambda =
        std::log(std::fabs(tail.front().wheel) / std::fabs(tail.back().wheel)) / halves;
    const double damping = lambda / std::hypot(std::numbers::pi, lambda);
    std::printf("%.0f km/h: steering mode %.4f Hz, damping %.4f; released wheel %.4f Hz (%+.2f %%), "
                "%.4f (%+.2f %%)\n",
                speed, mode.frequency, mode.damping, frequency,
                100.0 * (frequency / mode.frequency - 1.0), damping,
                100.0 * (damping / mode.damping - 1.0));
    EXPECT_NEAR(frequency, mode.frequency, 0.05 * mode.frequency) << speed;
    EXPECT_NEAR(damping, mode.damping, 0.05 * mode.damping) << speed;
    // No turning point overshoots past what that damping allows from the one before it.
    const double ratio = std::exp(-std::numbers::pi * mode.damping /
                                  std::sqrt(1.0 - mode.damping * mode.damping));
    for (std::size_t i = 1; i < tail.size(); ++i) {
      EXPECT_LT(std::fabs(tail[i].wheel), 1.05 * ratio * std::fabs(tail[i - 1].wheel)) << i;
    }
  }
}

// On a crown, with conicity, ply-steer or a side wind, the released wheel settles at the steady
// balance of the linear single-track car turning steadily: the lateral tyre forces carry the
// slope's (or the wind's) share of the weight and the centripetal force, the yaw moment is nil,
// and the front tyres' trail moment -T Ff and ply-steer balance the kingpin's -K_j delta, the
// column untwisted (theta = rho delta). Tolerance 2 %: the car's tyres are linear to within
// that at these slips, the trail's fall-off as (F / peak)^2 and the load transfer are smaller.
TEST(HandsOff, TheSettledAngleIsTheSteadyBalance) {
  struct Case {
    const char* name;
    vehicle::Parameter key;
    double value;
  };
  for (const Case& c : {Case{"crown 2 %", &vehicle::Parameters::crown, 2.0},
                        {"crown -5 %", &vehicle::Parameters::crown, -5.0},
                        {"conicity 80 N", &vehicle::Parameters::conicity, 80.0},
                        {"ply-steer 3 N m", &vehicle::Parameters::plySteer, 3.0},
                        {"side wind 400 N", &vehicle::Parameters::sideWind, 400.0}}) {
    vehicle::Parameters p;
    vehicle::set(p, c.key, c.value);
    const vehicle::HandsOffBalance balance = vehicle::handsOffBalance(p);
    vehicle::Vehicle v;
    release(p, 0.0, 8.0, v);
    ASSERT_FALSE(v.failure) << *v.failure;
    const auto h = vehicle::handsOffResult(v);
    ASSERT_TRUE(h.settledAngle) << c.name;
    std::printf("%s: settled %.5f deg after %.2f s, steady balance %.5f deg (%+.3f %%)\n", c.name,
                *h.settledAngle / kDeg, *h.settleTime, balance.steeringWheel / kDeg,
                100.0 * (*h.settledAngle / balance.steeringWheel - 1.0));
    EXPECT_NEAR(*h.settledAngle, balance.steeringWheel, 0.02 * std::fabs(balance.steeringWheel))
        << c.name;
    EXPECT_NEAR(vehicle::outputs(v).yawRate, balance.yawRate, 0.02 * std::fabs(balance.yawRate))
        << c.name;
  }
  // A crown falling to the right turns the wheel to the right, and the car drifts that way.
  vehicle::Parameters p;
  p.crown = 2.0;
  vehicle::Vehicle v;
  release(p, 0.0, 3.0, v);
  EXPECT_LT(vehicle::outputs(v).steeringWheel, 0.0);
  EXPECT_LT(vehicle::outputs(v).drift, 0.0);
}

// A hands-off run of any length keeps a bounded trace of the wheel. Two minutes on a crown give
// the settled angle and settle time of an 8-s run (the motion is the same up to 8 s; the wheel
// at rest after that adds nothing to the trace). A wheel that never comes to rest, 100,000
// samples of a swing, is kept in at most 2048 spans that follow each other, cover the whole
// run, and bound every angle of the spans they stand for.
TEST(HandsOff, ALongRunKeepsABoundedTrace) {
  vehicle::Parameters p;
  p.crown = 2.0;
  auto run = [&p](vehicle::Vehicle& v, double end) {
    v.parameters = p;
    vehicle::settle(v, 0.0);
    vehicle::startSteer(v, vehicle::HandsOff{}, 0.0);
    vehicle::clearEvents(v);
    vehicle::advance(v, end);
    EXPECT_FALSE(v.failure);
    return vehicle::handsOffResult(v);
  };
  vehicle::Vehicle shortRun, longRun;
  const auto brief = run(shortRun, 8.0);
  const auto lasting = run(longRun, 120.0);
  ASSERT_TRUE(brief.settledAngle && lasting.settledAngle);
  EXPECT_NEAR(*lasting.settledAngle, *brief.settledAngle, 1e-6);
  EXPECT_NEAR(*lasting.settleTime, *brief.settleTime, 1e-3);
  EXPECT_EQ(longRun.events.handsOff.size(), shortRun.events.handsOff.size());

  std::vector<vehicle::HandsOffSpan> trace;
  constexpr int kSamples = 100000;
  auto swing = [](int i) { return 0.1 * std::sin(0.05 * i); };
  for (int i = 0; i < kSamples; ++i) vehicle::recordHandsOff(trace, 1e-3 * i, swing(i));
  ASSERT_LE(trace.size(), vehicle::kHandsOffSpans);
  EXPECT_EQ(trace.front().firstTime, 0.0);
  EXPECT_EQ(trace.back().lastTime, 1e-3 * (kSamples - 1));
  std::size_t span = 0;
  for (int i = 0; i < kSamples; ++i) {
    const double t = 1e-3 * i;
    while (t > trace[span].lastTime) {
      ASSERT_LT(span + 1, trace.size());
      ASSERT_GT(trace[span + 1].firstTime, trace[span].lastTime);
      ++span;
    }
    ASSERT_GE(t, trace[span].firstTime) << "no span holds t = " << t;
    EXPECT_GE(swing(i), trace[span].low);
    EXPECT_LE(swing(i), trace[span].high);
  }
}

// The library writes the negated settled angle into ARRAY 1531; as the steering-wheel offset of
// a second run with the driver holding the wheel straight, it takes most of the drift away.
TEST(HandsOff, TheCorrectionReducesTheDrift) {
  vehicle::Parameters p;
  p.crown = 2.0;
  p.speed = 80.0;
  vehicle::Vehicle v;
  release(p, 0.0, 6.0, v);
  const auto h = vehicle::handsOffResult(v);
  ASSERT_TRUE(h.settledAngle);
  const double before = vehicle::outputs(v).drift;
  ASSERT_TRUE(v.events.driftAt100m);
  const double before100 = *v.events.driftAt100m;

  vehicle::setSteeringOffset(v, -*h.settledAngle, v.time);
  vehicle::settle(v, v.time);
  const double start = v.time;
  vehicle::clearEvents(v);
  vehicle::advance(v, start + 6.0);
  ASSERT_FALSE(v.failure) << *v.failure;
  EXPECT_NEAR(vehicle::outputs(v).steeringWheel, -*h.settledAngle, 1e-12);  // held there
  const double after = vehicle::outputs(v).drift;
  ASSERT_TRUE(v.events.driftAt100m);
  const double after100 = *v.events.driftAt100m;
  std::printf("drift after 100 m: %.4f m hands off, %.4f m trimmed (%.1f %% less); after 6 s: "
              "%.4f m, %.4f m (%.1f %% less)\n",
              before100, after100, 100.0 * (1.0 - std::fabs(after100 / before100)), before, after,
              100.0 * (1.0 - std::fabs(after / before)));
  // The trim is the settled angle, where the hands-off car turns; the car held straight on the
  // crown needs the understeer gradient's K g c rho (0.96 deg here): within a tenth of the drift.
  EXPECT_LT(std::fabs(after100), 0.1 * std::fabs(before100));
  EXPECT_LT(std::fabs(after), 0.1 * std::fabs(before));
}

// Whether the released wheel had settled at a time: it moved less than 0.5 deg over the 0.5 s
// before, by the record of the run, as the wheel's own angle every millisecond says (outside a
// band of 0.02 deg about 0.5 deg, where the record's spans, each as wide as 0.01 deg, may read
// either way). Before the record reaches 0.5 s back it has not. At 80 km/h on a 2 % crown the
// wheel goes from the centre to about -1 deg in the 0.3 s after its release, and stays there.
TEST(HandsOff, TheWheelSettledOnceItMovedLessThanHalfADegreeInHalfASecond) {
  vehicle::Parameters p;
  p.crown = 2.0;
  p.speed = 80.0;
  vehicle::Vehicle v;
  const std::vector<Sample> s = release(p, 0.0, 4.0, v);
  ASSERT_FALSE(v.failure) << *v.failure;
  int moving = 0, settled = 0;
  for (double t = 0.05; t <= 4.0 + 1e-9; t += 0.05) {
    double low = INFINITY, high = -INFINITY;
    for (const Sample& x : s) {
      if (x.time < t - 0.5 - 1e-9 || x.time > t + 1e-9) continue;
      low = std::min(low, x.wheel);
      high = std::max(high, x.wheel);
    }
    const bool recorded = t >= 0.5 - 1e-9;
    if (recorded && std::fabs(high - low - 0.5) < 0.02) continue;
    const bool expected = recorded && high - low < 0.5;
    EXPECT_EQ(vehicle::wheelSettled(v, t), expected) << "t = " << t << ": moved " << high - low;
    (expected ? settled : moving) += 1;
  }
  EXPECT_GT(moving, 10);  // after the release, the record's first 0.5 s included
  EXPECT_GT(settled, 40);
  EXPECT_FALSE(vehicle::wheelSettled(v, 0.3));  // the trim taken too soon
}

// A later steer statement takes the wheel from where the hands left it.
TEST(HandsOff, ALaterSteerTakesTheWheelFromWhereItIs) {
  vehicle::Parameters p;
  p.crown = 3.0;
  vehicle::Vehicle v;
  release(p, 0.0, 3.0, v);
  const double wheel = vehicle::outputs(v).steeringWheel;
  vehicle::startSteer(v, vehicle::Ramp{20.0, 0.0, 0.0}, v.time);  // back to the centre
  vehicle::advance(v, v.time + 1e-4);
  EXPECT_NEAR(vehicle::outputs(v).steeringWheel, wheel + 20.0 * 1e-4 * kDeg, 1e-9);
  EXPECT_FALSE(vehicle::handsOff(v));
}

// Values a steering system cannot have, and a free steering that does not decay at the car's
// speed.
TEST(HandsOff, ImpossibleSteeringSystemsNameTheKeyAndRange) {
  struct Case {
    vehicle::Parameter parameter;
    double value;
    const char* message;
  };
  for (const Case& c : {
           Case{&vehicle::Parameters::steeringInertia, 0.0,
                "steering_inertia must be above 0 and at most 1 (kg m^2), not 0"},
           {&vehicle::Parameters::steeringDamping, -0.1,
            "steering_damping must be from 0 to 20 (N m s/rad), not -0.1"},
           {&vehicle::Parameters::steeringFriction, -1.0,
            "steering_friction must be from 0 to 20 (N m), not -1"},
           {&vehicle::Parameters::pneumaticTrail, -0.01,
            "pneumatic_trail must be from 0 to 0.15 (m), not -0.01"},
           {&vehicle::Parameters::casterTrail, -0.02,
            "caster_trail must be from 0 to 0.15 (m), not -0.02"},
           {&vehicle::Parameters::crown, 12.0, "crown must be from -10 to 10 (%), not 12"},
           {&vehicle::Parameters::crown, -10.5, "crown must be from -10 to 10 (%), not -10.5"},
       }) {
    vehicle::Parameters p;
    vehicle::set(p, c.parameter, c.value);
    const auto bad = vehicle::check(p);
    ASSERT_TRUE(bad) << c.message;
    EXPECT_EQ(bad->message, c.message);
  }
  // No damping: the free steering is unstable above a speed, and at least this much damping
  // holds it at the car's speed.
  vehicle::Parameters p;
  p.steeringDamping = 0.0;
  EXPECT_FALSE(vehicle::steeringMode(p).stable);
  const auto critical = vehicle::handsOffCriticalSpeed(p);
  ASSERT_TRUE(critical);
  EXPECT_LT(*critical, p.speed);
  vehicle::Parameters below = p;
  below.speed = *critical - 0.5;
  EXPECT_TRUE(vehicle::steeringMode(below).stable);
  p.steeringDamping = vehicle::leastSteeringDamping(p) * 1.01;
  EXPECT_TRUE(vehicle::steeringMode(p).stable);
  EXPECT_FALSE(vehicle::handsOffCriticalSpeed(vehicle::Parameters{}));  // the default car
}

}  // namespace
