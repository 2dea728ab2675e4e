#include "vehicle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vehicle {

void set(Parameters& p, Parameter which, double value) {
  switch (which) {
    case Parameter::mass:
      p.mass = value;
      break;
    case Parameter::yawInertia:
      p.yawInertia = value;
      break;
    case Parameter::frontAxle:
      p.frontAxle = value;
      break;
    case Parameter::rearAxle:
      p.rearAxle = value;
      break;
    case Parameter::frontCornering:
      p.frontCornering = value;
      break;
    case Parameter::rearCornering:
      p.rearCornering = value;
      break;
    case Parameter::steeringRatio:
      p.steeringRatio = value;
      break;
    case Parameter::speed:
      p.speed = value;
      break;
  }
}

namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

double degrees(const Straight&, double) {
  return 0.0;
}

double degrees(const Ramp& r, double t) {
  const double s = t - r.delay;
  return s > 0.0 ? r.rate * s : 0.0;
}

double degrees(const Step& st, double t) {
  return t >= st.delay ? st.angle : 0.0;
}

// The fishhook as a chain of segments: each ramps at the given rate toward a target angle, or
// holds the angle it starts from.
double degrees(const Fishhook& f, double t) {
  const double a = f.amplitude * (f.direction < 0.0 ? -1.0 : 1.0);
  const double rate = std::fabs(f.rate);
  if (rate == 0.0 || a == 0.0) return 0.0;
  double s = t - f.delay;
  if (s <= 0.0) return 0.0;
  const double first = std::fabs(a) / rate;  // zero to the first peak
  if (s < first) return std::copysign(rate * s, a);
  s -= first;
  if (s < f.dwell) return a;
  s -= f.dwell;
  const double reverse = 2.0 * std::fabs(a) / rate;  // first peak to the opposite one
  if (s < reverse) return a - std::copysign(rate * s, a);
  s -= reverse;
  if (s < f.hold) return -a;
  s -= f.hold;
  if (s < first) return -a + std::copysign(rate * s, a);
  return 0.0;
}

struct Derivative {
  double lateralVelocity;
  double yawRate;
  double yawAngle;
};

// Tyre forces for a road-wheel angle; returns the lateral acceleration in m/s^2 and fills the
// state derivative.
double forces(const Parameters& p, const State& s, double roadWheel, Derivative& d) {
  const double u = p.speed / 3.6;
  const double frontSlip = roadWheel - (s.lateralVelocity + p.frontAxle * s.yawRate) / u;
  const double rearSlip = -(s.lateralVelocity - p.rearAxle * s.yawRate) / u;
  const double front = p.frontCornering * frontSlip;
  const double rear = p.rearCornering * rearSlip;
  const double lateral = (front + rear) / p.mass;
  d.lateralVelocity = lateral - u * s.yawRate;
  d.yawRate = (p.frontAxle * front - p.rearAxle * rear) / p.yawInertia;
  d.yawAngle = s.yawRate;
  return lateral;
}

State step(const State& s, const Derivative& d, double h) {
  return {s.lateralVelocity + h * d.lateralVelocity, s.yawRate + h * d.yawRate,
          s.yawAngle + h * d.yawAngle};
}

double roadWheelAt(const Vehicle& v, double time) {
  return steeringWheelAngle(v.steer, time - v.steerStart) / v.parameters.steeringRatio;
}

}  // namespace

double steeringWheelAngle(const Steer& steer, double t) {
  return std::visit([t](const auto& s) { return degrees(s, t); }, steer) * kRadiansPerDegree;
}

void restart(Vehicle& v, double time) {
  v.time = time;
  v.state = State{};
}

void startSteer(Vehicle& v, const Steer& steer, double time) {
  v.steer = steer;
  v.steerStart = time;
  restart(v, time);
}

void advance(Vehicle& v, double time) {
  constexpr double kMaxStep = 0.001;
  const double span = time - v.time;
  if (!(span > 0.0)) return;
  const double n = std::max(1.0, std::ceil(span / kMaxStep));
  const double h = span / n;
  const double start = v.time;
  const Parameters& p = v.parameters;
  for (double i = 0.0; i < n; i += 1.0) {
    const double t = start + i * h;
    const State& s = v.state;
    Derivative k1, k2, k3, k4;
    forces(p, s, roadWheelAt(v, t), k1);
    forces(p, step(s, k1, h / 2), roadWheelAt(v, t + h / 2), k2);
    forces(p, step(s, k2, h / 2), roadWheelAt(v, t + h / 2), k3);
    forces(p, step(s, k3, h), roadWheelAt(v, t + h), k4);
    const Derivative d{(k1.lateralVelocity + 2 * k2.lateralVelocity + 2 * k3.lateralVelocity +
                        k4.lateralVelocity) /
                           6,
                       (k1.yawRate + 2 * k2.yawRate + 2 * k3.yawRate + k4.yawRate) / 6,
                       (k1.yawAngle + 2 * k2.yawAngle + 2 * k3.yawAngle + k4.yawAngle) / 6};
    v.state = step(s, d, h);
  }
  v.time = time;
}

Outputs outputs(const Vehicle& v) {
  Derivative d;
  const double lateral = forces(v.parameters, v.state, roadWheelAt(v, v.time), d);
  return {steeringWheelAngle(v.steer, v.time - v.steerStart), lateral * 1000.0, v.state.yawRate,
          v.state.yawAngle, v.state.lateralVelocity * 1000.0};
}

double steadyStateGain(const Parameters& p) {
  const double u = p.speed / 3.6;
  const double wheelbase = p.frontAxle + p.rearAxle;
  const double understeer =
      p.mass / wheelbase * (p.rearAxle / p.frontCornering - p.frontAxle / p.rearCornering);
  return u * u / (p.steeringRatio * (wheelbase + understeer * u * u));
}

}  // namespace vehicle
