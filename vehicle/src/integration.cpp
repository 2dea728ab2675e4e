// Integration of the motion under error control, events located on the dense output, and the
// car's outputs.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>

#include "model.h"
#include "stepper.h"

namespace vehicle {

namespace {

// Integrator tolerances and its largest step: no wheel lift or roll-rate crossing that lasts
// longer than the largest step goes unseen.
constexpr Stepper::Tolerances kTolerances{1e-6, 1e-5, kLargestStep};
constexpr double kSmallestStep = 1e-10;  // s: below it the motion is not carried any more
// A car whose fastest motion is faster than this (1/s) is stiff for the explicit stepper, whose
// steps it would hold far below the largest step: it is integrated by the implicit one.
constexpr double kStiff = 400.0;

}  // namespace

// The stepper (stepper.h), the car's derived quantities it integrates with, and an end of the
// motion found in a step that went past the time asked for.
struct Integrator {
  Stepper stepper{kTolerances};
  Geometry geometry;
  std::optional<MotionEnd> endsAt;
  // The outputs' evaluation where the motion was last read, for the outputs read there.
  std::optional<std::pair<double, State>> shownAt;
  Evaluation shown;
};

IntegratorHolder::IntegratorHolder() : integrator_(std::make_unique<Integrator>()) {}
IntegratorHolder::~IntegratorHolder() = default;
IntegratorHolder::IntegratorHolder(const IntegratorHolder& other)
    : integrator_(std::make_unique<Integrator>(*other.integrator_)) {}
IntegratorHolder& IntegratorHolder::operator=(const IntegratorHolder& other) {
  if (this != &other) integrator_ = std::make_unique<Integrator>(*other.integrator_);
  return *this;
}

namespace {

Stepper& stepperOf(const Vehicle& v) {
  return (*v.integrator).stepper;
}
const Geometry& geometryOf(const Vehicle& v) {
  return (*v.integrator).geometry;
}

// The distance along the start line at which the drift is taken (m).
constexpr double kDriftDistance = 100.0;

// What the outputs and events need at a state, without the derivative.
Evaluation evaluateAt(const Vehicle& v, const State& s, double time) {
  Evaluation e;
  evaluate(v, geometryOf(v), s.data(), time, e, false);
  return e;
}

// The outputs' evaluation at the car's own time and state, kept for the outputs and energy
// read there.
const Evaluation& evaluateShown(const Vehicle& v) {
  Integrator& in = *v.integrator;
  in.shown = evaluateAt(v, v.state, v.time);
  in.shownAt = {v.time, v.state};
  return in.shown;
}

// The same where outputs() and energy() read it: kept, or worked out.
Evaluation shownEvaluation(const Vehicle& v) {
  const Integrator& in = *v.integrator;
  if (v.stepping && in.shownAt && in.shownAt->first == v.time && in.shownAt->second == v.state) {
    return in.shown;
  }
  Evaluation e;
  evaluate(v, v.stepping ? geometryOf(v) : geometry(v.parameters), v.state.data(), v.time, e,
           false);
  return e;
}

// The stepper for the car: the Rosenbrock stepper where its roll plane is stiff (a wheel on
// its tyre and stop, or its tyre's damping, faster than kStiff; the tilt table's grip) or where
// the tyres' lag is with the hands off; the additive pair where the tyres' lag is the car's
// fastest motion; else Dormand-Prince.
Stepper::Method methodFor(const Vehicle& v, const Geometry& g) {
  const Parameters& p = v.parameters;
  if (p.model == Model::linear) return Stepper::Method::dormandPrince;
  const double wheel = 0.5 * std::min(g.unsprung[0], g.unsprung[1]);
  const double rollPlane = std::max(std::sqrt((p.tyreStiffness + p.stopStiffness) / wheel),
                                    p.tyreDamping / wheel);
  if (v.onPlatform || rollPlane > kStiff) return Stepper::Method::rosenbrock;
  const double lag = lagRate(v);
  if (handsOff(v)) {
    return lag > kStiff ? Stepper::Method::rosenbrock : Stepper::Method::dormandPrince;
  }
  Engaged all;
  all.tyre.fill(true);
  return lag > fastestMode(v, g, all) ? Stepper::Method::additive
                                      : Stepper::Method::dormandPrince;
}

// The kinks of the inputs from the car's time on: its steering profile's and the platform's.
std::vector<Kink> inputKinks(const Vehicle& v) {
  std::vector<Kink> out;
  for (Kink k : kinks(v.steer, v.steerFrom)) {
    k.time += v.steerStart;
    out.push_back(k);
  }
  if (v.onPlatform && v.tiltRate > 0.0) {
    out.push_back({v.tiltStart});
    out.push_back({v.tiltStart + v.tiltMax / v.tiltRate});
  }
  std::sort(out.begin(), out.end(), [](const Kink& a, const Kink& b) { return a.time < b.time; });
  return out;
}

// Starts the stepper at (s, t); a first step of 0 is the stepper's own choice.
void restartAt(Vehicle& v, const State& s, double t, double firstStep) {
  Integrator& in = *v.integrator;
  in.stepper.start(methodFor(v, in.geometry), v, in.geometry, s, t, firstStep);
  in.stepper.setKinks(inputKinks(v));
}

void initialise(Vehicle& v) {
  Integrator& in = *v.integrator;
  in.geometry = geometry(v.parameters);
  in.endsAt.reset();
  restartAt(v, v.state, v.time, 0.0);
  v.stepping = true;
}

// Finds, by bisection on the dense output of the last step, the first time in [from, to] at
// which `crossed` holds, given that it holds at `to`.
template <typename Crossed>
double crossing(const Vehicle& v, double from, double to, Crossed crossed) {
  State s;
  stepperOf(v).stateAt(v, from, s);
  if (crossed(s, from)) return from;
  for (int i = 0; i < 60 && to - from > 1e-12; ++i) {
    const double mid = 0.5 * (from + to);
    stepperOf(v).stateAt(v, mid, s);
    (crossed(s, mid) ? to : from) = mid;
  }
  return to;
}

// Bounds no car's motion reaches, and the scale of each state for a message.
std::array<double, kStateSize> bounds() {
  return {1e3, 1e3, 1e9, 1e3, 1e9, 10.0, 20.0, 20.0, 10.0, 20.0, 10.0, 20.0, 1e3, 1e4,
          1e4, 1e3, 1e4, 1e3, 1e4, 10.0, 10.0, 10.0, 10.0, 1e3,  1e5,  1e12, 1e12};
}
std::array<double, kStateSize> scales() {
  return {10.0, 1.0, 1e9, 10.0, 1e9, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 1.0, 1.0,
          1.0,  1.0, 1.0, 1.0, 1.0, 0.1, 0.1, 0.1, 0.1, 1.0, 10.0, 1e12, 1e12};
}

std::optional<std::size_t> runaway(const State& s) {
  const auto b = bounds();
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!std::isfinite(s[i]) || std::fabs(s[i]) > b[i]) return i;
  }
  return std::nullopt;
}

