#include "stepper.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace vehicle {

namespace {

// The step control of the Dormand-Prince codes: the next step from the error with PI
// stabilisation, exponents 1/q - 0.75 kBeta on the error and kBeta on the last step's (q the
// order the error estimate goes with), a safety factor, and at most kGrowMost and at least
// kShrinkMost times the last step.
constexpr double kBeta = 0.04;
constexpr double kSafety = 0.9;
constexpr double kGrowMost = 10.0, kShrinkMost = 0.2;
// How far the explicit methods' stability regions reach, |h lambda|, along rays at 90, 100,
// ..., 180 degrees from the positive real axis (where the growth per step stays below 1e-5:
// Dormand-Prince barely holds an undamped oscillation), and the share of it the steps keep to.
constexpr std::array<double, 10> kDormandPrinceReach = {1.01, 2.93, 3.28, 3.39, 3.33,
                                                        3.28, 3.31, 3.34, 3.32, 3.3};
constexpr std::array<double, 10> kAdditiveReach = {4.0, 3.7,  3.8,  4.11, 4.3,
                                                   4.32, 4.3, 4.29, 4.25, 4.23};
constexpr double kStableShare = 0.9;
// The additive pair keeps to a share of the tolerances, so that its error at the car's
// tolerances is no larger than the Dormand-Prince stepper's: its explicit part is of fourth
// order, one less; and where a step is only a few of the tyres' lag times long (fewer than
// kFollowingLags), neither slow nor stiff against them, its stages' coupling falls in order
// (measured on the benchmark's fishhooks at relaxation lengths of 44 to 1 mm).
constexpr double kAdditiveTolerance = 0.65;
constexpr double kTransitionTolerance = 0.3;
// A step longer than this many of the tyres' lag times takes the lagging slips as following
// the wheels' own: in its error's tolerance, and in its interpolant (stateAt).
constexpr double kFollowingLags = 20.0;
// A step longer than this many lag times takes the lagging slips' error through the implicit
// part's own (1 - h gamma J)^-1, J the slips' equation's Jacobian (their rate -L on themselves,
// L times the wheels' slips' on the rest), as stiff codes filter the error of their stiff
// components: the embedded solution's slips are not stiffly accurate, and their error, O(1)
// times the wheels' slips' change over the step however well the step follows them, would
// hold the steps far below what the slips' own error asks. The slips' error is then that of
// the wheels' slips they follow, and the pair keeps to kFilteredTolerance of the tolerances,
// where its explicit part's error sets the step (measured on the benchmark's fishhooks at
// relaxation lengths of 1 to 10 mm, as the shares above).
constexpr double kFilteredLags = 50.0;
constexpr double kFilteredTolerance = 0.1;
double interpolate(const std::array<double, 10>& reach, double angle) {
  const double at = std::clamp((angle / std::numbers::pi - 0.5) * 18.0, 0.0, 9.0);
  const auto i = std::min<std::size_t>(static_cast<std::size_t>(at), 8);
  return kStableShare * (reach[i] + (at - static_cast<double>(i)) * (reach[i + 1] - reach[i]));
}
double dormandPrinceReach(double angle) {
  return interpolate(kDormandPrinceReach, angle);
}
double additiveReach(double angle) {
  return interpolate(kAdditiveReach, angle);
}
// A kink this close ahead of a step's end is stepped across (s); one within this share beyond
// the step asked for is landed on by a step that long.
constexpr double kKinkMerge = 1e-9;
constexpr double kKinkStretch = 1.1;
// A contact's gap is taken as found within this time (s).
constexpr double kContactResolution = 1e-10;
// The share of the starting step a step from a contact's change takes.
constexpr double kContactStart = 0.5;

// The size of each state, for the Rosenbrock stepper's differences.
constexpr StiffStepper::State kScale = {
    1.0, 1.0, 1.0, 1.0, 1e-3, 1e-3, 1e-3, 1e-3, 1e-3, 1e-3, 1e-3, 1e-3, 1.0, 1.0,
    1.0, 1.0, 1.0, 1.0, 1.0,  1e-3, 1e-3, 1e-3, 1e-3, 1e-3, 1e-2, 1.0,  1.0};
static_assert(StiffStepper::kSize == kStateSize);

// The equations as Boost.Odeint calls them, with the step's contacts, each evaluation kept
// whole; the input taken at `before` at the latest.
struct System {
  const Vehicle* v;
  const Geometry* g;
  const Engaged* contacts;
  Evaluation* e;
  double before;
  long* evaluations;
  void operator()(const State& x, State& d, double t) const {
    evaluate(*v, *g, x.data(), std::min(t, before), *e, *contacts);
    d = e->derivative;
    ++*evaluations;
  }
};

struct Rosenbrock {
  const Vehicle* v;
  const Geometry* g;
  long* evaluations;
  static void call(const void* context, const double* x, double* dxdt, double t) {
    const Rosenbrock& r = *static_cast<const Rosenbrock*>(context);
    Evaluation e;
    evaluate(*r.v, *r.g, x, t, e);
    std::copy(e.derivative.begin(), e.derivative.end(), dxdt);
    ++*r.evaluations;
  }
};

// The gaps in one list, and whether each contact is engaged, in the same order.
constexpr int kContacts = 12;
std::array<double, kContacts> list(const Gaps& gaps) {
  std::array<double, kContacts> out;
  for (int w = 0; w < 4; ++w) {
    out[w] = gaps.tyre[w];
    out[4 + w] = gaps.bump[w];
    out[8 + w] = gaps.rebound[w];
  }
  return out;
}
std::array<bool, kContacts> list(const Engaged& engaged) {
  std::array<bool, kContacts> out;
  for (int w = 0; w < 4; ++w) {
    out[w] = engaged.tyre[w];
    out[4 + w] = engaged.stop[w] == 1;
    out[8 + w] = engaged.stop[w] == 2;
  }
  return out;
}

// The cubic through two states with their derivatives, at a share s of the step h.
void hermite(const State& x0, const State& d0, const State& x1, const State& d1, double h,
             double s, State& x) {
  const double s2 = s * s, s3 = s2 * s;
  const double h00 = 2.0 * s3 - 3.0 * s2 + 1.0, h10 = s3 - 2.0 * s2 + s;
  const double h01 = -2.0 * s3 + 3.0 * s2, h11 = s3 - s2;
  for (std::size_t i = 0; i < kStateSize; ++i) {
    x[i] = h00 * x0[i] + h10 * h * d0[i] + h01 * x1[i] + h11 * h * d1[i];
  }
}

}  // namespace

