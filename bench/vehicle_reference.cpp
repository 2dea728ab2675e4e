/*
 * Integrates the car's equations with adaptive seven-stage explicit steps and reads the output
 * times off each accepted step's interpolant, so outputs never shorten a step. The run works on
 * its own copy of the vehicle, because the countersteer's dwell is written into the steering input
 * on the way. After each accepted step it looks for the end of the motion, then for the
 * countersteer, and places either by bisection on the interpolant. A countersteer takes time and
 * state back to where it was found, and stepping resumes from there.
 */
#include "vehicle_reference.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <variant>

#include "src/model.h"  // the car's equations (vehicle/src)

namespace reference {

namespace {

using vehicle::State;
constexpr std::size_t kN = vehicle::kStateSize;

// The Dormand-Prince 5(4) tableau, its error weights (fifth order less fourth) and the
// coefficients of its continuous extension.
constexpr double c2 = 1.0 / 5, c3 = 3.0 / 10, c4 = 4.0 / 5, c5 = 8.0 / 9;
constexpr double a21 = 1.0 / 5;
constexpr double a31 = 3.0 / 40, a32 = 9.0 / 40;
constexpr double a41 = 44.0 / 45, a42 = -56.0 / 15, a43 = 32.0 / 9;
constexpr double a51 = 19372.0 / 6561, a52 = -25360.0 / 2187, a53 = 64448.0 / 6561,
                 a54 = -212.0 / 729;
constexpr double a61 = 9017.0 / 3168, a62 = -355.0 / 33, a63 = 46732.0 / 5247, a64 = 49.0 / 176,
                 a65 = -5103.0 / 18656;
// These are also the fifth-order solution's weights, so the seventh stage is evaluated at the new
// state itself and can serve as the next step's first.
constexpr double a71 = 35.0 / 384, a73 = 500.0 / 1113, a74 = 125.0 / 192, a75 = -2187.0 / 6784,
                 a76 = 11.0 / 84;
constexpr double e1 = 71.0 / 57600, e3 = -71.0 / 16695, e4 = 71.0 / 1920,
                 e5 = -17253.0 / 339200, e6 = 22.0 / 525, e7 = -1.0 / 40;
constexpr double d1 = -12715105075.0 / 11282082432, d3 = 87487479700.0 / 32700410799,
                 d4 = -10690763975.0 / 1880347072, d5 = 701980252875.0 / 199316789632,
                 d6 = -1453857185.0 / 822651844, d7 = 69997945.0 / 29380423;

// Holds the vehicle by reference, so a dwell set during the run reaches later evaluations. The
// geometry is worked out once, which requires the parameters to stay fixed.
struct Equations {
  vehicle::Vehicle& v;
  vehicle::Geometry g;
  long& count;
  void operator()(const State& x, double t, State& d) {
    vehicle::Evaluation e;
    vehicle::evaluate(v, g, x.data(), t, e);
    d = e.derivative;
    ++count;
  }
};

// The last accepted step's continuous extension.
struct Dense {
  double t0 = 0.0, h = 0.0;
  std::array<State, 5> r{};
  // Valid within the step: s = 0 gives r[0], the old state, and s = 1 gives r[0] + r[1], the new
  // one.
  State at(double t) const {
    const double s = (t - t0) / h, s1 = 1.0 - s;
    State x;
    for (std::size_t i = 0; i < kN; ++i) {
      x[i] = r[0][i] + s * (r[1][i] + s1 * (r[2][i] + s * (r[3][i] + s1 * r[4][i])));
    }
    return x;
  }
};

// The first time in [from, to] at which `crossed` holds, given that it holds at `to`.
template <typename Crossed>
double crossing(const Dense& d, double from, double to, Crossed crossed) {
  if (crossed(d.at(from))) return from;
  // `crossed` stays false at `from` and true at `to`, so the time returned is one where it holds.
  // An interval of 0.1 s takes 37 halvings.
  for (int i = 0; i < 60 && to - from > 1e-12; ++i) {
    const double mid = 0.5 * (from + to);
    (crossed(d.at(mid)) ? to : from) = mid;
  }
  return to;
}

}  // namespace

std::vector<double> fishhookKinks(const vehicle::Fishhook& f, double from) {
  const double a = f.amplitude * (f.direction < 0.0 ? -1.0 : 1.0);
  const double rate = std::fabs(f.rate);
  std::vector<double> out;
  double t = f.delay;
  out.push_back(t);
  t += std::fabs(a - from) / rate;
  out.push_back(t);
  // The countersteer's time depends on the motion here, so no later kink is known yet.
  if (std::isinf(f.dwell)) return out;
  t += f.dwell;
  out.push_back(t);
  t += 2.0 * std::fabs(a) / rate;
  out.push_back(t);
  t += f.hold;
  out.push_back(t);
  out.push_back(t + std::fabs(a) / rate);
  return out;
}

Run integrate(vehicle::Vehicle v, const std::vector<double>& times, const Options& o) {
  Run run;
  Equations f{v, vehicle::geometry(v.parameters), run.evaluations};
  State x = v.state;
  x[vehicle::kU] = v.parameters.speed / 3.6;
  double t = v.time, h = o.firstStep;
  std::vector<double> kinks = o.kinks;
  for (double& k : kinks) k += v.steerStart;
  auto nextKink = [&](double now) {
    double next = std::numeric_limits<double>::infinity();
    for (double k : kinks) {
      // The margin leaves out the kink just landed on, which would otherwise give a step of zero
      // length.
      if (k > now + 1e-12) next = std::min(next, k);
    }
    return next;
  };
  std::array<State, 7> k;
  // At the top of the loop k[0] is always the derivative at (x, t); a rejected step changes
  // neither, so it stays valid.
  f(x, t, k[0]);
  double lastError = 1e-4;
  bool rejectedLast = false;
  std::size_t out = 0;
  Dense dense;
  State x1, y;
  while (out < times.size()) {
    const double kink = nextKink(t);
    const bool toKink = t + h >= kink;
    const double step = toKink ? kink - t : h;
    // The stages.
    for (std::size_t i = 0; i < kN; ++i) y[i] = x[i] + step * a21 * k[0][i];
    f(y, t + c2 * step, k[1]);
    for (std::size_t i = 0; i < kN; ++i) y[i] = x[i] + step * (a31 * k[0][i] + a32 * k[1][i]);
    f(y, t + c3 * step, k[2]);
    for (std::size_t i = 0; i < kN; ++i) {
      y[i] = x[i] + step * (a41 * k[0][i] + a42 * k[1][i] + a43 * k[2][i]);
    }
    f(y, t + c4 * step, k[3]);
    for (std::size_t i = 0; i < kN; ++i) {
      y[i] = x[i] + step * (a51 * k[0][i] + a52 * k[1][i] + a53 * k[2][i] + a54 * k[3][i]);
    }
    f(y, t + c5 * step, k[4]);
    for (std::size_t i = 0; i < kN; ++i) {
      y[i] = x[i] + step * (a61 * k[0][i] + a62 * k[1][i] + a63 * k[2][i] + a64 * k[3][i] +
                            a65 * k[4][i]);
    }
    f(y, t + step, k[5]);
    for (std::size_t i = 0; i < kN; ++i) {
      x1[i] = x[i] + step * (a71 * k[0][i] + a73 * k[2][i] + a74 * k[3][i] + a75 * k[4][i] +
                             a76 * k[5][i]);
    }
    f(x1, t + step, k[6]);
    double sum = 0.0;
    for (std::size_t i = 0; i < kN; ++i) {
      const double e = step * (e1 * k[0][i] + e3 * k[2][i] + e4 * k[3][i] + e5 * k[4][i] +
                               e6 * k[5][i] + e7 * k[6][i]);
      const double scale = o.absolute + o.relative * std::max(std::fabs(x[i]), std::fabs(x1[i]));
      sum += (e / scale) * (e / scale);
    }
    const double error = std::sqrt(sum / kN);
    // The next step: PI control of the error.
    const double grow = std::pow(error, 0.17);
    // The factor divides the step, so these bounds allow growth to 10 times and a cut to a fifth.
    // With this error and the last both 1, it is 1/0.9 and the next step is 0.9 of this one.
    double factor = std::clamp(grow / std::pow(lastError, 0.04) / 0.9, 0.1, 5.0);
    // Negated so that a NaN error is rejected too; std::min then returns its first argument, 5,
    // and the step is cut to a fifth.
    if (!(error <= 1.0)) {
      h = step / std::min(5.0, grow / 0.9);
      rejectedLast = true;
      ++run.rejected;
      continue;
    }
    // The floor keeps the next division by a power of lastError away from zero.
    lastError = std::max(error, 1e-4);
    double next = step / factor;
    if (rejectedLast) next = std::min(next, step);
    rejectedLast = false;
    ++run.steps;
    dense.t0 = t;
    dense.h = step;
    // Built from the slopes at both ends, k[0] and k[6], so the interpolant matches state and
    // slope there; the r[4] term vanishes at both.
    for (std::size_t i = 0; i < kN; ++i) {
      const double dx = x1[i] - x[i];
      const double b = step * k[0][i] - dx;
      dense.r[0][i] = x[i];
      dense.r[1][i] = dx;
      dense.r[2][i] = b;
      dense.r[3][i] = dx - step * k[6][i] - b;
      dense.r[4][i] = step * (d1 * k[0][i] + d3 * k[2][i] + d4 * k[3][i] + d5 * k[4][i] +
                              d6 * k[5][i] + d7 * k[6][i]);
    }
    const double t0 = t;
    // Takes the kink's own value, as t + step could round to just beside it.
    t = toKink ? kink : t + step;
    x = x1;
    k[0] = k[6];
    // A step cut short by a kink should not shrink the following ones: with h = 0.02 and a kink
    // 0.001 away, next is at most 0.01, so 0.02 stays.
    h = toKink ? std::max(h, next) : next;

    // Where the motion ends: a rollover, or a spin-out that ends it.
    double end = std::numeric_limits<double>::infinity();
    auto over = [&](const State& s) {
      const auto r = vehicle::restoring(v, f.g, s.data(), 0.0);
      return r[0] <= 0.0 || r[1] <= 0.0;
    };
    if (over(x)) end = crossing(dense, t0, t, over);
    auto spun = [](const State& s) {
      return std::fabs(std::atan2(s[vehicle::kV], s[vehicle::kU])) >= vehicle::kSpinSideslip;
    };
    if (v.parameters.afterSpin == vehicle::AfterSpin::end && spun(x)) {
      end = std::min(end, crossing(dense, t0, t, spun));
    }
    // The roll-rate fishhook's countersteer: the motion goes on from where it is found.
    double restart = std::numeric_limits<double>::infinity();
    auto* hook = std::get_if<vehicle::Fishhook>(&v.steer);
    // The infinite dwell also marks the countersteer as still to come: once set below it is
    // finite, and this search does not run again.
    if (hook && hook->rollRateThreshold && std::isinf(hook->dwell)) {
      const double peak = v.steerStart + vehicle::firstPeak(*hook, v.steerFrom);
      const double sign = hook->direction < 0.0 ? -1.0 : 1.0;
      const double threshold = *hook->rollRateThreshold * vehicle::kRadiansPerDegree;
      auto fallen = [&](const State& s) { return sign * s[vehicle::kRollRate] <= threshold; };
      if (t >= peak && fallen(x)) {
        // The search starts no earlier than the peak, so a low roll rate while the steering still
        // rises does not count.
        restart = crossing(dense, std::max(t0, peak), t, fallen);
        hook->dwell = restart - peak;
        if (!o.kinks.empty()) {
          // The dwell is now finite, so the later kinks are listed too; repeated or past ones do
          // no harm, as nextKink skips them.
          for (double kk : fishhookKinks(*hook, v.steerFrom)) kinks.push_back(kk + v.steerStart);
        }
      }
    }
    if (restart < end) {
      // Outputs up to the restart come from this step before it is dropped; the rest of it was
      // computed without the countersteer.
      while (out < times.size() && times[out] <= restart) {
        run.outputs.push_back(dense.at(times[out++]));
      }
      t = restart;
      x = dense.at(t);
      // k[0] still holds the slope at the dropped step's end, so it must be evaluated afresh here.
      f(x, t, k[0]);
      continue;
    }
    // Output times after the motion's end get no state, so the run may hold fewer outputs than
    // times.
    const double reached = std::min(t, end);
    while (out < times.size() && times[out] <= reached) {
      run.outputs.push_back(dense.at(times[out++]));
    }
    if (end <= t) {
      run.end = end;
      return run;
    }
  }
  run.end = times.empty() ? t : times.back();
  return run;
}

}  // namespace reference
