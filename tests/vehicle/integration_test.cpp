// The car's integration: its three steppers give one motion where the car passes from one to
// the next, short relaxation lengths run on towards instant tyres, a jump of the input is taken
// where it happens, and the tyres' and stops' contacts are taken as they come and go.
#include <vehicle/vehicle.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "src/additive_pair.h"
#include "src/model.h"

namespace {

constexpr double kOutputStep = 0.01;  // s

// The lateral acceleration (m/s^2) at each output step of a run.
std::vector<double> trace(const vehicle::Parameters& p, const vehicle::Steer& steer,
                          double seconds) {
  vehicle::Vehicle v;
  v.parameters = p;
  vehicle::startSteer(v, steer, 0.0);
  std::vector<double> out;
  for (int k = 1; k * kOutputStep <= seconds + 1e-9; ++k) {
    vehicle::advance(v, k * kOutputStep);
    EXPECT_FALSE(v.failure) << *v.failure;
    out.push_back(vehicle::outputs(v).lateralAcceleration);
  }
  return out;
}

double largestGap(const std::vector<double>& a, const std::vector<double>& b) {
  double worst = 0.0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    worst = std::max(worst, std::fabs(a[i] - b[i]));
  }
  return worst;
}

double peak(const std::vector<double>& a) {
  double out = 0.0;
  for (double x : a) out = std::max(out, std::fabs(x));
  return out;
}

const vehicle::Fishhook kFishhook{167.77, 720.0, INFINITY, 3.0, 1.0, 0.0, 1.5};

// Where the tyres' lag (V / sigma) becomes the car's fastest motion, the car passes from the
// Dormand-Prince stepper to the additive pair. The motion changes smoothly with sigma, so three
// fishhooks at sigma* (1 - 2d), sigma* (1 - d) (the additive pair) and sigma* (1 + d)
// (Dormand-Prince), d = 0.1 %, lie on one line to second order in d: the third less its
// extrapolation from the first two, c - 3 b + 2 a, is the steppers' errors alone (each some
// 4e-5 of the peak lateral acceleration at their tolerances, weighted 1 + 3 + 2) and the
// curvature in d (1e-6 of the lag's effect). A stepper that integrated other equations, or
// less well, would leave more than 5e-4 of the peak.
TEST(Integration, TheMotionRunsOnAcrossTheStepperSwitch) {
  vehicle::Parameters p;
  p.speed = 64.0;
  vehicle::Vehicle v;
  v.parameters = p;
  vehicle::Engaged all;
  all.tyre.fill(true);
  const double fastest = vehicle::fastestMode(v, vehicle::geometry(p), all);
  const double sigma = p.speed / 3.6 / fastest;  // m
  std::vector<std::vector<double>> runs;
  for (double share : {0.998, 0.999, 1.001}) {
    vehicle::Parameters q = p;
    q.relaxationLength = share * sigma;
    runs.push_back(trace(q, kFishhook, 5.0));
  }
  double off = 0.0;
  for (std::size_t i = 0; i < runs[0].size(); ++i) {
    off = std::max(off, std::fabs(runs[2][i] - 3.0 * runs[1][i] + 2.0 * runs[0][i]));
  }
  std::printf("switch at sigma = %.4f m: the fishhook past it is %.3g m/s^2 off the line of the "
              "two before it (peak %.3g)\n",
              sigma, off, peak(runs[0]));
  EXPECT_LT(off, 5e-4 * peak(runs[0]));
}

// A relaxation length sigma lags the slip behind the wheel's by tau = sigma / V, so the lateral
// acceleration runs tau behind the instant tyres' (a relaxation length under 0.5 mm is taken as
// instant): ay_sigma(t) = ay_0(t - tau) + O(tau^2), which differs from ay_0(t) by tau ay_0'(t)
// to first order. The largest difference over a fishhook is thus in proportion to sigma: at
// 10, 2 and 1 mm it must be the same multiple of tau to 2 % (the second order is 1e-3 of it at
// 10 mm; the steppers' errors, 2e-4 of the peak, are 2 % of the difference at 1 mm).
TEST(Integration, ShortRelaxationLengthsRunOnTowardsInstantTyres) {
  vehicle::Parameters instant;
  instant.speed = 120.0;
  instant.relaxationLength = 1e-5;
  const vehicle::Fishhook hook{80.0, 720.0, INFINITY, 3.0, 1.0, 0.0, 1.5};
  const auto reference = trace(instant, hook, 5.0);
  std::vector<double> perLag;  // m/s^3
  for (double sigma : {0.01, 0.002, 0.001}) {
    vehicle::Parameters p = instant;
    p.relaxationLength = sigma;
    const double tau = sigma / (p.speed / 3.6);
    const double gap = largestGap(trace(p, hook, 5.0), reference);
    perLag.push_back(gap / tau);
    std::printf("sigma %.3f m: %.3g m/s^2 from the instant tyres, %.4g m/s^3 per lag time\n",
                sigma, gap, gap / tau);
  }
  for (double x : perLag) EXPECT_NEAR(x, perLag[0], 0.02 * perLag[0]);
}