Stepper::Stepper(const Tolerances& tolerances)
    : tolerances_(tolerances),
      implicit_(tolerances.absolute, tolerances.relative, tolerances.largestStep) {}

void Stepper::start(Method method, const Vehicle& v, const Geometry& g, const State& x, double t,
                    double first) {
  method_ = method;
  t1_ = t;
  x1_ = x;
  evaluate(v, g, x.data(), t, end_);
  ++counts_.evaluations;
  contacts_ = engagedBy(end_.gaps);
  d1_ = end_.derivative;
  dense_ = {t, t, x, d1_, x, d1_};
  lastError_ = 1e-4;
  rejected_ = false;
  nextKink_ = 0;
  if (method == Method::rosenbrock) {
    implicit_.initialize(x, t, first > 0.0 ? first : 1e-4);
    return;
  }
  boundSteps(v, g);
  next_ = first > 0.0 ? first : firstStep(v, g);
}

void Stepper::setKinks(std::vector<Kink> kinks) {
  kinks_ = std::move(kinks);
  nextKink_ = 0;
}

double Stepper::stepSize() const {
  return method_ == Method::rosenbrock ? implicit_.currentTimeStep() : next_;
}

void Stepper::boundSteps(const Vehicle& v, const Geometry& g) {
  // The Dormand-Prince stepper integrates the tyres' lag explicitly too.
  const double stable =
      method_ == Method::additive ? stableStep(v, g, contacts_, &additiveReach, false)
                                  : stableStep(v, g, contacts_, &dormandPrinceReach, true);
  largest_ = std::min(tolerances_.largestStep, stable);
}

