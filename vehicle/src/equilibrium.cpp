// The car's exact static equilibrium: its roll plane at rest, in a steady turn or on a tilted
// platform, solved with the simulated car's own forces (springs, stops, tyres that push only,
// the angles as large as they come), and the lift thresholds that follow from it.
//
// In a steady turn at lateral acceleration A every mass feels -m A (d'Alembert) and each axle's
// tyres carry their axle's share of m A (the yaw moment nil); on the platform gravity tilts and
// the tyres hold the car by their shares of its load, as the tilt table's do. Either way the
// roll plane's generalised forces, less the lateral position's, are zero: six equations in z_s,
// phi, s_f, th_f, s_r, th_r, solved by Newton's method with a Jacobian of differences. The
// threshold is the largest acceleration (or tilt) with an equilibrium in which an inner (uphill)
// wheel still pushes: there both inner wheels' loads have reached zero, and the whole car's
// centre of gravity stands over its outer contact line. Beyond it there is no equilibrium.
#include <algorithm>
#include <cmath>

#include "model.h"

namespace vehicle {

namespace {

constexpr int kN = kCoordinates - 1;  // all but the lateral position
using X = std::array<double, kN>;

struct LoadCase {
  double gy = 0.0, gz = -kGravity;  // m/s^2, in the road's axes
  double acceleration = 0.0;        // m/s^2, the steady turn's, to the left
  bool platform = false;            // the tyres hold by their loads' shares
};

Coordinates coordinatesOf(const X& x) {
  Coordinates c;
  for (int i = 0; i < kN; ++i) c.q[i + 1] = x[i];
  c.angles();
  return c;
}

// The generalised forces but the lateral position's, with the contacts engaged as `engaged`
// says (or, without it, as they are at x).
X residual(const Parameters& p, const Geometry& g, const LoadCase& k, const X& x,
           const Engaged* engaged, std::array<double, 4>* loads = nullptr) {
  const Coordinates c = coordinatesOf(x);
  std::array<Vector8, kCoordinates> mass;
  Vector8 q{};
  inertia(g, c, k.gy, k.gz, mass, q);
  suspensionForces(p, g, c, q, nullptr, engaged);
  Contact contact;
  tyreContact(p, g, c, q, contact, engaged);
  double total = 0.0;
  for (double l : contact.load) total += l;
  for (int w = 0; w < 4; ++w) {
    const int a = w / 2;
    const double force =
        k.platform ? (total > 0.0 ? -g.mass * k.gy * contact.load[w] / total : 0.0)
                   : 0.5 * k.acceleration * (g.sprungShare[a] + g.unsprung[a]);
    for (int i = 0; i < kCoordinates; ++i) q[i] += force * contact.lateral[w][i];
  }
  for (int i = 0; i < kCoordinates; ++i) q[i] -= k.acceleration * mass[i][cY];
  if (loads) *loads = contact.load;
  X out;
  for (int i = 0; i < kN; ++i) out[i] = q[i + 1];
  return out;
}

double size(const X& r) {
  double s = 0.0;
  for (double v : r) s = std::max(s, std::fabs(v));
  return s;
}

// Solves h dx = b by elimination with partial pivoting; false when h is singular.
bool solveLinear(std::array<X, kN> h, X b, X& x) {
  for (int c = 0; c < kN; ++c) {
    int pivot = c;
    for (int r = c + 1; r < kN; ++r) {
      if (std::fabs(h[r][c]) > std::fabs(h[pivot][c])) pivot = r;
    }
    if (!(std::fabs(h[pivot][c]) > 0.0)) return false;
    std::swap(h[c], h[pivot]);
    std::swap(b[c], b[pivot]);
    for (int r = c + 1; r < kN; ++r) {
      const double f = h[r][c] / h[c][c];
      for (int k = c; k < kN; ++k) h[r][k] -= f * h[c][k];
      b[r] -= f * b[c];
    }
  }
  for (int r = kN - 1; r >= 0; --r) {
    double s = b[r];
    for (int k = r + 1; k < kN; ++k) s -= h[r][k] * x[k];
    x[r] = s / h[r][r];
  }
  return true;
}

// The contacts as they are at x.
Engaged engagedAt(const Parameters& p, const Geometry& g, const X& x) {
  const Coordinates c = coordinatesOf(x);
  Vector8 unused{};
  StopDepths depths;
  suspensionForces(p, g, c, unused, &depths);
  Contact contact;
  tyreContact(p, g, c, unused, contact);
  Engaged out;
  for (int w = 0; w < 4; ++w) {
    out.tyre[w] = contact.load[w] > 0.0;
    out.stop[w] = depths.bump[w] > 0.0 ? 1 : depths.rebound[w] > 0.0 ? 2 : 0;
  }
  return out;
}

bool operator==(const Engaged& a, const Engaged& b) {
  return a.tyre == b.tyre && a.stop == b.stop;
}

// Newton's method on the smooth equations of one set of engaged contacts, each step halved
// until the residual falls. The residual is taken as zero below 1e-9 of the car's weight (N,
// N m).
bool newton(const Parameters& p, const Geometry& g, const LoadCase& k, const Engaged& engaged,
            X& x) {
  const double tolerance = 1e-9 * g.mass * kGravity;
  X r = residual(p, g, k, x, &engaged);
  for (int iteration = 0; iteration < 50; ++iteration) {
    if (size(r) < tolerance) return true;
    constexpr double kStep = 1e-8;  // m or rad
    std::array<X, kN> jacobian;
    for (int j = 0; j < kN; ++j) {
      X moved = x;
      moved[j] += kStep;
      const X rj = residual(p, g, k, moved, &engaged);
      for (int i = 0; i < kN; ++i) jacobian[i][j] = (rj[i] - r[i]) / kStep;
    }
    X minus;
    for (int i = 0; i < kN; ++i) minus[i] = -r[i];
    X dx{};
    if (!solveLinear(jacobian, minus, dx)) return false;
    bool fell = false;
    for (double t = 1.0; t > 1e-4 && !fell; t *= 0.5) {
      X next = x;
      for (int i = 0; i < kN; ++i) next[i] += t * dx[i];
      const X rn = residual(p, g, k, next, &engaged);
      if (size(rn) < size(r)) {
        x = next;
        r = rn;
        fell = true;
      }
    }
    if (!fell) return false;
  }
  return false;
}

// The equilibrium from `x` (which it becomes), by active sets: the contacts engaged as they are,
// the smooth equations solved, the contacts taken again as they are at the solution, until
// they stay; a tyre or stop changes its state one at a time where several would.
bool equilibrium(const Parameters& p, const Geometry& g, const LoadCase& k, X& x) {
  Engaged engaged = engagedAt(p, g, x);
  for (int round = 0; round < 30; ++round) {
    X trial = x;
    if (!newton(p, g, k, engaged, trial)) return false;
    const Engaged now = engagedAt(p, g, trial);
    x = trial;
    if (now == engaged) return std::fabs(x[cRoll - 1]) < 1.0;
    engaged = now;
  }
  return false;
}

// The largest parameter t (of `loadCase(t)`, from 0 up in steps of `step` to at most `top`)
// at which the car has an equilibrium with an inner wheel (front-left or rear-left) still
// pushing, to 1e-10 of t.
template <typename Case>
double threshold(const Parameters& p, const Geometry& g, Case loadCase, double step, double top) {
  auto holds = [&](double t, X& x) {
    X trial = x;
    std::array<double, 4> loads{};
    if (!equilibrium(p, g, loadCase(t), trial)) return false;
    residual(p, g, loadCase(t), trial, nullptr, &loads);
    if (!(loads[0] > 0.0 || loads[2] > 0.0)) return false;
    x = trial;
    return true;
  };
  X x{};
  double lo = 0.0, hi = top;
  for (double t = step; t <= top; t += step) {
    if (!holds(t, x)) {
      hi = t;
      break;
    }
    lo = t;
  }
  while (hi - lo > 1e-10 * std::max(hi, 1.0)) {
    const double mid = 0.5 * (lo + hi);
    (holds(mid, x) ? lo : hi) = mid;
  }
  return lo;
}

LoadCase turning(double acceleration) {
  LoadCase k;
  k.acceleration = acceleration;
  return k;
}

LoadCase onPlatform(double tilt) {
  LoadCase k;
  k.gy = -kGravity * std::sin(tilt);
  k.gz = -kGravity * std::cos(tilt);
  k.platform = true;
  return k;
}

std::optional<StaticState> solved(const Parameters& p, const LoadCase& k) {
  const Geometry g = geometry(p);
  X x{};
  // Up from rest in small steps, so that Newton's method starts near each equilibrium.
  constexpr int kSteps = 20;
  for (int i = 1; i <= kSteps; ++i) {
    LoadCase part = k;
    part.gy = k.gy * i / kSteps;
    part.gz = -kGravity + (k.gz + kGravity) * i / kSteps;
    part.acceleration = k.acceleration * i / kSteps;
    if (!equilibrium(p, g, part, x)) return std::nullopt;
  }
  StaticState out;
  residual(p, g, k, x, nullptr, &out.loads);
  out.roll = x[cRoll - 1];
  return out;
}

}  // namespace

double liftThreshold(const Parameters& p, double gravity) {
  const Geometry g = geometry(p, gravity);
  auto loadCase = [gravity](double a) {
    LoadCase k = turning(a * gravity);
    k.gz = -gravity;
    return k;
  };
  return threshold(p, g, loadCase, 0.02, 5.0);
}

double tiltThresholdAngle(const Parameters& p) {
  const Geometry g = geometry(p);
  constexpr double kTop = 89.0 * kRadiansPerDegree;
  return threshold(p, g, onPlatform, 0.5 * kRadiansPerDegree, kTop) / kRadiansPerDegree;
}

std::optional<StaticState> cornering(const Parameters& p, double acceleration) {
  return solved(p, turning(acceleration * kGravity));
}

std::optional<StaticState> tilted(const Parameters& p, double angle) {
  return solved(p, onPlatform(angle * kRadiansPerDegree));
}

}  // namespace vehicle