// A step steer after straight running runs as the same step started there: the steps end on the
// jump and see the wheel as it was before it, so that nothing of the new angle leaks into the
// motion before it. Both runs then integrate one motion from one state, each step within the
// tolerance (1e-5 relative), their steps falling differently: they differ by their local errors,
// some 1e-7 of the peak, and must stay within 1e-5 of it. A step that saw the new angle at its
// last stages left the motion off by 1e-4 of the peak, under error control.
TEST(Integration, AStepSteerActsWhereItJumps) {
  vehicle::Parameters p;
  vehicle::Vehicle delayed, started;
  delayed.parameters = started.parameters = p;
  vehicle::startSteer(delayed, vehicle::Step{40.0, 0.5}, 0.0);
  vehicle::advance(started, 0.5);
  vehicle::startSteer(started, vehicle::Step{40.0, 0.0}, 0.5);
  double gap = 0.0, most = 0.0;
  for (int k = 1; k <= 250; ++k) {
    const double t = 0.5 + k * kOutputStep;
    vehicle::advance(delayed, t);
    vehicle::advance(started, t);
    const double a = vehicle::outputs(delayed).lateralAcceleration;
    gap = std::max(gap, std::fabs(a - vehicle::outputs(started).lateralAcceleration));
    most = std::max(most, std::fabs(a));
  }
  std::printf("the delayed step and the step started at its time differ by %.3g m/s^2 (peak "
              "%.3g)\n",
              gap, most);
  EXPECT_LT(gap, 1e-5 * most);
}

// A tall car that lifts both inner wheels 2 inches onto its stops and comes back down: each
// step holds the contacts it starts with and ends where one changes, so that no step straddles
// a wheel leaving or meeting the road or a stop, and few are rejected (at a contact held across
// a step the error estimate would run away: a third of the steps were rejected).
TEST(Integration, WheelsLeaveAndMeetTheRoadAndStopsBetweenSteps) {
  vehicle::Parameters p;
  p.mass = 2300.0;
  p.sprungMass = 2050.0;
  p.yawInertia = 4600.0;
  p.rollInertia = 1100.0;
  p.pitchInertia = 3600.0;
  p.frontAxle = 1.35;
  p.rearAxle = 1.55;
  p.cgHeight = 0.9;
  p.frontRollCentre = 0.25;
  p.rearRollCentre = 0.3;
  p.frontTrack = p.rearTrack = 1.5;
  p.frontRollDamping = 5000.0;
  p.rearRollDamping = 4000.0;
  p.frontCornering = 130000.0;
  p.rearCornering = 450000.0;
  p.friction = 0.93;
  p.steeringRatio = 17.0;
  p.bumpTravel = 0.1;
  p.reboundTravel = 0.13;
  p.stopStiffness = 2e5;
  p.speed = 60.0;
  vehicle::Vehicle v;
  v.parameters = p;
  vehicle::startSteer(v, vehicle::Fishhook{210.0, 720.0, INFINITY, 3.0, 1.0, 0.0, 1.5}, 0.0);
  vehicle::advance(v, 5.0);
  ASSERT_FALSE(v.failure) << *v.failure;
  ASSERT_TRUE(v.events.twoWheelLift);
  EXPECT_FALSE(vehicle::motionEnded(v));
  const vehicle::StepCounts counts = vehicle::stepCounts(v);
  std::printf("%ld steps, %ld rejected, %ld ended where a contact changed\n", counts.steps,
              counts.rejected, counts.contacts);
  EXPECT_GT(counts.contacts, 4);
  EXPECT_LT(counts.rejected, 0.1 * counts.steps);
}

// The additive pair's coefficients, as the paper gives them to 13 digits, meet its order
// conditions: the explicit and the implicit tableau each and together (the coupled conditions,
// in which either tableau may stand for each A) to fourth order with the weights b, to third
// with the embedded weights, both tableaux with the stage times as their rows' sums; the
// implicit one stiffly accurate (its last row the weights). As exact rationals they hold to
// 1e-26, in doubles to their rounding, 1e-15.
TEST(AdditivePair, CoefficientsMeetTheOrderConditions) {
  namespace a = vehicle::additive;
  constexpr int n = a::kStages;
  using Row = std::array<double, n>;
  auto times = [&](const double (&m)[n][n], const Row& v) {
    Row out{};
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) out[i] += m[i][j] * v[j];
    }
    return out;
  };
  auto dot = [&](const double* w, const Row& v) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += w[i] * v[i];
    return s;
  };
  Row c{}, c2{}, c3{}, one{};
  for (int i = 0; i < n; ++i) {
    c[i] = a::kC[i];
    c2[i] = c[i] * c[i];
    c3[i] = c2[i] * c[i];
    one[i] = 1.0;
  }
  constexpr double kRounding = 1e-14;
  for (const auto* m : {&a::kE, &a::kI}) {
    const Row rows = times(*m, one);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(rows[i], c[i], kRounding) << i;
  }
  for (int j = 0; j < n; ++j) EXPECT_EQ(a::kI[n - 1][j], j == n - 1 ? a::kGamma : a::kB[j]);
  for (const double* w : {a::kB, a::kEmbedded}) {
    EXPECT_NEAR(dot(w, one), 1.0, kRounding);
    EXPECT_NEAR(dot(w, c), 1.0 / 2, kRounding);
    EXPECT_NEAR(dot(w, c2), 1.0 / 3, kRounding);
    for (const auto* m : {&a::kE, &a::kI}) EXPECT_NEAR(dot(w, times(*m, c)), 1.0 / 6, kRounding);
  }
  EXPECT_NEAR(dot(a::kB, c3), 1.0 / 4, kRounding);
  for (const auto* m : {&a::kE, &a::kI}) {
    Row cb{};
    for (int i = 0; i < n; ++i) cb[i] = a::kB[i] * c[i];
    EXPECT_NEAR(dot(cb.data(), times(*m, c)), 1.0 / 8, kRounding);
    EXPECT_NEAR(dot(a::kB, times(*m, c2)), 1.0 / 12, kRounding);
    for (const auto* k : {&a::kE, &a::kI}) {
      EXPECT_NEAR(dot(a::kB, times(*m, times(*k, c))), 1.0 / 24, kRounding);
    }
  }
}

}  // namespace
