// The tilt table: the car at rest on a platform whose tilt rises slowly, left side up, until
// both uphill wheels are off it; then the platform is held there for a while to see whether the
// car comes back onto its wheels or rolls over.
#include <cmath>

#include "model.h"

namespace vehicle {

namespace {

constexpr double kReadStep = 0.005;  // s, between looks at the wheels
constexpr double kHold = 3.0;        // s, the platform held at the lift angle
constexpr double kHighest = 80.0;    // deg, the tilt at which the table gives up

}  // namespace

TiltResult tiltTable(const Parameters& p, double rate) {
  TiltResult out;
  Vehicle v;
  v.parameters = p;
  v.parameters.model = Model::nonlinear;
  v.parameters.drive = Drive::hold;
  v.appliedSpeed = p.speed;  // at rest: no forward speed
  v.onPlatform = true;
  v.tiltRate = rate * kRadiansPerDegree;
  v.tiltMax = kHighest * kRadiansPerDegree;
  const double end = kHighest / rate;
  for (double t = kReadStep; t <= end; t += kReadStep) {
    advance(v, t);
    if (v.failure) {
      out.failure = v.failure;
      return out;
    }
    const Outputs o = outputs(v);
    if (rolledOver(v) || (o.wheelLoads[0] <= 0.0 && o.wheelLoads[2] <= 0.0)) {
      out.angle = tiltAt(v, v.time) / kRadiansPerDegree;
      break;
    }
  }
  if (!out.angle) return out;
  v.tiltMax = tiltAt(v, v.time);
  advance(v, v.time + kHold);
  if (v.failure) out.failure = v.failure;
  out.tipped = rolledOver(v);
  return out;
}

}  // namespace vehicle
