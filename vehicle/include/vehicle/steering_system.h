// The steering system: the steering wheel and column, which move by themselves once the
// driver's hands are off the wheel, turned by the road wheels' kingpin moments.
//
// Contract:
//   - The closed forms here linearise the free-steering car at its speed on a straight, flat
//     road (docs/zelto-host.md derives them); angles in rad, speeds in km/h, frequencies in Hz.
//   - checkHandsOff tells what keeps the car from running with the hands off.
//   - handsOffResult reads a hands-off simulation's record of the wheel.
#pragma once

#include <optional>

#include "motion.h"
#include "parameters.h"

namespace vehicle {

// The kingpin inclination's weight-jacking stiffness at the front axle's static load, N m/rad
// at the road wheels: each front wheel lifts the car by d sin(sigma) (1 - cos(delta)) as it
// steers, so its load Fz pushes it back by Fz d sin(sigma) sin(delta).
double kingpinStiffness(const Parameters& p);

// The linearised free steering (hands off) at the car's speed on a straight, flat road: the
// single-track car with its tyres' relaxation, and the wheel on its column turned by the
// front tyres' aligning and caster-trail moments and by the kingpin inclination; friction and
// roll are left out.
struct SteeringMode {
  double frequency = 0.0;  // Hz, damped
  double damping = 0.0;    // ratio of critical
  bool stable = true;      // every mode of the free-steering car decays
};
SteeringMode steeringMode(const Parameters& p);
// The speed (km/h) above which the free-steering car is unstable: for a car unstable at its
// speed, where the instability starts below it; for a stable one, the next speed above it at
// which it is unstable, nullopt up to 300 km/h.
std::optional<double> handsOffCriticalSpeed(const Parameters& p);
// The least steering_damping (N m s/rad) that keeps the free-steering car stable at its speed.
double leastSteeringDamping(const Parameters& p);

// What keeps the car from running with the hands off, naming the key and its range: the
// linear model (no steering system), tyres taken as instant (no force states for the trail
// moments), or a free steering that does not decay at the car's speed.
std::optional<Violation> checkHandsOff(const Parameters& p);

// The steady hands-off state on a crowned road (with conicity, ply-steer and side wind): the
// linear single-track car turning steadily, its front tyres' aligning and caster moments
// balanced by the kingpin inclination, the column untwisted.
struct HandsOffBalance {
  double steeringWheel = 0.0;  // rad
  double yawRate = 0.0;        // rad/s
};
HandsOffBalance handsOffBalance(const Parameters& p);

// A hands-off simulation's result: the wheel angle it settled at (the angle at the end, when it
// stayed within 0.5 deg of it over at least the last 0.5 s) and how long after the release it
// came within 0.5 deg of that to stay.
struct HandsOffResult {
  std::optional<double> settledAngle;  // rad
  std::optional<double> settleTime;    // s from the release
};
HandsOffResult handsOffResult(const Vehicle& v);
// Whether the released wheel had settled at `time` (s): it moved less than 0.5 deg over the
// 0.5 s before, by the simulation's record of it. False where the record does not reach that
// far back (the hands were on the wheel then); a stretch of the record is as wide as the
// spans it keeps (HandsOffSpan), so a wheel that only just settled may count as still moving.
bool wheelSettled(const Vehicle& v, double time);

}  // namespace vehicle