double Stepper::firstStep(const Vehicle& v, const Geometry& g) {
  // Hairer, Norsett and Wanner's starting step: from the sizes of the state and its derivative,
  // and of the derivative's change over a small explicit Euler step, for the method's order.
  auto size = [&](const State& a) {
    double sum = 0.0;
    for (std::size_t i = 0; i < kStateSize; ++i) {
      const double scale = tolerances_.absolute + tolerances_.relative * std::fabs(x1_[i]);
      sum += (a[i] / scale) * (a[i] / scale);
    }
    return std::sqrt(sum / kStateSize);
  };
  const double d0 = size(x1_), d1 = size(d1_);
  const double h0 = d0 < 1e-5 || d1 < 1e-5 ? 1e-6 : 0.01 * d0 / d1;
  State x, change;
  for (std::size_t i = 0; i < kStateSize; ++i) x[i] = x1_[i] + h0 * d1_[i];
  evaluate(v, g, x.data(), t1_ + h0, trial_, contacts_);
  ++counts_.evaluations;
  for (std::size_t i = 0; i < kStateSize; ++i) change[i] = (trial_.derivative[i] - d1_[i]) / h0;
  const double d2 = size(change);
  const double order = method_ == Method::additive ? 4.0 : 5.0;
  const double bigger = std::max(d1, d2);
  const double h1 = bigger <= 1e-15 ? std::max(1e-6, h0 * 1e-3)
                                    : std::pow(0.01 / bigger, 1.0 / order);
  return std::min({100.0 * h0, h1, largest_});
}

bool Stepper::step(const Vehicle& v, const Geometry& g, double smallest) {
  if (method_ != Method::rosenbrock) return explicitStep(v, g, smallest);
  const double t0 = t1_;
  const Rosenbrock context{&v, &g, &counts_.evaluations};
  implicit_.doStep(&Rosenbrock::call, &context, kScale);
  t1_ = implicit_.currentTime();
  x1_ = implicit_.currentState();
  dense_.t0 = t0;
  dense_.t1 = t1_;
  evaluate(v, g, x1_.data(), t1_, end_);
  ++counts_.evaluations;
  ++counts_.steps;
  return implicit_.currentTimeStep() >= smallest;
}

void Stepper::dormandPrince(const Vehicle& v, const Geometry& g, double h, double before,
                            State& x, State& d, State& error) {
  const System system{&v, &g, &contacts_, &trial_, before, &counts_.evaluations};
  explicit_.do_step(system, x1_, d1_, t1_, x, d, h, error);
}