// The state that changes fastest against its size at s, where the integrator's steps have
// shrunk to nothing: the one whose motion it could not follow (a held forward speed, say, does
// not change at all).
std::size_t fastestChanging(const Vehicle& v, const State& s, double time) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!std::isfinite(s[i])) return i;
  }
  Evaluation e;
  evaluate(v, geometryOf(v), s.data(), time, e);
  const State& d = e.derivative;
  const auto sc = scales();
  std::size_t best = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!std::isfinite(d[i])) return i;
    if (std::fabs(d[i]) / sc[i] > std::fabs(d[best]) / sc[best]) best = i;
  }
  return best;
}

void fail(Vehicle& v, double time, std::size_t which, double value, const std::string& why) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", value);
  char at[32];
  std::snprintf(at, sizeof at, "%.6g", time);
  v.failure = "the vehicle model diverged at t = " + std::string(at) + " s: " + why + " (" +
              std::string(kStates[which].name) + " " + buf + " " +
              std::string(kStates[which].unit) + ")";
}

double sideslip(const State& s) {
  return std::atan2(s[kV], s[kU]);
}

// The car's distance along its start line and its drift from it (m).
std::array<double, 2> alongAndDrift(const Vehicle& v, const State& s) {
  const StartLine& l = v.startLine;
  const double dx = s[kGroundX] - l.x, dy = s[kGroundY] - l.y;
  const double c = std::cos(l.heading), sn = std::sin(l.heading);
  return {dx * c + dy * sn, -dx * sn + dy * c};
}

