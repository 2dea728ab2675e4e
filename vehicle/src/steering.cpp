#include <algorithm>
#include <cmath>

#include "model.h"

namespace vehicle {

// ---- Steering --------------------------------------------------------------------------

namespace {

double degrees(const Straight&, double, double) {
  return 0.0;
}

double degrees(const Ramp& r, double t, double from) {
  const double s = t - r.delay;
  if (!(s > 0.0)) return from;
  if (!r.target) return from + r.rate * s;
  const double span = *r.target - from;
  const double reach = std::fabs(r.rate) * s;
  return reach >= std::fabs(span) ? *r.target : from + std::copysign(reach, span);
}

double degrees(const Step& st, double t, double from) {
  return t >= st.delay ? st.angle : from;
}

// The driver gives no input with the hands off: the wheel's own motion is a state.
double degrees(const HandsOff&, double, double from) {
  return from;
}

// The fishhook as a chain of segments: each ramps at the given rate toward a target angle, or
// holds the angle it starts from.
double degrees(const Fishhook& f, double t, double from) {
  const double a = f.amplitude * (f.direction < 0.0 ? -1.0 : 1.0);
  const double rate = std::fabs(f.rate);
  if (rate == 0.0) return from;
  double s = t - f.delay;
  if (s <= 0.0) return from;
  struct Segment {
    double target;
    double hold;  // the time the target is held after reaching it
  };
  const Segment segments[] = {{a, f.dwell}, {-a, f.hold}, {0.0, 0.0}};
  double angle = from;
  for (const Segment& seg : segments) {
    const double ramp = std::fabs(seg.target - angle) / rate;
    if (s < ramp) return angle + std::copysign(rate * s, seg.target - angle);
    s -= ramp;
    angle = seg.target;
    if (s < seg.hold) return angle;
    s -= seg.hold;
  }
  return 0.0;
}

}  // namespace

double firstPeak(const Fishhook& f, double from) {
  const double a = f.amplitude * (f.direction < 0.0 ? -1.0 : 1.0);
  return f.delay + std::fabs(a - from) / std::fabs(f.rate);
}

double steeringWheelAngle(const Steer& steer, double t, double start) {
  // The wheel turns no further than its lock.
  const double deg = std::visit([t, start](const auto& s) { return degrees(s, t, start); }, steer);
  return std::clamp(deg, -kMaxSteeringWheel, kMaxSteeringWheel) * kRadiansPerDegree;
}

}  // namespace vehicle