void Stepper::additive(const Vehicle& v, const Geometry& g, double h, double before, State& x,
                       State& error) {
  // Each stage: the states but the lagging slips explicitly from the stages before; the slips
  // by the implicit part, which is linear in them, s = (base + h gamma L alpha) / (1 + h gamma
  // L), with the rate L and the wheels' slips alpha of the stage's other states.
  auto split = [&](int stage, const State& derivative) {
    explicitPart_[stage] = derivative;
    for (int w = 0; w < 4; ++w) {
      lagPart_[stage][w] = derivative[kFl + w];
      explicitPart_[stage][kFl + w] = 0.0;
    }
  };
  split(0, d1_);
  State y;
  // The sums over the stages run stage by stage over all the states (the same sums, in the
  // same order, as state by state), which the compiler takes two states at a time.
  for (int i = 1; i < additive::kStages; ++i) {
    State sum{};
    for (int j = 0; j < i; ++j) {
      const double a = additive::kE[i][j];
      for (std::size_t k = 0; k < kStateSize; ++k) sum[k] += a * explicitPart_[j][k];
    }
    for (std::size_t k = 0; k < kStateSize; ++k) y[k] = x1_[k] + h * sum[k];
    const double t = std::min(t1_ + additive::kC[i] * h, before);
    const double roadWheel = driverWheelAt(v, t) / v.parameters.steeringRatio;
    const WheelSlips slips = wheelSlips(v.parameters, y.data(), roadWheel);
    const double implicitRate = h * additive::kGamma * slips.relax;
    for (int w = 0; w < 4; ++w) {
      double base = x1_[kFl + w];
      for (int j = 0; j < i; ++j) base += h * additive::kI[i][j] * lagPart_[j][w];
      const double wheel = w < 2 ? slips.front : slips.rear;
      y[kFl + w] = (base + implicitRate * wheel) / (1.0 + implicitRate);
    }
    // The stage's own slips do not enter its wheels' slips: the evaluation takes them as
    // worked out here.
    evaluate(v, g, y.data(), t, trial_, contacts_, slips, roadWheel);
    ++counts_.evaluations;
    split(i, trial_.derivative);
  }
  State step{}, low{};
  for (int j = 0; j < additive::kStages; ++j) {
    const double b = additive::kB[j], embedded = additive::kEmbedded[j];
    for (std::size_t k = 0; k < kStateSize; ++k) {
      step[k] += b * explicitPart_[j][k];
      low[k] += embedded * explicitPart_[j][k];
    }
  }
  for (std::size_t k = 0; k < kStateSize; ++k) {
    x[k] = x1_[k] + h * step[k];
    error[k] = h * (step[k] - low[k]);
  }
  for (int w = 0; w < 4; ++w) {
    double step = 0.0, low = 0.0;
    for (int j = 0; j < additive::kStages; ++j) {
      step += additive::kB[j] * lagPart_[j][w];
      low += additive::kEmbedded[j] * lagPart_[j][w];
    }
    x[kFl + w] = x1_[kFl + w] + h * step;
    error[kFl + w] = h * (step - low);
  }
  const Parameters& p = v.parameters;
  const double lags = h * relaxationRate(p, x1_.data());
  if (lags >= kFilteredLags) {
    // Each wheel's slip, delta - atan((v + x r) / u) with x the axle's station, changes by
    // -(u (dv + x dr) - (v + x r) du) / (u^2 + (v + x r)^2) with the other states' errors (the
    // road wheels' angle is the driver's, exact).
    const double r = additive::kGamma * lags, u = x1_[kU];
    for (int a = 0; a < 2; ++a) {
      const double station = a == 0 ? p.frontAxle : -p.rearAxle;
      const double lateral = x1_[kV] + station * x1_[kR];
      const double speed2 = u * u + lateral * lateral;  // nil only for a wheel at rest
      const double wheel =
          speed2 > 0.0
              ? -(u * (error[kV] + station * error[kR]) - lateral * error[kU]) / speed2
              : 0.0;
      for (int w = 2 * a; w < 2 * a + 2; ++w) {
        error[kFl + w] = (error[kFl + w] + r * wheel) / (1.0 + r);
      }
    }
  }
}