// Peaks and the largest lifts, at a state the motion passed through at `time`.
void sample(Vehicle& v, const State& s, const Evaluation& e, double time) {
  if (handsOff(v)) recordHandsOff(v.events.handsOff, time, s[kWheel]);
  Peaks& p = v.peaks;
  p.lateralAcceleration = std::max(p.lateralAcceleration, std::fabs(e.lateralAcceleration));
  if (v.parameters.model == Model::linear) {
    p.yawRate = std::max(p.yawRate, std::fabs(s[kR]));
    return;
  }
  p.roll = std::max(p.roll, std::fabs(s[kRoll]));
  p.yawRate = std::max(p.yawRate, std::fabs(s[kR]));
  for (int w = 0; w < 4; ++w) {
    v.events.maxLift[w] = std::max(v.events.maxLift[w], e.lifts[w]);
    v.events.bumpDepth[w] = std::max(v.events.bumpDepth[w], e.stops.bump[w]);
    v.events.reboundDepth[w] = std::max(v.events.reboundDepth[w], e.stops.rebound[w]);
  }
  v.events.peakSideslip = std::max(v.events.peakSideslip, std::fabs(sideslip(s)));
}

// Ends the motion at `end`, a time of the last step.
void endMotion(Vehicle& v, const MotionEnd& end) {
  stepperOf(v).stateAt(v, end.time, v.state);
  v.time = end.time;
  v.ended = end;
  v.events.ended = end;
  if (end.why == Ending::rolledOver) v.events.rolledOver = end.time;
  if (end.why == Ending::cameToRest) {
    // At rest: what is left of the motion stops there.
    for (std::size_t i : {kV, kR, kU, kZsRate, kRollRate, kPitchRate, kSfRate, kRollFRate, kSrRate,
                          kRollRRate, kWheelRate}) {
      v.state[i] = 0.0;
    }
  }
  v.stepping = false;
  sample(v, v.state, evaluateAt(v, v.state, v.time), v.time);
}

double groundSpeed(const State& s) {
  return std::hypot(s[kU], s[kV]);
}

