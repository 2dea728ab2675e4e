// The tilt table: the car at rest on a platform whose tilt rises slowly, left side up, until
// both uphill wheels have no load or the car rolls over; then the platform is held there for a
// while to see whether the car comes back onto its wheels or rolls over.
#include <algorithm>
#include <cmath>

#include "model.h"

namespace vehicle {

namespace {

constexpr double kReadStep = 0.005;  // s, between looks at the wheels
constexpr double kHold = 3.0;        // s, the platform held at the lift angle
constexpr double kHighest = 80.0;    // deg, the tilt at which the table gives up
constexpr double kUnloaded = 0.01;   // of an uphill wheel's static load

// The larger of the uphill wheels' loads as a share of their static loads, now.
double uphillShare(const Vehicle& v, const Geometry& g) {
  const Outputs o = outputs(v);
  double out = 0.0;
  for (int w : {0, 2}) out = std::max(out, o.wheelLoads[w] / (0.5 * g.axleLoad[w / 2]));
  return out;
}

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
  const Geometry g = geometry(v.parameters);
  const double end = kHighest / rate;
  std::optional<double> stopAt;  // s, where the rise ended
  for (double t = kReadStep; t <= end && !stopAt; t += kReadStep) {
    advance(v, t);
    if (stopRequested()) {
      out.stopped = true;
      return out;
    }
    if (v.failure) {
      out.failure = v.failure;
      return out;
    }
    if (!out.firstLift && v.events.lift) {
      out.firstWheel = v.events.lift->wheel;
      out.firstLift = tiltAt(v, v.events.lift->time) / kRadiansPerDegree;
    }
    const auto& unloaded = v.events.sideUnloaded;
    if (unloaded && unloaded->side == Side::left) {
      stopAt = unloaded->time;
      out.angle = tiltAt(v, *stopAt) / kRadiansPerDegree;
    } else if (rolledOver(v)) {
      // In the static balance the centre of gravity passes over the downhill wheels just as
      // the uphill ones unload: a rollover with them within kUnloaded of that is the lift, in
      // whichever order the integrator's tolerance saw the two.
      stopAt = v.time;
      (uphillShare(v, g) < kUnloaded ? out.angle : out.rolledOverAngle) =
          tiltAt(v, *stopAt) / kRadiansPerDegree;
    }
  }
  if (!stopAt) return out;
  out.uphillLoad = uphillShare(v, g);
  if (rolledOver(v)) {
    out.tipped = true;
    return out;
  }
  v.tiltMax = tiltAt(v, *stopAt);
  advance(v, v.time + kHold);
  out.stopped = stopRequested();
  if (v.failure) out.failure = v.failure;
  out.tipped = rolledOver(v);
  return out;
}

}  // namespace vehicle
