// The driver's steering-wheel inputs.
//
// Contract:
//   - Angles in degrees of steering wheel, rates in degrees per second, times in seconds, all
//     counted from the moment the profile starts (plus its delay). Positive is
//     counter-clockwise (a left turn).
//   - Every profile starts from the angle the wheel has when it starts; the wheel turns no
//     further than kMaxSteeringWheel either way.
#pragma once

#include <optional>
#include <variant>

namespace vehicle {

// The largest steering-wheel angle, degrees either way: the wheel's lock.
inline constexpr double kMaxSteeringWheel = 1080.0;

struct Straight {};  // the wheel back at zero at once

// The slowly increasing steer: angle = start + rate * t; with a target angle, ramp-and-hold:
// the ramp stops at the target, which is then held.
struct Ramp {
  double rate = 13.5;
  double delay = 0.0;
  std::optional<double> target;
};

// The step steer: the angle, at once, from `delay` on.
struct Step {
  double angle = 0.0;
  double delay = 0.0;
};

// The fishhook: steer at `rate` to direction * amplitude, hold for `dwell`, steer at `rate`
// through zero to -direction * amplitude, hold for `hold`, steer back to zero at `rate`. With a
// roll-rate threshold the dwell ends instead when the roll rate, in the direction of the first
// steer, first falls to the threshold (deg/s) once the first peak is reached.
struct Fishhook {
  double amplitude = 0.0;
  double rate = 720.0;
  double dwell = 0.25;
  double hold = 3.0;
  double direction = 1.0;  // +1: first to the left, -1: first to the right
  double delay = 0.0;
  std::optional<double> rollRateThreshold;
};

// Hands off: the driver lets go of the wheel where it is, and it moves by itself, turned by the
// road wheels (steering_system.cpp). A later profile starts from where the wheel has gone.
struct HandsOff {};

using Steer = std::variant<Straight, Ramp, Step, Fishhook, HandsOff>;

// Steering-wheel angle in radians, `t` seconds after the profile started from `start` degrees.
double steeringWheelAngle(const Steer& steer, double t, double start = 0.0);

}  // namespace vehicle