// The events of the step from t0 to t1 (state s1 there); true when the motion ended in it, at
// v.time (an end past `time` is kept for a later advance).
bool events(Vehicle& v, double t0, double t1, double time, const State& s1,
            const Evaluation& end) {
  Events& ev = v.events;
  const Parameters& p = v.parameters;
  if (!ev.driftAt100m && alongAndDrift(v, s1)[0] >= kDriftDistance) {
    const double at = crossing(
        v, t0, t1, [&](const State& s, double) { return alongAndDrift(v, s)[0] >= kDriftDistance; });
    State s;
    stepperOf(v).stateAt(v, at, s);
    ev.driftAt100m = alongAndDrift(v, s)[1];
  }
  if (p.model == Model::linear) return false;
  if (!ev.lift) {
    for (int w = 0; w < 4; ++w) {
      if (end.loads[w] > 0.0) continue;
      const double at = crossing(v, t0, t1, [&](const State& s, double t) {
        return evaluateAt(v, s, t).loads[w] <= 0.0;
      });
      if (!ev.lift || at < ev.lift->time) ev.lift = Lift{w, at};
    }
  }
  // A side's two wheels: both unloaded, and both a tip-up's height up.
  struct SideEvent {
    std::optional<TwoWheelLift>& event;
    bool (*holds)(const Evaluation&, int side);
  };
  for (const SideEvent& e :
       {SideEvent{ev.sideUnloaded,
                  [](const Evaluation& x, int side) {
                    return x.loads[side] <= 0.0 && x.loads[2 + side] <= 0.0;
                  }},
        SideEvent{ev.twoWheelLift, [](const Evaluation& x, int side) {
                    return x.lifts[side] >= kTipUpLift && x.lifts[2 + side] >= kTipUpLift;
                  }}}) {
    if (e.event) continue;
    for (int side = 0; side < 2; ++side) {
      if (!e.holds(end, side)) continue;
      const double at = crossing(
          v, t0, t1, [&](const State& s, double t) { return e.holds(evaluateAt(v, s, t), side); });
      if (!e.event || at < e.event->time) {
        e.event = TwoWheelLift{side == 0 ? Side::left : Side::right, at};
      }
    }
  }
  if (!ev.stop) {
    for (int w = 0; w < 4; ++w) {
      for (Stop which : {Stop::bump, Stop::rebound}) {
        auto into = [&](const Evaluation& x) {
          return (which == Stop::bump ? x.stops.bump : x.stops.rebound)[w] > 0.0;
        };
        if (!into(end)) continue;
        const double at =
            crossing(v, t0, t1, [&](const State& s, double t) { return into(evaluateAt(v, s, t)); });
        if (!ev.stop || at < ev.stop->time) ev.stop = StopContact{w, which, at};
      }
    }
  }
  // What ends the motion: the first of a rollover, a spin-out and, coasting, rest.
  std::optional<MotionEnd> ending;
  auto consider = [&](Ending why, double at) {
    if (!ending || at < ending->time) ending = MotionEnd{why, at};
  };
  if (!v.onPlatform && !ev.spunOut && std::fabs(sideslip(s1)) >= kSpinSideslip) {
    ev.spunOut = crossing(v, t0, t1, [](const State& s, double) {
      return std::fabs(sideslip(s)) >= kSpinSideslip;
    });
    if (p.afterSpin == AfterSpin::end) consider(Ending::spunOut, *ev.spunOut);
  }
  if (!v.onPlatform && !ev.backwards && s1[kU] <= 0.0 && groundSpeed(s1) > kRestSpeed) {
    ev.backwards = crossing(v, t0, t1, [](const State& s, double) { return s[kU] <= 0.0; });
  }
  auto over = [&](const State& s, double t) {
    const auto r = restoring(v, geometryOf(v), s.data(), t);
    return r[0] <= 0.0 || r[1] <= 0.0;
  };
  if (over(s1, t1)) consider(Ending::rolledOver, crossing(v, t0, t1, over));
  auto resting = [](const State& s, double) { return groundSpeed(s) <= kRestSpeed; };
  if (p.drive == Drive::coast && !v.onPlatform && resting(s1, t1)) {
    consider(Ending::cameToRest, crossing(v, t0, t1, resting));
  }
  if (!ending) return false;
  if (ending->time > time) {
    (*v.integrator).endsAt = ending;
    return false;
  }
  endMotion(v, *ending);
  return true;
}

// The forward speed from the `speed` parameter, when it is new.
void applySpeed(Vehicle& v) {
  if (v.appliedSpeed == v.parameters.speed) return;
  v.appliedSpeed = v.parameters.speed;
  v.state[kU] = v.parameters.speed / 3.6;
  // A car at rest that is given a speed moves again.
  if (v.ended && v.ended->why == Ending::cameToRest) v.ended.reset();
}

}  // namespace

void clearEvents(Vehicle& v) {
  v.events = Events{};
  v.peaks = Peaks{};
  v.startLine = {v.state[kGroundX], v.state[kGroundY], v.state[kYaw]};
  // The record starts where the car is.
  sample(v, v.state, shownEvaluation(v), v.time);
}

StepCounts stepCounts(const Vehicle& v) {
  return stepperOf(v).counts();
}

