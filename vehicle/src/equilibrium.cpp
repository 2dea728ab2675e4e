// The car's exact static equilibrium: its roll plane at rest, in a steady turn or on a tilted
// platform, solved with the simulated car's own forces (springs, stops, tyres that push only,
// the angles as large as they come), and the lift thresholds that follow from it.
//
// In a steady turn at lateral acceleration A every mass feels -m A (d'Alembert) and each axle's
// tyres carry their axle's share of m A (the yaw moment nil); on the platform gravity tilts and
// the tyres hold the car by their shares of its load, as the tilt table's do. Either way the
// roll plane's generalised forces, less the lateral position's, are zero: seven equations in
// z_s, phi, pitch, s_f, th_f, s_r, th_r, solved by Newton's method with a Jacobian of
// differences, the contacts (tyres on the road or off it, stops touched or not) by active sets.
//
// As the load (the acceleration, or the tilt) rises from nothing, the car goes through a branch
// of these equilibria. The branch need not rise all the way: it may pass a largest load (a fold)
// where the car, at that load, rolls on by itself, and then come back up further over (the body
// on its stops); or the body's roll may turn back on it (a stop taking hold). So the branch is
// followed by its length in the plane of roll and load, each in a scale of its own, and the
// threshold read off it (closed_forms.h): where both inner wheels have unloaded, or the largest
// load before that, past which the car has no equilibrium.
#include <algorithm>
#include <cmath>

#include "linear_solve.h"
#include "model.h"

namespace vehicle {

namespace {

constexpr int kN = kCoordinates - 1;  // all but the lateral position
constexpr int kBodyRoll = cRoll - 1;     // the body's roll among them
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
    for (int i = 0; i < kCoordinates; ++i) q[i] += force * contact.lateral[w / 2][i];
  }
  for (int i = 0; i < kCoordinates; ++i) q[i] -= k.acceleration * mass[i][cY];
  if (loads) *loads = contact.load;
  X out;
  for (int i = 0; i < kN; ++i) out[i] = q[i + 1];
  return out;
}

