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

namespace {

// A ramp at `rate` from `from` meets the lock, s after it started, if it does.
void lockKink(double from, double rate, double start, std::vector<Kink>& out) {
  if (rate == 0.0) return;
  const double lock = std::copysign(kMaxSteeringWheel, rate);
  const double at = (lock - from) / rate;
  if (at > 0.0) out.push_back({start + at});
}

std::vector<Kink> kinksOf(const Straight&, double) {
  return {};
}

std::vector<Kink> kinksOf(const HandsOff&, double) {
  return {};
}

std::vector<Kink> kinksOf(const Step& st, double) {
  if (!(st.delay > 0.0)) return {};
  return {{st.delay, true}};
}

std::vector<Kink> kinksOf(const Ramp& r, double from) {
  std::vector<Kink> out{{r.delay}};
  if (!r.target) {
    lockKink(from, r.rate, r.delay, out);
  } else if (r.rate != 0.0) {
    out.push_back({r.delay + std::fabs(*r.target - from) / std::fabs(r.rate)});
  }
  return out;
}

std::vector<Kink> kinksOf(const Fishhook& f, double from) {
  const double a = f.amplitude * (f.direction < 0.0 ? -1.0 : 1.0);
  const double rate = std::fabs(f.rate);
  if (rate == 0.0) return {};
  std::vector<Kink> out{{f.delay}};
  const double segments[3][2] = {{a, f.dwell}, {-a, f.hold}, {0.0, 0.0}};
  double t = f.delay, angle = from;
  for (const auto& [target, hold] : segments) {
    t += std::fabs(target - angle) / rate;
    out.push_back({t});
    angle = target;
    if (std::isinf(hold)) break;
    t += hold;
    out.push_back({t});
  }
  return out;
}

}  // namespace

std::vector<Kink> kinks(const Steer& steer, double from) {
  std::vector<Kink> out = std::visit([from](const auto& s) { return kinksOf(s, from); }, steer);
  std::vector<Kink> rising;
  for (const Kink& k : out) {
    if (!(k.time > 0.0)) continue;
    if (!rising.empty() && !(k.time > rising.back().time)) continue;
    rising.push_back(k);
  }
  return rising;
}

double steeringWheelAngle(const Steer& steer, double t, double start) {
  // The wheel turns no further than its lock.
  const double deg = std::visit([t, start](const auto& s) { return degrees(s, t, start); }, steer);
  return std::clamp(deg, -kMaxSteeringWheel, kMaxSteeringWheel) * kRadiansPerDegree;
}

}  // namespace vehicle