bool handsOff(const Vehicle& v) {
  return std::holds_alternative<HandsOff>(v.steer);
}

void setSteeringOffset(Vehicle& v, double offset, double time) {
  advance(v, time);
  v.steeringOffset = offset;
  v.stepping = false;
  v.restartAt.reset();
}

bool motionEnded(const Vehicle& v) {
  return v.ended.has_value();
}

bool rolledOver(const Vehicle& v) {
  return v.ended && v.ended->why == Ending::rolledOver;
}

void settle(Vehicle& v, double time) {
  applySpeed(v);
  const double u = v.state[kU];
  v.time = time;
  v.state = State{};
  v.state[kU] = u;
  v.steer = Straight{};
  v.steerStart = time;
  v.steerFrom = 0.0;
  v.stepping = false;
  v.restartAt.reset();
  v.ended.reset();
}

void changed(Vehicle& v) {
  applySpeed(v);
  v.stepping = false;
  v.restartAt.reset();
}

void startSteer(Vehicle& v, const Steer& steer, double time) {
  advance(v, time);
  // The new input starts from where the wheel is, the offset aside.
  const double wheel = wheelAt(v, v.state.data(), v.time);
  if (std::holds_alternative<HandsOff>(steer) && !handsOff(v)) {
    // Let go: the wheel keeps the angle and the rate the driver gave it.
    constexpr double kLook = 1e-6;  // s
    v.state[kWheel] = wheel;
    const bool since = v.time - kLook >= v.steerStart;
    v.state[kWheelRate] = since ? (wheel - driverWheelAt(v, v.time - kLook)) / kLook : 0.0;
  }
  v.steerFrom = (wheel - v.steeringOffset) / kRadiansPerDegree;
  v.steer = steer;
  v.steerStart = time;
  v.time = std::max(v.time, time);
  v.stepping = false;
  v.restartAt.reset();
}

namespace {

bool (*stopCheck)() = nullptr;

}  // namespace

void setStopCheck(bool (*stopRequested)()) {
  stopCheck = stopRequested;
}

bool stopRequested() {
  return stopCheck != nullptr && stopCheck();
}

void holdUntil(Vehicle& v, double time) {
  if (!motionEnded(v) || !(time > v.time)) return;
  v.time = time;
  v.stepping = false;
}