template <std::size_t N>
double size(const std::array<double, N>& r) {
  double s = 0.0;
  for (double v : r) s = std::max(s, std::fabs(v));
  return s;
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

// Newton's method on F(x) = 0, each step halved until the residual falls. The residual is taken
// as zero below `tolerance`.
template <std::size_t N, typename F>
bool newton(F f, double tolerance, std::array<double, N>& x) {
  using V = std::array<double, N>;
  V r = f(x);
  for (int iteration = 0; iteration < 50; ++iteration) {
    if (size(r) < tolerance) return true;
    constexpr double kStep = 1e-8;  // m, rad or g
    std::array<V, N> jacobian;
    for (std::size_t j = 0; j < N; ++j) {
      V moved = x;
      moved[j] += kStep;
      const V rj = f(moved);
      for (std::size_t i = 0; i < N; ++i) jacobian[i][j] = (rj[i] - r[i]) / kStep;
    }
    V minus;
    for (std::size_t i = 0; i < N; ++i) minus[i] = -r[i];
    V dx{};
    if (!solveLinear(jacobian, minus, dx)) return false;
    bool fell = false;
    for (double t = 1.0; t > 1e-4 && !fell; t *= 0.5) {
      V next = x;
      for (std::size_t i = 0; i < N; ++i) next[i] += t * dx[i];
      const V rn = f(next);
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

// The residual is taken as zero below 1e-9 of the car's weight (N, N m).
double toleranceOf(const Geometry& g) {
  return 1e-9 * g.mass * kGravity;
}

// ---- The branch of equilibria ------------------------------------------------------------

// The coordinates and the load parameter (in the load case's unit: g, or rad of tilt).
constexpr int kLoad = kN;
using Y = std::array<double, kN + 1>;

// A point of the plane of roll and load, each over its scale.
struct Plane {
  double roll = 0.0, load = 0.0;
};

// A point of the branch, and the wheels' loads there (N).
struct BranchPoint {
  Y y{};
  std::array<double, 4> loads{};
  double roll() const { return y[kBodyRoll]; }
  double load() const { return y[kLoad]; }
};

template <typename Case>
struct Branch {
  const Parameters& p;
  Geometry g;
  Case loadCase;          // the load case of a load parameter
  double loadScale = 0.0;  // the load parameter's scale
  // The roll's: the roll the body takes at the threshold is some degrees.
  static constexpr double kRollScale = 0.25 * kRadiansPerDegree;

  static X coordinatesOf(const Y& y) {
    X x;
    for (int i = 0; i < kN; ++i) x[i] = y[i];
    return x;
  }
  Plane plane(const Y& y) const { return {y[kBodyRoll] / kRollScale, y[kLoad] / loadScale}; }

  // The equilibrium on the line through `through` normal to `along` (both in the plane), from
  // the guess `y` (which it becomes), by active sets: the contacts engaged as they are, the
  // smooth equations solved, until the car's own forces (each contact as it is at the solution)
  // are in balance there. A contact that ends within the tolerance of its edge may read as
  // either: the balance decides.
  bool solve(const Plane& through, const Plane& along, Y& y,
             std::array<double, 4>& loads) const {
    const double tolerance = toleranceOf(g);
    // The line's equation in the plane's units, weighed as a force (1e-9 of them in tolerance).
    auto line = [&](const Y& at) {
      const Plane q = plane(at);
      return g.mass * kGravity *
             ((q.roll - through.roll) * along.roll + (q.load - through.load) * along.load);
    };
    Engaged engaged = engagedAt(p, g, coordinatesOf(y));
    for (int round = 0; round < 30; ++round) {
      Y trial = y;
      auto f = [&](const Y& at) {
        const X r = residual(p, g, loadCase(at[kLoad]), coordinatesOf(at), &engaged);
        Y out;
        for (int i = 0; i < kN; ++i) out[i] = r[i];
        out[kLoad] = line(at);
        return out;
      };
      if (!newton(f, tolerance, trial)) return false;
      y = trial;
      const X x = coordinatesOf(y);
      if (size(residual(p, g, loadCase(y[kLoad]), x, nullptr, &loads)) < 10.0 * tolerance) {
        return true;
      }
      engaged = engagedAt(p, g, x);
    }
    return false;
  }

  // The point of the branch a share `f` of the way from a to b, measured along the line
  // between them.
  std::optional<BranchPoint> between(const BranchPoint& a, const BranchPoint& b,
                                     double f) const {
    const Plane pa = plane(a.y), pb = plane(b.y);
    Plane along{pb.roll - pa.roll, pb.load - pa.load};
    const double length = std::hypot(along.roll, along.load);
    if (!(length > 0.0)) return a;
    along = {along.roll / length, along.load / length};
    BranchPoint out;
    for (std::size_t i = 0; i < out.y.size(); ++i) out.y[i] = a.y[i] + f * (b.y[i] - a.y[i]);
    const Plane through{pa.roll + f * (pb.roll - pa.roll), pa.load + f * (pb.load - pa.load)};
    if (!solve(through, along, out.y, out.loads)) return std::nullopt;
    return out;
  }
  double distance(const BranchPoint& a, const BranchPoint& b) const {
    const Plane pa = plane(a.y), pb = plane(b.y);
    return std::hypot(pb.roll - pa.roll, pb.load - pa.load);
  }
};

// Spelt out for the compilers that deduce no aggregate's arguments by themselves.
template <typename Case>
Branch(const Parameters&, Geometry, Case, double) -> Branch<Case>;

// Where a condition first holds between two points of the branch (false at a, true at b), by
// bisection to 1e-11 of the scales; the first point at which it holds.
template <typename Case, typename Holds>
BranchPoint firstWhere(const Branch<Case>& branch, const BranchPoint& a, const BranchPoint& b,
                       Holds holds) {
  const double length = branch.distance(a, b);
  BranchPoint out = b;
  double lo = 0.0, hi = 1.0;
  for (int i = 0; i < 80 && (hi - lo) * length > 1e-11; ++i) {
    const double mid = 0.5 * (lo + hi);
    const auto x = branch.between(a, b, mid);
    if (!x) break;
    if (holds(*x)) {
      hi = mid;
      out = *x;
    } else {
      lo = mid;
    }
  }
  return out;
}

// The largest load of the branch between a and c, where b between them carries more than
// either, by golden section along the line from a to c.
template <typename Case>
BranchPoint largest(const Branch<Case>& branch, const BranchPoint& a, const BranchPoint& b,
                    const BranchPoint& c) {
  constexpr double kGolden = 0.381966011250105;
  const double length = branch.distance(a, c);
  double lo = 0.0, hi = 1.0, mid = std::clamp(branch.distance(a, b) / length, 0.0, 1.0);
  BranchPoint top = b;
  for (int i = 0; i < 100 && (hi - lo) * length > 1e-11; ++i) {
    const bool left = mid - lo > hi - mid;
    const double f = left ? mid - kGolden * (mid - lo) : mid + kGolden * (hi - mid);
    const auto x = branch.between(a, c, f);
    if (!x) break;
    if (x->load() > top.load()) {
      (left ? hi : lo) = mid;
      mid = f;
      top = *x;
    } else {
      (left ? lo : hi) = f;
    }
  }
  return top;
}

bool innerLifted(const BranchPoint& x, int w) {
  return !(x.loads[w] > 0.0);
}
bool anyInnerLifted(const BranchPoint& x) {
  return innerLifted(x, 0) || innerLifted(x, 2);
}
bool bothInnerLifted(const BranchPoint& x) {
  return innerLifted(x, 0) && innerLifted(x, 2);
}

// What the walk along the branch found.
struct Walk {
  std::optional<BranchPoint> firstLift;  // the first inner wheel unloaded
  int firstWheel = 0;
  std::optional<BranchPoint> bothLifted;  // both inner wheels unloaded
  BranchPoint highest;                    // the largest load before bothLifted (or the end)
  std::optional<BranchPoint> firstFold;   // the first largest load the branch falls back from
  std::optional<BranchPoint> reached;     // the first point at the load `target`, if asked
};

// Follows the branch from rest by steps of at most one scale in the plane of roll and load
// (each the secant's continuation, the point found on the line normal to it) until both inner
// wheels have unloaded (or, with a target, the target load is reached), the roll passes 80 deg
// or the equations have no solution.
template <typename Case>
Walk walk(const Branch<Case>& branch, std::optional<double> target = {}) {
  constexpr double kHighestRoll = 80.0 * kRadiansPerDegree;
  constexpr double kSmallest = 1e-9;  // of the scales, the shortest step
  constexpr int kMostSteps = 20000;
  Walk out;
  BranchPoint last;  // at rest
  branch.solve({0.0, 0.0}, {0.0, 1.0}, last.y, last.loads);
  out.highest = last;
  Plane direction{0.0, 1.0};  // the load rises from rest
  Y slope{};                  // of the coordinates per unit of the plane along the branch
  slope[kLoad] = branch.loadScale;
  std::optional<BranchPoint> before;
  double step = 1.0;
  bool falling = false;
  for (int n = 0; n < kMostSteps && last.roll() < kHighestRoll; ++n) {
    const Plane at = branch.plane(last.y);
    const Plane through{at.roll + step * direction.roll, at.load + step * direction.load};
    BranchPoint next;
    for (std::size_t i = 0; i < next.y.size(); ++i) next.y[i] = last.y[i] + step * slope[i];
    bool found = branch.solve(through, direction, next.y, next.loads);
    if (found) {
      // It goes on the way it went, by about the step (else it found another branch).
      const Plane q = branch.plane(next.y);
      const double on = (q.roll - at.roll) * direction.roll + (q.load - at.load) * direction.load;
      found = on > 0.0 && branch.distance(last, next) < 2.0 * step;
    }
    if (!found) {
      if (step < kSmallest) break;
      step *= 0.5;
      continue;
    }
    if (target && next.load() >= *target && last.load() < *target) {
      out.reached = firstWhere(branch, last, next,
                               [&](const BranchPoint& x) { return x.load() >= *target; });
      return out;
    }
    if (!out.firstLift && anyInnerLifted(next)) {
      out.firstLift = firstWhere(branch, last, next, anyInnerLifted);
      out.firstWheel = innerLifted(*out.firstLift, 0) ? 0 : 2;
    }
    if (bothInnerLifted(next)) {
      out.bothLifted = firstWhere(branch, last, next, bothInnerLifted);
      if (out.bothLifted->load() > out.highest.load()) out.highest = *out.bothLifted;
      return out;
    }
    if (next.load() < last.load() && !falling) {
      // Past a largest load: it lies between the points either side of the last.
      const BranchPoint top = largest(branch, before ? *before : last, last, next);
      if (!out.firstFold) out.firstFold = top;
      if (top.load() > out.highest.load()) out.highest = top;
    }
    falling = next.load() < last.load();
    if (next.load() > out.highest.load()) out.highest = next;
    const double length = branch.distance(last, next);
    const Plane q = branch.plane(next.y);
    direction = {(q.roll - at.roll) / length, (q.load - at.load) / length};
    for (std::size_t i = 0; i < slope.size(); ++i) slope[i] = (next.y[i] - last.y[i]) / length;
    before = last;
    last = next;
    step = std::min(1.0, 1.5 * step);
  }
  return out;
}

Threshold thresholdOf(const Walk& w, double unit) {
  const bool both = w.bothLifted && w.bothLifted->load() >= w.highest.load();
  const BranchPoint& at = both ? *w.bothLifted : w.highest;
  Threshold out;
  out.kind = both ? ThresholdKind::bothInnerWheels : ThresholdKind::noEquilibrium;
  out.value = at.load() / unit;
  out.loads = at.loads;
  out.roll = at.roll();
  if (w.firstLift) {
    out.firstWheel = w.firstWheel;
    out.firstLift = w.firstLift->load() / unit;
  }
  if (w.firstFold && w.firstFold->load() < at.load()) {
    out.leavesBranch = w.firstFold->load() / unit;
  }
  return out;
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

// The steady turn on a road whose gravity is `gravity`, by its acceleration in g.
auto turningAt(double gravity) {
  return [gravity](double a) {
    LoadCase k = turning(a * gravity);
    k.gz = -gravity;
    return k;
  };
}

// The scales of the load parameters: 0.02 g, half a degree of tilt.
constexpr double kAccelerationScale = 0.02;
constexpr double kTiltScale = 0.5 * kRadiansPerDegree;

template <typename Case>
std::optional<StaticState> solved(const Branch<Case>& branch, double load) {
  BranchPoint at;
  if (load > 0.0) {
    const Walk w = walk(branch, load);
    if (!w.reached) return std::nullopt;
    at = *w.reached;
  }
  StaticState out;
  const X x = Branch<Case>::coordinatesOf(at.y);
  residual(branch.p, branch.g, branch.loadCase(at.load()), x, nullptr, &out.loads);
  out.roll = at.roll();
  Vector8 unused{};
  StopDepths depths;
  suspensionForces(branch.p, branch.g, coordinatesOf(x), unused, &depths);
  out.bumpDepth = depths.bump;
  out.reboundDepth = depths.rebound;
  return out;
}

}  // namespace

Threshold turningThreshold(const Parameters& p, double gravity) {
  const Branch branch{p, geometry(p, gravity), turningAt(gravity), kAccelerationScale};
  return thresholdOf(walk(branch), 1.0);
}

Threshold tiltThreshold(const Parameters& p) {
  const Branch branch{p, geometry(p), onPlatform, kTiltScale};
  return thresholdOf(walk(branch), kRadiansPerDegree);
}

double liftThreshold(const Parameters& p, double gravity) {
  return turningThreshold(p, gravity).value;
}

double tiltThresholdAngle(const Parameters& p) {
  return tiltThreshold(p).value;
}

std::optional<StaticState> cornering(const Parameters& p, double acceleration) {
  const Branch branch{p, geometry(p), turningAt(kGravity), kAccelerationScale};
  return solved(branch, acceleration);
}

std::optional<StaticState> tilted(const Parameters& p, double angle) {
  const Branch branch{p, geometry(p), onPlatform, kTiltScale};
  return solved(branch, angle * kRadiansPerDegree);
}

}  // namespace vehicle
