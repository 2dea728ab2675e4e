// Closed forms of the car: the linear model's steady state, and the suspended car's roll and
// lift in a steady turn, linear in the small angles (docs/zelto-host.md derives them).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "linear_solve.h"
#include "model.h"

namespace vehicle {

namespace {

double wheelbase(const Parameters& p) {
  return p.frontAxle + p.rearAxle;
}

// The roll plane's quasi-static equations, linear in the small angles: H x = A b, with
// x = (zs, phi, zf, thf, zr, thr), A the lateral acceleration and b its load. `lifted` marks the
// axles whose inner (left) wheel is off the road: the outer tyre alone carries them.
constexpr int kN = 6;
using Matrix = std::array<std::array<double, kN>, kN>;
using Vector = std::array<double, kN>;
enum { xZs, xRoll, xZ0, xTh0, xZ1, xTh1 };
int zOf(int a) { return a == 0 ? xZ0 : xZ1; }
int thOf(int a) { return a == 0 ? xTh0 : xTh1; }

struct Linear {
  Matrix h{};
  Vector b{};
};

// `acceleration`: the lateral acceleration the equations are linearised at (m/s^2), for the
// lateral forces' moment about a rising axle.
Linear linearised(const Parameters& p, const Geometry& g, double gravity,
                  const std::array<bool, 2>& lifted, double acceleration) {
  Linear l;
  const double kt = p.tyreStiffness;
  l.h[xRoll][xRoll] =
      g.rollStiffness[0] + g.rollStiffness[1] - g.sprung * gravity * g.arm;
  l.b[xRoll] = g.sprung * g.arm;
  for (int a = 0; a < 2; ++a) {
    const int z = zOf(a), th = thOf(a);
    const double t = g.track[a];
    // Ride springs between body and axle.
    l.h[xZs][xZs] += g.rideRate[a];
    l.h[xZs][z] -= g.rideRate[a];
    l.h[z][xZs] -= g.rideRate[a];
    l.h[z][z] += g.rideRate[a];
    // Roll springs.
    l.h[xRoll][th] -= g.rollStiffness[a];
    l.h[th][xRoll] -= g.rollStiffness[a];
    // The axle's moment mass: the body's share at the roll centre, the wheels at their centre.
    const double n = g.sprungShare[a] * g.rollCentre[a] + g.unsprung[a] * g.wheelRadius;
    l.h[th][th] += g.rollStiffness[a] - gravity * n;
    l.b[th] = n;
    // Tyres: both, or the outer one alone.
    if (!lifted[a]) {
      l.h[z][z] += 2.0 * kt;
      l.h[th][th] += kt * t * t / 2.0;
    } else {
      l.h[z][z] += kt;
      l.h[th][th] += kt * t * t / 4.0;
      l.h[z][th] -= kt * t / 2.0;
      l.h[th][z] -= kt * t / 2.0;
      // The lateral force acts on the road, further below the rising axle's centre.
      l.h[th][z] -= (g.sprungShare[a] + g.unsprung[a]) * acceleration;
    }
  }
  return l;
}

// The inner wheel's load change per unit of x: -kt (z + T/2 th).
double innerLoad(const Parameters& p, const Geometry& g, int a, const Vector& x) {
  return -p.tyreStiffness * (x[zOf(a)] + 0.5 * g.track[a] * x[thOf(a)]);
}

}  // namespace

double steadyStateGain(const Parameters& p) {
  const double u = p.speed / 3.6;
  const double l = wheelbase(p);
  const double understeer =
      p.mass / l * (p.rearAxle / p.frontCornering - p.frontAxle / p.rearCornering);
  return u * u / (p.steeringRatio * (l + understeer * u * u));
}

namespace {

// The slip angle (rad) at which an axle's two tyres, at their loads, give `force` (N) together,
// found by bisection up to the slip at which both peak (one B for both: the axle's cornering
// stiffness at the static load); nullopt when even their peaks fall short of it.
std::optional<double> axleSlip(const Parameters& p, const Geometry& g, int axle, double left,
                               double right, double force) {
  const double staticLoad = 0.5 * g.axleLoad[axle];
  const double cornering = 0.5 * (axle == 0 ? p.frontCornering : p.rearCornering);
  // Each tyre's force at the slip, and its conicity's in proportion to its load, as the car's.
  const double b = curveShape(p, cornering, staticLoad);
  auto tyre = [&](double slip, double load) {
    return lateralForce(p, curveAt(p, b, slip), load, staticLoad) +
           (load > 0.0 ? p.conicity * load / staticLoad : 0.0);
  };
  auto sum = [&](double slip) { return tyre(slip, left) + tyre(slip, right); };
  // Each tyre's force peaks where C atan(B slip) = pi/2.
  double high = std::tan(std::numbers::pi / (2.0 * p.tyreShape)) / b;
  if (!(sum(high) >= force)) return std::nullopt;
  double low = -high;
  for (int i = 0; i < 200 && high - low > 1e-12; ++i) {
    const double mid = 0.5 * (low + high);
    (sum(mid) < force ? low : high) = mid;
  }
  return 0.5 * (low + high);
}

}  // namespace

std::optional<double> steadySteeringWheelAngle(const Parameters& p, double acceleration) {
  // A turn to the right is the mirror of one to the left with the tyres' conicity mirrored.
  if (acceleration < 0.0) {
    Parameters mirrored = p;
    mirrored.conicity = -p.conicity;
    const std::optional<double> left = steadySteeringWheelAngle(mirrored, -acceleration);
    if (!left) return std::nullopt;
    return -*left;
  }
  const double ay = acceleration * kGravity;
  if (p.model == Model::linear) {
    return ay / steadyStateGain(p) / kRadiansPerDegree;
  }
  const std::optional<StaticState> turn = cornering(p, acceleration);
  if (!turn) return std::nullopt;
  const Geometry g = geometry(p);
  const double l = wheelbase(p);
  const double u = p.speed / kKmhPerMetrePerSecond;
  const std::optional<double> front =
      axleSlip(p, g, 0, turn->loads[0], turn->loads[1], g.mass * ay * p.rearAxle / l);
  const std::optional<double> rear =
      axleSlip(p, g, 1, turn->loads[2], turn->loads[3], g.mass * ay * p.frontAxle / l);
  if (!front || !rear) return std::nullopt;
  return p.steeringRatio * (*front - *rear + l * ay / (u * u)) / kRadiansPerDegree;
}

double rampLag(const Parameters& p) {
  // x' = A x + B d, ay = C x + D d with x = (v, r), from m (v' + u r) = Ff + Fr,
  // Iz r' = a Ff - b Fr, Ff = Cf (d - (v + a r)/u), Fr = -Cr (v - b r)/u, ay = (Ff + Fr)/m.
  // G(0) = D - C A^-1 B, G'(0) = -C A^-2 B.
  const double u = p.speed / kKmhPerMetrePerSecond, m = p.mass, iz = p.yawInertia;
  const double a = p.frontAxle, b = p.rearAxle, cf = p.frontCornering, cr = p.rearCornering;
  const double a11 = -(cf + cr) / (m * u), a12 = -(a * cf - b * cr) / (m * u) - u;
  const double a21 = -(a * cf - b * cr) / (iz * u), a22 = -(a * a * cf + b * b * cr) / (iz * u);
  const double b1 = cf / m, b2 = a * cf / iz, c1 = a11, c2 = a12 + u, d = cf / m;
  const double det = a11 * a22 - a12 * a21;
  const double y1 = (a22 * b1 - a12 * b2) / det, y2 = (-a21 * b1 + a11 * b2) / det;
  const double z1 = (a22 * y1 - a12 * y2) / det, z2 = (-a21 * y1 + a11 * y2) / det;
  const double lag = (c1 * z1 + c2 * z2) / (d - (c1 * y1 + c2 * y2));
  if (p.model == Model::linear) return lag;
  return lag + p.relaxationLength / u;
}

std::optional<double> criticalSpeed(const Parameters& p) {
  const double l = wheelbase(p);
  const double understeer =
      p.mass / l * (p.rearAxle / p.frontCornering - p.frontAxle / p.rearCornering);
  if (understeer >= 0.0) return std::nullopt;
  return std::sqrt(-l / understeer) * 3.6;
}

double rollGradient(const Parameters& p) {
  const Geometry g = geometry(p);
  const Linear l = linearised(p, g, kGravity, {false, false}, 0.0);
  Vector x{};
  if (!solveLinear(l.h, l.b, x)) return INFINITY;
  return x[xRoll];
}

double wholeCgHeight(const Parameters& p) {
  const Geometry g = geometry(p);
  return (g.sprung * p.cgHeight + (g.mass - g.sprung) * p.wheelRadius) / g.mass;
}

double staticStabilityFactor(const Parameters& p) {
  return 0.5 * (p.frontTrack + p.rearTrack) / (2.0 * wholeCgHeight(p));
}

double linearLiftThreshold(const Parameters& p, double gravity) {
  const Geometry g = geometry(p, gravity);
  // On all four wheels: the inner wheel of each axle unloads in proportion to A.
  Linear l = linearised(p, g, gravity, {false, false}, 0.0);
  Vector x{};
  if (!solveLinear(l.h, l.b, x)) return 0.0;
  std::array<double, 2> at{};
  for (int a = 0; a < 2; ++a) {
    const double rate = innerLoad(p, g, a, x);
    at[a] = rate < 0.0 ? 0.5 * g.axleLoad[a] / -rate : INFINITY;
  }
  const int first = at[0] <= at[1] ? 0 : 1, second = 1 - first;
  const double a1 = at[first];
  if (!std::isfinite(a1)) return INFINITY;
  // The first axle's inner wheel is up: from there its outer wheel carries it alone, until the
  // other axle's inner wheel unloads too.
  std::array<bool, 2> lifted{};
  lifted[first] = true;
  l = linearised(p, g, gravity, lifted, a1);
  Vector dx{};
  const double left = 0.5 * g.axleLoad[second] + a1 * innerLoad(p, g, second, x);
  if (!solveLinear(l.h, l.b, dx)) return a1 / gravity;
  const double rate = innerLoad(p, g, second, dx);
  if (!(rate < 0.0)) return a1 / gravity;
  return (a1 + left / -rate) / gravity;
}

namespace {

// The car standing on a road whose gravity normal to it is `gravity`: lighter on its springs
// than at g, the body stands higher by the springs' and tyres' extension.
Parameters standing(const Parameters& p, double gravity) {
  const Geometry at = geometry(p);
  const Geometry g = geometry(p, gravity);
  std::array<double, 2> axle{};
  double body = 0.0, rates = 0.0;
  for (int a = 0; a < 2; ++a) {
    axle[a] = (at.axleLoad[a] - g.axleLoad[a]) / (2.0 * p.tyreStiffness);
    body += at.preload[a] - g.preload[a] + g.rideRate[a] * axle[a];
    rates += g.rideRate[a];
  }
  body /= rates;
  Parameters out = p;
  out.cgHeight += body;
  out.frontRollCentre += body;
  out.rearRollCentre += body;
  return out;
}

}  // namespace

double linearTiltThresholdAngle(const Parameters& p) {
  // tan(angle) = linearLiftThreshold at the gravity normal to the platform, g cos(angle), of the car
  // standing as it stands there.
  double angle = std::atan(staticStabilityFactor(p));
  for (int i = 0; i < 100; ++i) {
    const double gravity = kGravity * std::cos(angle);
    const double next = std::atan(linearLiftThreshold(standing(p, gravity), gravity));
    if (std::fabs(next - angle) < 1e-13) break;
    angle = next;
  }
  return angle / kRadiansPerDegree;
}

}  // namespace vehicle
