// The steering system: the steering wheel and column (inertia, damping, friction) on a torsional
// column stiffness to the road wheels, which are taken as massless (their inertia about the
// kingpins is lumped into the wheel's, referred through the ratio). With the hands off, the road
// wheels stand where the column's torque balances their kingpin moments: the front tyres'
// lateral forces acting behind the kingpin at the pneumatic and caster trails, ply-steer, and the
// kingpin inclination's weight-jacking moment. With the driver's input prescribed, the road
// wheels are at the input over the ratio, as the driver's hands take up the column's twist.
//
// Also here: the linearised free-steering car (its modes at a speed, where they become unstable),
// the steady hands-off balance on a crowned road, and the settling of a released wheel.
#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <limits>
#include <vector>

#include "model.h"

namespace vehicle {

namespace {

// The friction's torque is smoothed over this wheel rate (rad/s), so that the motion through
// zero rate stays smooth for the integrator.
constexpr double kFrictionRate = 0.02;
// A released wheel has settled once it keeps within this band (rad, 0.5 deg) of its last angle,
// for at least kSettledFor seconds before the end.
constexpr double kSettleBand = 0.5 * kRadiansPerDegree;
constexpr double kSettledFor = 0.5;

double frontStaticLoad(const Parameters& p) {
  return p.mass * kGravity * p.rearAxle / (p.frontAxle + p.rearAxle);
}

// ---- Eigenvalues of a small real matrix ----
// Householder reduction to Hessenberg form, then the shifted QR iteration with Givens rotations
// (Wilkinson's shift) in complex arithmetic, deflating one eigenvalue at a time from the bottom.
using Complex = std::complex<double>;
using Matrix = std::vector<std::vector<Complex>>;

void hessenberg(Matrix& h) {
  const int n = static_cast<int>(h.size());
  for (int k = 0; k + 2 < n; ++k) {
    double norm = 0.0;
    for (int i = k + 1; i < n; ++i) norm += std::norm(h[i][k]);
    norm = std::sqrt(norm);
    if (norm == 0.0) continue;
    const Complex x0 = h[k + 1][k];
    const Complex alpha = -(std::abs(x0) > 0.0 ? x0 / std::abs(x0) : Complex(1.0)) * norm;
    std::vector<Complex> u(n, 0.0);
    for (int i = k + 1; i < n; ++i) u[i] = h[i][k];
    u[k + 1] -= alpha;
    double un = 0.0;
    for (int i = k + 1; i < n; ++i) un += std::norm(u[i]);
    un = std::sqrt(un);
    if (un == 0.0) continue;
    for (int i = k + 1; i < n; ++i) u[i] /= un;
    // H = (I - 2 u u^H) H (I - 2 u u^H)
    for (int j = 0; j < n; ++j) {
      Complex dot = 0.0;
      for (int i = k + 1; i < n; ++i) dot += std::conj(u[i]) * h[i][j];
      for (int i = k + 1; i < n; ++i) h[i][j] -= 2.0 * u[i] * dot;
    }
    for (int i = 0; i < n; ++i) {
      Complex dot = 0.0;
      for (int j = k + 1; j < n; ++j) dot += h[i][j] * u[j];
      for (int j = k + 1; j < n; ++j) h[i][j] -= 2.0 * dot * std::conj(u[j]);
    }
  }
}

std::vector<Complex> eigenvalues(Matrix h) {
  hessenberg(h);
  std::vector<Complex> out;
  int n = static_cast<int>(h.size());
  int iterations = 0;
  while (n > 0) {
    if (n == 1) {
      out.push_back(h[0][0]);
      break;
    }
    const double scale = std::abs(h[n - 1][n - 1]) + std::abs(h[n - 2][n - 2]);
    if (std::abs(h[n - 1][n - 2]) <= 1e-15 * std::max(scale, 1e-300) || iterations > 200) {
      out.push_back(h[n - 1][n - 1]);
      --n;
      iterations = 0;
      continue;
    }
    ++iterations;
    // The eigenvalue of the trailing 2 x 2 block nearer its last element.
    const Complex a = h[n - 2][n - 2], b = h[n - 2][n - 1], c = h[n - 1][n - 2], d = h[n - 1][n - 1];
    const Complex half = 0.5 * (a + d);
    const Complex root = std::sqrt(half * half - (a * d - b * c));
    Complex mu = std::abs(half + root - d) < std::abs(half - root - d) ? half + root : half - root;
    if (iterations % 20 == 0) mu += 0.75 * std::abs(c);  // an exceptional shift
    for (int i = 0; i < n; ++i) h[i][i] -= mu;
    std::vector<std::array<Complex, 4>> rotations;
    for (int k = 0; k + 1 < n; ++k) {
      const Complex x = h[k][k], y = h[k + 1][k];
      const double r = std::hypot(std::abs(x), std::abs(y));
      std::array<Complex, 4> g = {1.0, 0.0, 0.0, 1.0};
      if (r > 0.0) g = {std::conj(x) / r, std::conj(y) / r, -y / r, x / r};
      for (int j = k; j < n; ++j) {
        const Complex p = h[k][j], q = h[k + 1][j];
        h[k][j] = g[0] * p + g[1] * q;
        h[k + 1][j] = g[2] * p + g[3] * q;
      }
      rotations.push_back(g);
    }
    for (int k = 0; k + 1 < n; ++k) {
      const auto& g = rotations[k];
      for (int i = 0; i <= std::min(k + 2, n - 1); ++i) {
        const Complex p = h[i][k], q = h[i][k + 1];
        h[i][k] = p * std::conj(g[0]) + q * std::conj(g[1]);
        h[i][k + 1] = p * std::conj(g[2]) + q * std::conj(g[3]);
      }
    }
    for (int i = 0; i < n; ++i) h[i][i] += mu;
  }
  return out;
}

// The linearised free-steering car at its speed: states lateral velocity v, yaw rate r, front
// and rear axle forces Ff and Fr (lagging over the relaxation length), wheel angle theta and
// rate omega, body roll phi and its rate p (the tyres taken as rigid in roll; the linear model
// does not roll). With N = k_c rho^2 + K_j and T the front tyres' whole trail, the road wheels stand
// at delta = (k_c rho theta - T Ff) / N and the column twists by theta - rho delta.
Matrix freeSteeringMatrix(const Parameters& p) {
  const double u = p.speed / 3.6;
  const double a = p.frontAxle, b = p.rearAxle;
  const double cf = p.frontCornering, cr = p.rearCornering;
  const double relax = u / p.relaxationLength;
  const double rho = p.steeringRatio, kc = p.columnStiffness;
  const double kj = kingpinStiffness(p);
  const double trail = p.pneumaticTrail + p.casterTrail;
  const double n = kc * rho * rho + kj;
  // delta = dTheta * theta + dFf * Ff
  const double dTheta = kc * rho / n, dFf = -trail / n;
  // The body rolls about the roll axis: with h' its centre of gravity above the axis and
  // I_x = roll_inertia + m_s h'^2,
  //   m (v' + u r) - m_s h' p' = Ff + Fr
  //   I_x p' - m_s h' (v' + u r) = (m_s g h' - K) phi - C p
  const Geometry g = geometry(p);
  const double ms = g.sprung, h = g.arm;
  const double ix = p.rollInertia + ms * h * h;
  const double kroll = p.frontRollStiffness + p.rearRollStiffness - ms * kGravity * h;
  const double croll = p.frontRollDamping + p.rearRollDamping;
  const double det = p.mass * ix - ms * h * ms * h;
  Matrix m(8, std::vector<Complex>(8, 0.0));
  enum { V, R, FF, FR, TH, OM, PHI, P };
  // v' + u r = (ix (Ff + Fr) + ms h (-kroll phi - croll p)) / det
  // p' = (ms h (Ff + Fr) + m (-kroll phi - croll p)) / det
  m[V][R] = -u;
  m[V][FF] = m[V][FR] = ix / det;
  m[V][PHI] = -ms * h * kroll / det;
  m[V][P] = -ms * h * croll / det;
  m[PHI][P] = 1.0;
  m[P][FF] = m[P][FR] = ms * h / det;
  m[P][PHI] = -p.mass * kroll / det;
  m[P][P] = -p.mass * croll / det;
  m[R][FF] = a / p.yawInertia;
  m[R][FR] = -b / p.yawInertia;
  m[FF][V] = -relax * cf / u;
  m[FF][R] = -relax * cf * a / u;
  m[FF][FF] = relax * (cf * dFf - 1.0);
  m[FF][TH] = relax * cf * dTheta;
  m[FR][V] = -relax * cr / u;
  m[FR][R] = relax * cr * b / u;
  m[FR][FR] = -relax;
  m[TH][OM] = 1.0;
  // J omega' = -c omega - k_c (theta - rho delta) = -c omega - k_c (K_j theta + rho T Ff) / N
  m[OM][TH] = -kc * kj / n / p.steeringInertia;
  m[OM][FF] = -kc * rho * trail / n / p.steeringInertia;
  m[OM][OM] = -p.steeringDamping / p.steeringInertia;
  if (p.model == Model::linear) {
    for (auto& row : m) row.resize(6);
    m.resize(6);
    m[V][FF] = m[V][FR] = 1.0 / p.mass;
  }
  return m;
}

bool allDecay(const std::vector<Complex>& lambda) {
  for (const Complex& l : lambda) {
    if (!(l.real() < 0.0)) return false;
  }
  return true;
}

bool stableAt(Parameters p, double speed) {
  p.speed = speed;
  return allDecay(eigenvalues(freeSteeringMatrix(p)));
}

// Solves a 3 x 3 system by elimination with partial pivoting.
std::array<double, 3> solve3(std::array<std::array<double, 4>, 3> m) {
  for (int c = 0; c < 3; ++c) {
    int best = c;
    for (int r = c + 1; r < 3; ++r) {
      if (std::fabs(m[r][c]) > std::fabs(m[best][c])) best = r;
    }
    std::swap(m[c], m[best]);
    for (int r = 0; r < 3; ++r) {
      if (r == c || m[c][c] == 0.0) continue;
      const double f = m[r][c] / m[c][c];
      for (int k = c; k < 4; ++k) m[r][k] -= f * m[c][k];
    }
  }
  return {m[0][3] / m[0][0], m[1][3] / m[1][1], m[2][3] / m[2][2]};
}

}  // namespace

double crownAngle(const Parameters& p) {
  return std::atan(p.crown / 100.0);
}

double pneumaticTrail(const Parameters& p, double force, double peak) {
  if (!(peak > 0.0)) return 0.0;
  const double used = force / peak;
  return p.pneumaticTrail * std::max(0.0, 1.0 - used * used);
}

double tyreMoments(const Parameters& p, const FrontTyre& left, const FrontTyre& right) {
  double m = 0.0;
  for (const FrontTyre& t : {left, right}) {
    if (!(t.load > 0.0)) continue;
    m -= (pneumaticTrail(p, t.force, t.peak) + p.casterTrail) * t.force;
    m += p.plySteer * t.load / t.staticLoad;
  }
  return m;
}

double kingpinStiffnessAt(const Parameters& p, double frontLoad) {
  return std::max(0.0, frontLoad) * p.kingpinOffset *
         std::sin(p.kingpinInclination * kRadiansPerDegree);
}

double kingpinStiffness(const Parameters& p) {
  return kingpinStiffnessAt(p, frontStaticLoad(p));
}

double freeRoadWheel(const Parameters& p, double wheel, double moments, double kingpin) {
  const double rho = p.steeringRatio, kc = p.columnStiffness;
  return (kc * rho * wheel + moments) / (kc * rho * rho + kingpin);
}

double freeWheelAcceleration(const Parameters& p, double wheel, double rate, double roadWheel) {
  const double twist = wheel - p.steeringRatio * roadWheel;
  const double torque = -p.steeringDamping * rate -
                        p.steeringFriction * std::tanh(rate / kFrictionRate) -
                        p.columnStiffness * twist;
  return torque / p.steeringInertia;
}

SteeringMode steeringMode(const Parameters& p) {
  const std::vector<Complex> lambda = eigenvalues(freeSteeringMatrix(p));
  SteeringMode mode;
  mode.stable = allDecay(lambda);
  // The steering mode is the oscillation that the wheel's inertia moves most: each mode
  // against its nearest one with 1 % more inertia.
  Parameters heavier = p;
  heavier.steeringInertia *= 1.01;
  const std::vector<Complex> moved = eigenvalues(freeSteeringMatrix(heavier));
  std::optional<Complex> best;
  double most = -1.0;
  for (const Complex& l : lambda) {
    if (!(l.imag() > 1e-9 * std::abs(l))) continue;  // an oscillation, counted once
    double nearest = INFINITY;
    for (const Complex& m : moved) nearest = std::min(nearest, std::abs(m - l));
    if (nearest / std::abs(l) > most) {
      most = nearest / std::abs(l);
      best = l;
    }
  }
  if (best) {
    mode.frequency = best->imag() / (2.0 * std::numbers::pi);
    mode.damping = -best->real() / std::abs(*best);
  } else {
    mode.damping = 1.0;  // overdamped: no oscillation
  }
  return mode;
}

std::optional<double> handsOffCriticalSpeed(const Parameters& p) {
  constexpr double kTop = 300.0, kStep = 1.0;
  // The boundary between a stable speed and an unstable one, by bisection.
  auto boundary = [&p](double stable, double unstable) {
    for (int i = 0; i < 50 && std::fabs(unstable - stable) > 1e-6; ++i) {
      const double mid = 0.5 * (stable + unstable);
      (stableAt(p, mid) ? stable : unstable) = mid;
    }
    return 0.5 * (stable + unstable);
  };
  if (!stableAt(p, p.speed)) {
    // Down from the car's speed to where the instability starts.
    for (double speed = p.speed - kStep; speed > 0.0; speed -= kStep) {
      if (stableAt(p, speed)) return boundary(speed, speed + kStep);
    }
    return boundary(1e-3, std::min(p.speed, kStep));
  }
  for (double speed = p.speed + kStep; speed <= kTop; speed += kStep) {
    if (!stableAt(p, speed)) return boundary(speed - kStep, speed);
  }
  return std::nullopt;
}

double leastSteeringDamping(const Parameters& p) {
  Parameters q = p;
  auto stable = [&q](double c) {
    q.steeringDamping = c;
    return allDecay(eigenvalues(freeSteeringMatrix(q)));
  };
  if (stable(0.0)) return 0.0;
  double lo = 0.0, hi = 1.0;
  while (!stable(hi)) {
    lo = hi;
    hi *= 2.0;
    if (hi > 1e6) return std::numeric_limits<double>::infinity();
  }
  for (int i = 0; i < 60 && hi - lo > 1e-9 * hi; ++i) {
    const double mid = 0.5 * (lo + hi);
    (stable(mid) ? hi : lo) = mid;
  }
  return hi;
}

// Unknowns v, r and delta of the steady turn, with slips small and the tyres linear at their
// loads on the slope (the normal load, and with it the cornering stiffness, the kingpin's
// stiffness, conicity and ply-steer, scales by cos of the slope):
//   Ff = Cf (delta - (v + a r) / u) + 2 F0,  Fr = Cr (-(v - b r) / u) + 2 F0
//   lateral:  Ff + Fr + m a_ext - m u r = 0   (a_ext: the crown's and the wind's share)
//   yaw:      a Ff - b Fr = 0
//   kingpin:  -T Ff + 2 M0 - K_j delta = 0   (the column untwisted: its torque is zero)
HandsOffBalance handsOffBalance(const Parameters& p) {
  const double u = p.speed / 3.6;
  const double a = p.frontAxle, b = p.rearAxle;
  const double k = std::cos(crownAngle(p));
  const double scale = k * (1.0 - p.loadSensitivity * (k - 1.0));  // cornering stiffness
  const double cf = p.frontCornering * scale, cr = p.rearCornering * scale;
  const double f0 = 2.0 * p.conicity * k, m0 = 2.0 * p.plySteer * k;
  const double kj = kingpinStiffness(p) * k;
  const double trail = p.pneumaticTrail + p.casterTrail;
  const double ext = -kGravity * std::sin(crownAngle(p)) + p.sideWind / p.mass;
  // Ff = cf * (-v/u - a r/u + delta) + f0, Fr = cr * (-v/u + b r/u) + f0
  const std::array<double, 3> ff = {-cf / u, -cf * a / u, cf};
  const std::array<double, 3> fr = {-cr / u, cr * b / u, 0.0};
  std::array<std::array<double, 4>, 3> m{};
  for (int j = 0; j < 3; ++j) {
    m[0][j] = ff[j] + fr[j];
    m[1][j] = a * ff[j] - b * fr[j];
    m[2][j] = -trail * ff[j];
  }
  m[0][1] -= p.mass * u;
  m[2][2] -= kj;
  m[0][3] = -(2.0 * f0 + p.mass * ext);
  m[1][3] = -(a - b) * f0;
  m[2][3] = trail * f0 - m0;
  const auto x = solve3(m);
  return {p.steeringRatio * x[2], x[1]};
}

std::optional<Violation> checkHandsOff(const Parameters& p) {
  if (p.model == Model::linear) {
    return Violation{"model",
                     "steer hands-off needs the nonlinear car (model=nonlinear): the linear "
                     "model has no steering system"};
  }
  if (p.relaxationLength < kInstantRelaxation) {
    return Violation{"relaxation_length", "relaxation_length must be at least " +
                                              text(kInstantRelaxation) +
                                              " m with the hands off, not " +
                                              text(p.relaxationLength)};
  }
  if (steeringMode(p).stable) return std::nullopt;
  const auto critical = handsOffCriticalSpeed(p);
  const std::string above = critical ? " above " + text(*critical) + " km/h" : "";
  return Violation{"steering_damping",
                   "steering_damping must be at least " + text(leastSteeringDamping(p)) +
                       " N m s/rad at " + text(p.speed) + " km/h, not " +
                       text(p.steeringDamping) + ": the free steering is unstable" + above +
                       " (the linearised car with the hands off)"};
}

void recordHandsOff(std::vector<HandsOffSpan>& trace, double time, double angle) {
  if (!trace.empty()) {
    HandsOffSpan& last = trace.back();
    const double low = std::min(last.low, angle), high = std::max(last.high, angle);
    if (high - low <= kHandsOffResolution) {
      last.lastTime = time;
      last.lastAngle = angle;
      last.low = low;
      last.high = high;
      return;
    }
  }
  if (trace.size() == kHandsOffSpans) {
    for (std::size_t i = 0; i < kHandsOffSpans / 2; ++i) {
      const HandsOffSpan& a = trace[2 * i];
      const HandsOffSpan& b = trace[2 * i + 1];
      trace[i] = {a.firstTime,          a.firstAngle,         b.lastTime, b.lastAngle,
                  std::min(a.low, b.low), std::max(a.high, b.high)};
    }
    trace.resize(kHandsOffSpans / 2);
  }
  trace.push_back({time, angle, time, angle, angle, angle});
}

HandsOffResult handsOffResult(const Vehicle& v) {
  const auto& trace = v.events.handsOff;
  HandsOffResult out;
  if (trace.size() < 2) return out;
  const double end = trace.back().lastAngle;
  const double release = std::min(v.steerStart, trace.front().firstTime);
  double entered = release;  // when the angle came into the band to stay
  for (std::size_t i = trace.size() - 1; i-- > 0;) {
    const HandsOffSpan& span = trace[i];
    if (span.low >= end - kSettleBand && span.high <= end + kSettleBand) continue;
    if (std::fabs(span.lastAngle - end) <= kSettleBand) {
      // It left the band last inside this span: its end, the nearest time known (a span is a
      // few steps of the integrator wide, or holds angles within kHandsOffResolution).
      entered = span.lastTime;
      break;
    }
    // It left the band last between this span's last sample and the next one's first: where,
    // linearly between them.
    const HandsOffSpan& next = trace[i + 1];
    const double t0 = span.lastTime, a0 = span.lastAngle;
    const double t1 = next.firstTime, a1 = next.firstAngle;
    const double target = end + std::copysign(kSettleBand, a0 - end);
    const double w = (a1 == a0) ? 1.0 : (target - a0) / (a1 - a0);
    entered = t0 + std::clamp(w, 0.0, 1.0) * (t1 - t0);
    break;
  }
  if (trace.back().lastTime - entered < kSettledFor) return out;
  out.settledAngle = end;
  out.settleTime = entered - release;
  return out;
}

bool wheelSettled(const Vehicle& v, double time) {
  const auto& trace = v.events.handsOff;
  if (trace.empty() || trace.front().firstTime > time - kSettledFor) return false;
  double low = INFINITY, high = -INFINITY;
  for (const HandsOffSpan& span : trace) {
    if (span.lastTime < time - kSettledFor || span.firstTime > time) continue;
    low = std::min(low, span.low);
    high = std::max(high, span.high);
  }
  return high - low < kSettleBand;
}

}  // namespace vehicle
