// The built-in vehicle: a linear single-track (bicycle) model at constant speed, driven by a
// steering-wheel input. It answers the host functions a deck hands to it:
//   "AZ"    the steering-wheel angle, radians, positive counter-clockwise seen by the driver
//           (a left turn);
//   "TACC"  (0, lateral acceleration, 0) in mm/s^2, vehicle axes with y to the left, so a left
//           turn gives a positive second component;
//   "RDISP" (yaw angle, 0, 0) in radians: the body only yaws.
// Parameters are in SI units as vehicle data sheets give them; the outputs are in the model's
// units (mm, mm/s^2, radians).
#pragma once

#include <string_view>
#include <variant>

namespace vehicle {

struct Parameters {
  double mass = 1600.0;        // kg
  double yawInertia = 2800.0;  // kg m^2, about the vertical axis through the centre of gravity
  double frontAxle = 1.2;      // m, centre of gravity to front axle
  double rearAxle = 1.6;       // m, centre of gravity to rear axle
  double frontCornering = 100000.0;  // N/rad, cornering stiffness of the front axle (both tyres)
  double rearCornering = 110000.0;   // N/rad, cornering stiffness of the rear axle
  double steeringRatio = 16.0;       // steering-wheel angle per road-wheel angle
  double speed = 80.0;               // km/h, constant forward speed
};

enum class Parameter {
  mass,
  yawInertia,
  frontAxle,
  rearAxle,
  frontCornering,
  rearCornering,
  steeringRatio,
  speed
};

struct ParameterName {
  std::string_view key;  // as written in a deck
  Parameter parameter;
  std::string_view unit;
};

inline constexpr ParameterName kParameterNames[] = {
    {"mass", Parameter::mass, "kg"},
    {"yaw_inertia", Parameter::yawInertia, "kg m^2"},
    {"front_axle", Parameter::frontAxle, "m"},
    {"rear_axle", Parameter::rearAxle, "m"},
    {"front_cornering", Parameter::frontCornering, "N/rad"},
    {"rear_cornering", Parameter::rearCornering, "N/rad"},
    {"steering_ratio", Parameter::steeringRatio, "-"},
    {"speed", Parameter::speed, "km/h"},
};

// Every parameter must be positive for the model to be defined; all of them are.
void set(Parameters& p, Parameter which, double value);

// ---- Steering-wheel input ----------------------------------------------------------------
// Angles in degrees of steering wheel, rates in degrees per second, times in seconds, all
// counted from the moment the profile starts (plus its delay). Positive is counter-clockwise.

struct Straight {};

// The slowly increasing steer: angle = rate * t.
struct Ramp {
  double rate = 13.5;
  double delay = 0.0;
};

// The step steer: the angle, at once, from `delay` on.
struct Step {
  double angle = 0.0;
  double delay = 0.0;
};

// The fishhook: steer at `rate` to direction * amplitude, hold for `dwell`, steer at `rate`
// through zero to -direction * amplitude, hold for `hold`, steer back to zero at `rate`.
struct Fishhook {
  double amplitude = 0.0;
  double rate = 720.0;
  double dwell = 0.25;
  double hold = 3.0;
  double direction = 1.0;  // +1: first to the left, -1: first to the right
  double delay = 0.0;
};

using Steer = std::variant<Straight, Ramp, Step, Fishhook>;

// Steering-wheel angle in radians, `t` seconds after the profile started.
double steeringWheelAngle(const Steer& steer, double t);

// ---- Motion ------------------------------------------------------------------------------

struct State {
  double lateralVelocity = 0.0;  // m/s at the centre of gravity
  double yawRate = 0.0;          // rad/s
  double yawAngle = 0.0;         // rad
};

struct Vehicle {
  Parameters parameters;
  Steer steer;
  double steerStart = 0.0;  // time at which the steering profile started
  double time = 0.0;
  State state;
};

// Puts the vehicle back on a straight line (no sideslip, no yaw) at `time`.
void restart(Vehicle& v, double time);
// Starts a steering profile at `time`, from straight running.
void startSteer(Vehicle& v, const Steer& steer, double time);
// Integrates the motion up to `time` (classical Runge-Kutta, steps of at most 1 ms). A time at
// or before the vehicle's own leaves it as it is.
void advance(Vehicle& v, double time);

struct Outputs {
  double steeringWheel = 0.0;        // rad
  double lateralAcceleration = 0.0;  // mm/s^2
  double yawRate = 0.0;              // rad/s
  double yawAngle = 0.0;             // rad
  double lateralVelocity = 0.0;      // mm/s
};
Outputs outputs(const Vehicle& v);

// Steady-state lateral acceleration per steering-wheel angle, (m/s^2) per rad:
// V^2 / (ratio * (L + K V^2)), with L the wheelbase and K = m/L * (b/Cf - a/Cr) the understeer
// gradient.
double steadyStateGain(const Parameters& p);

}  // namespace vehicle