bool Stepper::explicitStep(const Vehicle& v, const Geometry& g, double smallest) {
  while (nextKink_ < kinks_.size() && kinks_[nextKink_].time <= t1_ + kKinkMerge) ++nextKink_;
  const Kink* kink = nextKink_ < kinks_.size() ? &kinks_[nextKink_] : nullptr;
  const double order = method_ == Method::additive ? 4.0 : 5.0;
  const double alpha = 1.0 / order - 0.75 * kBeta;
  State x, d, error;
  for (;;) {
    const double asked = std::min(next_, largest_);
    const bool lands = kink && kink->time - t1_ <= kKinkStretch * asked;
    const double h = lands ? kink->time - t1_ : asked;
    const double before =
        lands && kink->jump ? std::nextafter(kink->time, -INFINITY) : INFINITY;
    if (method_ == Method::additive) {
      additive(v, g, h, before, x, error);
    } else {
      dormandPrince(v, g, h, before, x, d, error);
    }
    // The error in units of the tolerance: the root mean square over the states.
    double sum = 0.0;
    double tight = 1.0;
    if (method_ == Method::additive) {
      const double lags = h * relaxationRate(v.parameters, x1_.data());
      tight = lags < kFollowingLags  ? kTransitionTolerance
              : lags < kFilteredLags ? kAdditiveTolerance
                                     : kFilteredTolerance;
    }
    for (std::size_t i = 0; i < kStateSize; ++i) {
      const double scale =
          tight * (tolerances_.absolute +
                   tolerances_.relative * std::max(std::fabs(x1_[i]), std::fabs(x[i])));
      sum += (error[i] / scale) * (error[i] / scale);
    }
    const double worst = std::sqrt(sum / kStateSize);
    if (!(worst <= 1.0)) {
      // Not a number is an error too large.
      const double shrink = std::isfinite(worst) ? kSafety * std::pow(worst, -1.0 / order) : 0.0;
      next_ = h * std::max(kShrinkMost, shrink);
      rejected_ = true;
      ++counts_.rejected;
      if (next_ < smallest) return false;
      continue;
    }
    ++counts_.steps;
    if (method_ == Method::additive) {
      // The pair's error needs no evaluation at the step's end (its stages are all inside the
      // step): it is made once the step is taken, not for a step rejected.
      evaluate(v, g, x.data(), std::min(t1_ + h, before), trial_, contacts_);
      ++counts_.evaluations;
      d = trial_.derivative;
    }
    const double end = lands ? kink->time : t1_ + h;
    dense_ = {t1_, end, x1_, d1_, x, d};
    t1_ = end;
    x1_ = x;
    d1_ = d;
    std::swap(end_, trial_);
    const double accepted = std::max(worst, 1e-4);
    double factor = kSafety * std::pow(accepted, -alpha) * std::pow(lastError_, kBeta);
    factor = std::clamp(factor, kShrinkMost, kGrowMost);
    if (rejected_) factor = std::min(factor, 1.0);
    // A step cut short to land on a kink leaves the step asked for as it was.
    next_ = lands ? std::max(asked, h * factor) : h * factor;
    lastError_ = accepted;
    rejected_ = false;
    if (const auto change = contactChange(v, g)) {
      // The step ends there, and the next goes on with the contacts as they are, from a step
      // fit to them: half the starting step the equations' scales give (firstStep), which
      // overshoots a motion that a contact has just taken up about twice (on the benchmark's
      // tip-up, 30 of its 32 contacts' first steps were rejected at the whole of it, 2 at half).
      ++counts_.contacts;
      t1_ = *change;
      stateAt(v, t1_, x1_);
      Evaluation at;
      evaluate(v, g, x1_.data(), t1_, at);
      contacts_ = engagedBy(at.gaps);
      evaluate(v, g, x1_.data(), t1_, end_, contacts_);
      counts_.evaluations += 2;
      d1_ = end_.derivative;
      boundSteps(v, g);
      next_ = std::min(next_, kContactStart * firstStep(v, g));
      return true;
    }
    if (list(engagedBy(end_.gaps)) != list(contacts_)) {
      // A contact held otherwise than its gap said from the step's start on (its gap was nil
      // there): it is taken as it is from here on.
      contacts_ = engagedBy(end_.gaps);
      evaluate(v, g, x1_.data(), t1_, end_, contacts_);
      ++counts_.evaluations;
      d1_ = end_.derivative;
      boundSteps(v, g);
    }
    if (lands) {
      ++nextKink_;
      if (kink->jump) {
        // Past the jump the motion goes on from its new derivative.
        evaluate(v, g, x1_.data(), t1_, end_, contacts_);
        ++counts_.evaluations;
        d1_ = end_.derivative;
      }
    }
    return true;
  }
}