void advance(Vehicle& v, double time) {
  if (v.failure || motionEnded(v) || !(time > v.time)) return;
  applySpeed(v);
  if (v.parameters.model == Model::linear) v.state[kU] = v.parameters.speed / 3.6;
  if (!v.stepping) initialise(v);
  if (auto& at = (*v.integrator).endsAt) {
    if (time < at->time) {
      stepperOf(v).stateAt(v, time, v.state);
      v.time = time;
      sample(v, v.state, evaluateShown(v), time);
      return;
    }
    const MotionEnd end = *at;
    at.reset();
    endMotion(v, end);
    return;
  }
  if (v.restartAt) {
    // The last step went past a countersteer; until then it holds.
    if (time <= *v.restartAt) {
      stepperOf(v).stateAt(v, time, v.state);
      v.time = time;
      sample(v, v.state, evaluateShown(v), time);
      return;
    }
    State s;
    stepperOf(v).stateAt(v, *v.restartAt, s);
    restartAt(v, s, *v.restartAt, stepperOf(v).stepSize());
    v.restartAt.reset();
  }
  try {
    while (stepperOf(v).time() < time) {
      Stepper& stepper = stepperOf(v);
      const double t0 = stepper.time();
      const bool stepped = stepper.step(v, geometryOf(v), kSmallestStep);
      const double t1 = stepper.time();
      const State& s1 = stepper.state();
      if (auto bad = runaway(s1)) {
        fail(v, t1, *bad, s1[*bad], "it left every bound a car can reach");
        return;
      }
      if (!stepped) {
        const std::size_t which = fastestChanging(v, s1, t1);
        fail(v, t1, which, s1[which], "the integrator cannot keep its tolerance");
        return;
      }
      // The step's end counts for the peaks only where the motion goes on past it: one that
      // ends in the step has its last state where it ended (endMotion).
      const Evaluation& end = stepper.atEnd();
      if (events(v, t0, t1, time, s1, end)) return;
      if ((*v.integrator).endsAt) break;
      if (t1 <= time) sample(v, s1, end, t1);
      if (t1 < time && stopRequested()) {
        v.state = s1;
        v.time = t1;
        return;
      }
      // The roll-rate fishhook's countersteer: the dwell ends where the roll rate has fallen to
      // the threshold, and the motion goes on from there under the new steer.
      auto* hook = std::get_if<Fishhook>(&v.steer);
      if (hook && hook->rollRateThreshold && std::isinf(hook->dwell)) {
        const double peak = v.steerStart + firstPeak(*hook, v.steerFrom);
        const double sign = hook->direction < 0.0 ? -1.0 : 1.0;
        const double threshold = *hook->rollRateThreshold * kRadiansPerDegree;
        auto fallen = [&](const State& s, double) { return sign * s[kRollRate] <= threshold; };
        if (t1 >= peak && fallen(s1, t1)) {
          const double at = crossing(v, std::max(t0, peak), t1, fallen);
          hook->dwell = at - peak;
          if (at >= time) {
            v.restartAt = at;
            break;
          }
          State s;
          stepperOf(v).stateAt(v, at, s);
          restartAt(v, s, at, stepperOf(v).stepSize());
        }
      }
    }
  } catch (const std::exception& e) {
    const State& s = stepperOf(v).state();
    const std::size_t which = fastestChanging(v, s, stepperOf(v).time());
    fail(v, stepperOf(v).time(), which, s[which],
         std::string("the integrator cannot keep its tolerance: ") + e.what());
    return;
  }
  stepperOf(v).stateAt(v, time, v.state);
  v.time = time;
  sample(v, v.state, evaluateShown(v), time);
}

Outputs outputs(const Vehicle& v) {
  const Evaluation e = shownEvaluation(v);
  const State& s = v.state;
  const bool linear = v.parameters.model == Model::linear;
  Outputs o;
  o.steeringWheel = wheelAt(v, s.data(), v.time);
  o.lateralAcceleration = e.lateralAcceleration;
  o.yawRate = s[kR];
  o.yawAngle = s[kYaw];
  o.lateralVelocity = s[kV];
  o.roll = linear ? 0.0 : s[kRoll];
  o.rollRate = linear ? 0.0 : s[kRollRate];
  o.wheelLoads = e.loads;
  o.liftHeights = e.lifts;
  const double u = linear ? v.parameters.speed / 3.6 : s[kU];
  o.speed = u;
  o.sideslip = std::atan2(s[kV], u);
  o.driveForce = e.driveForce;
  o.steeringTorque = e.steeringTorque;
  const auto [along, drift] = alongAndDrift(v, s);
  o.distance = along;
  o.drift = drift;
  return o;
}

Energy energy(const Vehicle& v) {
  Energy out;
  if (v.parameters.model == Model::linear) return out;
  const Evaluation e = shownEvaluation(v);
  const Geometry g = v.stepping ? geometryOf(v) : geometry(v.parameters);
  const State& s = v.state;
  const double gz = v.parameters.crown == 0.0 ? -kGravity
                                              : -kGravity * std::cos(crownAngle(v.parameters));
  const Stored held = stored(v.parameters, g, coordinates(s.data()), 0.0, gz);
  out.kinetic = held.kinetic + 0.5 * g.mass * s[kU] * s[kU] +
                0.5 * v.parameters.yawInertia * s[kR] * s[kR];
  out.gravity = held.gravity;
  out.springs = held.springs;
  out.stops = held.stops;
  out.tyres = held.tyres;
  out.tyrePower = e.tyrePower;
  out.driverPower = s[kU] * e.driveForce;
  out.resistancePower = -s[kU] * e.resistance;
  return out;
}

}  // namespace vehicle
