// The car's fastest motions, from the linear modes of its parts about the contacts it stands on:
// what bounds the explicit stepper's steps and chooses the stepper.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "model.h"

namespace vehicle {

namespace {

// A mode of m s^2 + c s + k: the largest magnitude of its roots (1/s) and their angle from the
// positive real axis (rad, pi/2 undamped to pi overdamped).
struct Root {
  double magnitude = 0.0, angle = 0.0;
};
Root fastestRoot(double m, double c, double k) {
  if (!(m > 0.0)) return {};
  const double discriminant = c * c - 4.0 * m * k;
  if (discriminant <= 0.0) {
    return {std::sqrt(k / m), std::atan2(std::sqrt(-discriminant), -c)};
  }
  return {(c + std::sqrt(discriminant)) / (2.0 * m), std::numbers::pi};
}

// Each mode of the car about its contacts.
template <typename Each>
void modes(const Vehicle& v, const Geometry& g, const Engaged& contacts, Each each) {
  const Parameters& p = v.parameters;
  if (p.model == Model::linear) return;
  for (int a = 0; a < 2; ++a) {
    // Each wheel hops on its tyre, its half of the ride spring and its stops; the axle rolls
    // on its roll spring and its contacts, each at half the track.
    const double arm = 0.25 * g.track[a] * g.track[a];
    double rollStiffness = g.rollStiffness[a], rollDamping = g.rollDamping[a];
    for (int side = 0; side < 2; ++side) {
      const int w = 2 * a + side;
      const double tyre = contacts.tyre[w] ? 1.0 : 0.0, stop = contacts.stop[w] != 0 ? 1.0 : 0.0;
      const double k = tyre * p.tyreStiffness + stop * p.stopStiffness;
      const double c = tyre * p.tyreDamping + stop * g.stopDamping[a];
      each(fastestRoot(0.5 * g.unsprung[a], c + 0.5 * g.rideDamping[a],
                       k + 0.5 * g.rideRate[a]));
      rollStiffness += arm * k;
      rollDamping += arm * c;
    }
    each(fastestRoot(g.axleInertia[a], rollDamping, rollStiffness));
  }
  // The wheel on its column, with the hands off.
  if (handsOff(v)) each(fastestRoot(p.steeringInertia, p.steeringDamping, p.columnStiffness));
}

}  // namespace

double fastestMode(const Vehicle& v, const Geometry& g, const Engaged& contacts) {
  double rate = 0.0;
  modes(v, g, contacts, [&](const Root& r) { rate = std::max(rate, r.magnitude); });
  return rate;
}

double stableStep(const Vehicle& v, const Geometry& g, const Engaged& contacts,
                  double (*reach)(double angle), bool lag) {
  double step = INFINITY;
  auto take = [&](const Root& r) {
    if (r.magnitude > 0.0) step = std::min(step, reach(r.angle) / r.magnitude);
  };
  modes(v, g, contacts, take);
  if (lag) take({lagRate(v), std::numbers::pi});
  return step;
}

double lagRate(const Vehicle& v) {
  const Parameters& p = v.parameters;
  if (p.model == Model::linear || v.onPlatform || p.relaxationLength < kInstantRelaxation) {
    return 0.0;
  }
  return std::max(std::hypot(v.state[kU], v.state[kV]), kSlowestRelaxation) /
         p.relaxationLength;
}

}  // namespace vehicle