std::optional<double> Stepper::contactChange(const Vehicle& v, const Geometry& g) {
  const auto held = list(contacts_);
  const auto atEnd = list(end_.gaps);
  auto gapsAt = [&](double t) {
    State x;
    stateAt(v, t, x);
    return list(gaps(v.parameters, g, coordinates(x.data())));
  };
  std::optional<double> first;
  std::optional<std::array<double, kContacts>> atStart;
  for (int i = 0; i < kContacts; ++i) {
    if ((atEnd[i] > 0.0) == held[i]) continue;
    if (!atStart) atStart = gapsAt(dense_.t0);
    // Illinois' false position on the contact's gap over the step, from its side at the start
    // (as held) to the other; the time it gives is on the other side.
    double a = dense_.t0, fa = (*atStart)[i], b = first ? *first : dense_.t1, fb = atEnd[i];
    if ((fa > 0.0) != held[i]) continue;  // not as held at the start either: see the caller
    if (first) {
      fb = gapsAt(b)[i];
      if ((fb > 0.0) == held[i]) continue;  // it changes after the first one that does
    }
    int kept = 0;  // which end was kept by the last move: -1 the start's, 1 the end's
    for (int k = 0; k < 60 && b - a > kContactResolution; ++k) {
      double t = fa == fb ? 0.5 * (a + b) : b - fb * (b - a) / (fb - fa);
      if (!(t > a && t < b)) t = 0.5 * (a + b);
      const double ft = gapsAt(t)[i];
      if ((ft > 0.0) == held[i]) {
        a = t;
        fa = ft;
        if (kept == 1) fb *= 0.5;
        kept = 1;
      } else {
        b = t;
        fb = ft;
        if (kept == -1) fa *= 0.5;
        kept = -1;
      }
    }
    first = b;
  }
  return first;
}

void Stepper::stateAt(const Vehicle& v, double t, State& x) {
  const Dense& d = dense_;
  if (method_ == Method::rosenbrock) {
    implicit_.calcState(t, x);
  } else if (!(d.t1 > d.t0)) {
    x = x1_;
  } else if (!(t < d.t1)) {
    x = d.x1;
  } else if (method_ == Method::additive) {
    const double share = (t - d.t0) / (d.t1 - d.t0);
    hermite(d.x0, d.d0, d.x1, d.d1, d.t1 - d.t0, share, x);
    // Where the step is many lag times long, the lagging slips follow the wheels' own: they
    // are the wheels' slips where the interpolated motion has them, less how far the tyres lag
    // behind them, which changes slowly and is taken as linear over the step.
    const Parameters& p = v.parameters;
    auto wheels = [&](const State& at, double time) {
      return wheelSlips(p, at.data(), driverWheelAt(v, time) / p.steeringRatio);
    };
    const WheelSlips w0 = wheels(d.x0, d.t0), w1 = wheels(d.x1, d.t1);
    if ((d.t1 - d.t0) * w1.relax > kFollowingLags) {
      const WheelSlips w = wheels(x, t);
      for (int k = 0; k < 4; ++k) {
        const double a0 = k < 2 ? w0.front : w0.rear, a1 = k < 2 ? w1.front : w1.rear;
        const double behind =
            (1.0 - share) * (a0 - d.x0[kFl + k]) + share * (a1 - d.x1[kFl + k]);
        x[kFl + k] = (k < 2 ? w.front : w.rear) - behind;
      }
    }
  } else {
    explicit_.calc_state(t, x, d.x0, d.d0, d.t0, d.x1, d.d1, d.t1);
  }
}

}  // namespace vehicle
