/*
 * Integrates a car's lateral, yaw and roll motion under a steering profile and reads it at
 * requested times. advance() drives the work: the stepper calls System, which calls evaluate(),
 * which turns the steering profile into a road-wheel angle and passes it to linear() or
 * nonlinear(). Steps may run past the requested time, so state is interpolated from the last step
 * and the stepper stays ahead of the vehicle. Whatever alters steer, parameters or state must
 * therefore clear `stepping` and `restartAt`, as startSteer(), changed() and restart() do.
 * Parameters are expected to have passed check(), since the equations divide by several of them.
 */
#include "vehicle.h"

#include <algorithm>
#include <boost/numeric/odeint/stepper/generation.hpp>
#include <boost/numeric/odeint/stepper/runge_kutta_dopri5.hpp>
#include <cmath>
#include <exception>
#include <limits>
#include <numbers>

namespace vehicle {

using Stepper = boost::numeric::odeint::result_of::make_dense_output<
    boost::numeric::odeint::runge_kutta_dopri5<State>>::type;

// A struct around the stepper because the header can forward-declare a struct but not the alias of
// a Boost template type.
struct Integrator {
  Stepper stepper;
};

// The holder always owns an Integrator: the declared copy operations suppress the implicit moves,
// so moving a holder copies it and the pointer is not left null. operator* relies on that.
IntegratorHolder::IntegratorHolder() : integrator_(std::make_unique<Integrator>()) {}
// Defined here and not in the header because unique_ptr needs the complete Integrator to delete
// it.
IntegratorHolder::~IntegratorHolder() = default;
IntegratorHolder::IntegratorHolder(const IntegratorHolder& other)
    : integrator_(std::make_unique<Integrator>(*other.integrator_)) {}
// Assigns through the pointer, so each holder keeps its own allocation and two vehicles do not
// share a stepper.
IntegratorHolder& IntegratorHolder::operator=(const IntegratorHolder& other) {
  *integrator_ = *other.integrator_;
  return *this;
}

namespace {

// Gives a mutable stepper even for a const Vehicle, since the holder's operator* is const but
// returns a plain reference. crossing() needs this to interpolate.
Stepper& stepperOf(const Vehicle& v) {
  return (*v.integrator).stepper;
}

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
constexpr double kGravity = 9.80665;  // m/s^2

// Integrator tolerances and its largest step: no wheel lift or roll-rate crossing that lasts
// longer than the largest step goes unseen.
constexpr double kAbsoluteTolerance = 1e-8;
constexpr double kRelativeTolerance = 1e-8;
constexpr double kMaxStep = kLargestStep;
constexpr double kFirstStep = 1e-3;      // s
// advance() compares the stepper's proposed next step with this after each completed step and
// records a failure when it is smaller.
constexpr double kSmallestStep = 1e-10;  // s: below it the motion is not carried any more

// Maps a parameter to its storage, so that get() and set() share one table. The model is an enum
// and not a double, so it has no address here and both callers handle it apart.
double* field(Parameters& p, Parameter which) {
  switch (which) {
    case Parameter::model:
      return nullptr;
    case Parameter::mass:
      return &p.mass;
    case Parameter::sprungMass:
      return &p.sprungMass;
    case Parameter::yawInertia:
      return &p.yawInertia;
    case Parameter::rollInertia:
      return &p.rollInertia;
    case Parameter::frontAxle:
      return &p.frontAxle;
    case Parameter::rearAxle:
      return &p.rearAxle;
    case Parameter::cgHeight:
      return &p.cgHeight;
    case Parameter::frontRollCentre:
      return &p.frontRollCentre;
    case Parameter::rearRollCentre:
      return &p.rearRollCentre;
    case Parameter::frontTrack:
      return &p.frontTrack;
    case Parameter::rearTrack:
      return &p.rearTrack;
    case Parameter::frontRollStiffness:
      return &p.frontRollStiffness;
    case Parameter::rearRollStiffness:
      return &p.rearRollStiffness;
    case Parameter::frontRollDamping:
      return &p.frontRollDamping;
    case Parameter::rearRollDamping:
      return &p.rearRollDamping;
    case Parameter::frontCornering:
      return &p.frontCornering;
    case Parameter::rearCornering:
      return &p.rearCornering;
    case Parameter::friction:
      return &p.friction;
    case Parameter::loadSensitivity:
      return &p.loadSensitivity;
    case Parameter::tyreShape:
      return &p.tyreShape;
    case Parameter::relaxationLength:
      return &p.relaxationLength;
    case Parameter::steeringRatio:
      return &p.steeringRatio;
    case Parameter::speed:
      return &p.speed;
  }
  return nullptr;
}

}  // namespace

const ParameterName* findParameter(std::string_view key) {
  for (const ParameterName& n : kParameterNames) {
    if (n.key == key) return &n;
  }
  return nullptr;
}

// The comparisons are written as negated passes so that NaN, for which every ordering test is
// false, is refused. Shape and fraction need no separate test for infinity because their bounds
// already exclude it.
std::optional<std::string> outOfRange(const ParameterName& name, double value) {
  switch (name.range) {
    case Range::positive:
      if (!(value > 0.0 && std::isfinite(value))) return "positive";
      break;
    case Range::nonNegative:
      if (!(value >= 0.0 && std::isfinite(value))) return "zero or more";
      break;
    case Range::height:
      if (!std::isfinite(value)) return "a finite height";
      break;
    case Range::shape:
      if (!(value >= 1.0 && value < 2.0)) return "from 1 to below 2";
      break;
    case Range::fraction:
      if (!(value >= 0.0 && value < 1.0)) return "from 0 to below 1";
      break;
    case Range::model:
      if (value != 0.0 && value != 1.0) return "nonlinear or linear";
      break;
  }
  return std::nullopt;
}

// Stores without checking: the range rules are in outOfRange() and check(). For the model, any
// value but exactly 1 selects nonlinear.
void set(Parameters& p, Parameter which, double value) {
  if (which == Parameter::model) {
    p.model = value == 1.0 ? Model::linear : Model::nonlinear;
  } else if (double* f = field(p, which)) {
    *f = value;
  }
}

double get(const Parameters& p, Parameter which) {
  if (which == Parameter::model) return p.model == Model::linear ? 1.0 : 0.0;
  // field() takes a mutable Parameters, so the lookup runs on a copy. The dereference relies on
  // the model having been handled above, as field() gives null for it.
  Parameters copy = p;
  return *field(copy, which);
}

namespace {

double wheelbase(const Parameters& p) {
  return p.frontAxle + p.rearAxle;
}

// Height of the roll axis under the centre of gravity, and the centre of gravity above it.
double rollAxisHeight(const Parameters& p) {
  // The axis is a straight line between the roll centres, read at the centre of gravity, so each
  // centre is weighted by the distance to the other axle. With the defaults: (0.08 * 1.6 + 0.12 *
  // 1.2) / 2.8 = 0.097 m, which leaves a roll arm of 0.55 - 0.097 = 0.453 m.
  return (p.frontRollCentre * p.rearAxle + p.rearRollCentre * p.frontAxle) / wheelbase(p);
}
double rollArm(const Parameters& p) {
  return p.cgHeight - rollAxisHeight(p);
}

std::string text(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

}  // namespace

// The single-value rules run first, so the later ones can rely on finite numbers and a positive
// wheelbase. Only the first broken rule is reported.
std::optional<Violation> check(const Parameters& p) {
  for (const ParameterName& n : kParameterNames) {
    if (auto range = outOfRange(n, get(p, n.parameter))) {
      return Violation{n.key, std::string(n.key) + " must be " + *range};
    }
  }
  if (p.sprungMass > p.mass) {
    return Violation{"sprung_mass", "sprung_mass must be positive and at most the mass (" +
                                        text(p.mass) + " kg), not " + text(p.sprungMass)};
  }
  // The linear model has no roll, so the roll centres and roll stiffness cannot make it fail.
  if (p.model == Model::linear) return std::nullopt;
  for (auto [key, height] :
       {std::pair<std::string_view, double>{"front_roll_centre", p.frontRollCentre},
        {"rear_roll_centre", p.rearRollCentre}}) {
    if (!(height < p.cgHeight)) {
      return Violation{key, std::string(key) + " must be below the centre of gravity (cg_height " +
                                text(p.cgHeight) + " m), not " + text(height)};
    }
  }
  // For small roll angles gravity tips the body with this moment per radian, and the springs must
  // exceed it. The default car needs 1440 * 9.80665 * 0.453, about 6395 N m/rad, and has 80000.
  // The same difference is the divisor in rollGradient().
  const double lowest = p.sprungMass * kGravity * rollArm(p);
  if (!(p.frontRollStiffness + p.rearRollStiffness > lowest)) {
    return Violation{"front_roll_stiffness",
                     "front_roll_stiffness + rear_roll_stiffness must be above " + text(lowest) +
                         " N m/rad (sprung_mass * g * the centre of gravity's height above the "
                         "roll axis), or the body falls over standing still"};
  }
  return std::nullopt;
}

// ---- Steering --------------------------------------------------------------------------

namespace {

double degrees(const Straight&, double, double) {
  return 0.0;
}

// With a target, the sign of the rate is ignored and the ramp always heads for the target: from 10
// toward -20 at 13.5 deg/s, one second gives 10 - 13.5 = -3.5, and after 30 / 13.5 = 2.2 s the
// angle stays at -20. Without a target the sign of the rate gives the direction.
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

// The fishhook as a chain of segments: each ramps at the given rate toward a target angle, or
// holds the angle it starts from.
double degrees(const Fishhook& f, double t, double from) {
  const double a = f.amplitude * (f.direction < 0.0 ? -1.0 : 1.0);
  const double rate = std::fabs(f.rate);
  // A zero rate would divide by zero in the ramp times below, so the wheel stays where it is.
  if (rate == 0.0) return from;
  double s = t - f.delay;
  if (s <= 0.0) return from;
  struct Segment {
    double target;
    double hold;  // the time the target is held after reaching it
  };
  // For amplitude 180, rate 720, dwell 0.25 and hold 3 from zero: at 180 from 0.25 s to 0.5 s, at
  // -180 from 1.0 s to 4.0 s, and back at zero at 4.25 s. An infinite dwell never lets the loop
  // leave the first segment, which is how a roll-rate fishhook waits for its countersteer.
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

// When a roll-rate fishhook reaches its first peak, seconds after its start.
double firstPeak(const Fishhook& f, double from) {
  // Must agree with the first segment of the fishhook's degrees(), because advance() measures the
  // dwell it finds from this moment.
  const double a = f.amplitude * (f.direction < 0.0 ? -1.0 : 1.0);
  return f.delay + std::fabs(a - from) / std::fabs(f.rate);
}

}  // namespace

// The profiles work in degrees and the result is in radians, while `start` stays in degrees.
// Callers that feed the result back as a start must convert it.
double steeringWheelAngle(const Steer& steer, double t, double start) {
  return std::visit([t, start](const auto& s) { return degrees(s, t, start); }, steer) *
         kRadiansPerDegree;
}

// ---- The models ----------------------------------------------------------------------

namespace {

// What the equations give at one state: the derivative and what the outputs show.
struct Evaluation {
  State derivative{};
  double lateralAcceleration = 0.0;  // m/s^2
  double roadWheel = 0.0;            // rad
  std::array<double, 4> loads{};     // N
  std::array<double, 4> rawLoads{};  // N, before a lifted wheel is held at zero
};

double roadWheelAt(const Vehicle& v, double time) {
  return steeringWheelAngle(v.steer, time - v.steerStart, v.steerFrom) / v.parameters.steeringRatio;
}

void linear(const Parameters& p, const State& s, double delta, Evaluation& e) {
  // km/h to m/s: 80 becomes 22.2. The slip angles divide by it, which is why a speed must be
  // positive.
  const double u = p.speed / 3.6;
  // An axle's slip is the angle its wheels point to less the direction in which the axle travels;
  // yaw adds to the lateral velocity at the front and takes from it at the rear.
  const double frontSlip = delta - (s[kV] + p.frontAxle * s[kR]) / u;
  const double rearSlip = -(s[kV] - p.rearAxle * s[kR]) / u;
  const double front = p.frontCornering * frontSlip;
  const double rear = p.rearCornering * rearSlip;
  e.lateralAcceleration = (front + rear) / p.mass;
  // Roll and tyre-force derivatives stay zero, so those entries of the state keep whatever they
  // held; outputs() and sample() therefore do not read roll under this model.
  e.derivative = {};
  e.derivative[kV] = e.lateralAcceleration - u * s[kR];
  e.derivative[kR] = (p.frontAxle * front - p.rearAxle * rear) / p.yawInertia;
  e.derivative[kYaw] = s[kR];
  const double fz = p.mass * kGravity / (2.0 * wheelbase(p));
  e.loads = {fz * p.rearAxle, fz * p.rearAxle, fz * p.frontAxle, fz * p.frontAxle};
  e.rawLoads = e.loads;
}

// Magic Formula lateral force: D sin(C atan(B alpha)), with the peak D = mu Fz at the static
// load Fz0 and mu (1 - e (Fz/Fz0 - 1)) Fz at others; B C D, the cornering stiffness, is the
// axle's share at the static load and scales with D.
double tyre(const Parameters& p, double slip, double load, double staticLoad, double cornering) {
  // An unloaded wheel gives no force. For others the load is at most twice the static one, as
  // nonlinear() caps it at the axle's total, so with a sensitivity below 1 the peak stays
  // positive. At twice the static load, mu 0.9 and sensitivity 0.3 it is 0.9 * 2 * 0.7 = 1.26
  // static loads instead of 1.8.
  if (!(load > 0.0)) return 0.0;
  const double peak = p.friction * load * (1.0 - p.loadSensitivity * (load / staticLoad - 1.0));
  const double b = cornering / (p.tyreShape * p.friction * staticLoad);
  return peak * std::sin(p.tyreShape * std::atan(b * slip));
}

void nonlinear(const Parameters& p, const State& s, double delta, Evaluation& e) {
  const double u = p.speed / 3.6;
  const double l = wheelbase(p);
  const double ms = p.sprungMass, m = p.mass;
  const double arm = rollArm(p);
  const double phi = s[kRoll], rollRate = s[kRollRate];

  // Vertical loads: static, plus the transfer through the roll springs and dampers and through
  // the roll centres (each axle's lateral force at its roll centre height). Positive roll and a
  // positive lateral force load the right-hand wheels.
  const double front = (s[kFl] + s[kFr]) * std::cos(delta);
  // The transfer uses the tyre forces held in the state and not the steady ones computed below.
  // Those depend on the loads, so using them here would make loads and forces depend on each other
  // within one evaluation.
  const double rear = s[kRl] + s[kRr];
  const double staticFront = m * kGravity * p.rearAxle / (2.0 * l);
  const double staticRear = m * kGravity * p.frontAxle / (2.0 * l);
  const double transferFront =
      (p.frontRollStiffness * phi + p.frontRollDamping * rollRate + front * p.frontRollCentre) /
      p.frontTrack;
  const double transferRear =
      (p.rearRollStiffness * phi + p.rearRollDamping * rollRate + rear * p.rearRollCentre) /
      p.rearTrack;
  e.rawLoads = {staticFront - transferFront, staticFront + transferFront, staticRear - transferRear,
                staticRear + transferRear};
  // The raw loads are kept apart because they go on below zero after a lift, which lets advance()
  // locate the moment they cross it.
  e.loads = e.rawLoads;
  // A lifted wheel carries nothing: its axle's weight rests on the other wheel.
  for (int axle = 0; axle < 2; ++axle) {
    double& left = e.loads[2 * axle];
    double& right = e.loads[2 * axle + 1];
    const double total = 2.0 * (axle == 0 ? staticFront : staticRear);
    // The two raw loads of an axle add up to its total, which is positive, so at most one of them
    // can be zero or less.
    if (left <= 0.0) left = 0.0, right = total;
    if (right <= 0.0) right = 0.0, left = total;
  }

  const double frontSlip = delta - (s[kV] + p.frontAxle * s[kR]) / u;
  const double rearSlip = -(s[kV] - p.rearAxle * s[kR]) / u;
  const double relax = u / p.relaxationLength;
  std::array<double, 4> force{};
  for (int w = 0; w < 4; ++w) {
    const bool isFront = w < 2;
    const double steady = isFront
                              ? tyre(p, frontSlip, e.loads[w], staticFront, p.frontCornering / 2.0)
                              : tyre(p, rearSlip, e.loads[w], staticRear, p.rearCornering / 2.0);
    // A first-order lag with time constant relaxation length / speed: 0.5 m at 22.2 m/s gives
    // 0.0225 s.
    e.derivative[kFl + w] = relax * (steady - s[kFl + w]);
    // A lifted wheel's force leaves the balance at once, while its state only decays toward zero
    // through the lag above.
    force[w] = e.loads[w] > 0.0 ? s[kFl + w] : 0.0;
  }
  const double frontForce = (force[0] + force[1]) * std::cos(delta);
  const double rearForce = force[2] + force[3];
  const double lateral = frontForce + rearForce;

  // m A - m_s h' p' = Fy and -m_s h' A + Ix p' = M, with A = v' + u r the roll axis's lateral
  // acceleration and M the moment of gravity, springs and dampers about the roll axis.
  const double ix = p.rollInertia + ms * arm * arm;
  const double moment = ms * kGravity * arm * std::sin(phi) -
                        (p.frontRollStiffness + p.rearRollStiffness) * phi -
                        (p.frontRollDamping + p.rearRollDamping) * rollRate;
  const double coupling = ms * arm;
  const double det = m * ix - coupling * coupling;
  const double axisAcceleration = (ix * lateral + coupling * moment) / det;
  const double rollAcceleration = (m * moment + coupling * lateral) / det;

  // The solved acceleration includes the turning part u r, which is taken off to leave the change
  // of lateral velocity.
  e.derivative[kV] = axisAcceleration - u * s[kR];
  e.derivative[kR] = (p.frontAxle * frontForce - p.rearAxle * rearForce) / p.yawInertia;
  e.derivative[kYaw] = s[kR];
  e.derivative[kRoll] = rollRate;
  e.derivative[kRollRate] = rollAcceleration;
  e.lateralAcceleration = lateral / m;
}

Evaluation evaluate(const Vehicle& v, const State& s, double time) {
  Evaluation e;
  e.roadWheel = roadWheelAt(v, time);
  if (v.parameters.model == Model::linear) {
    linear(v.parameters, s, e.roadWheel, e);
  } else {
    nonlinear(v.parameters, s, e.roadWheel, e);
  }
  return e;
}

// The state the integrator works on: the linear model moves the first three only.
void initialise(Vehicle& v) {
  stepperOf(v) = boost::numeric::odeint::make_dense_output(
      kAbsoluteTolerance, kRelativeTolerance, kMaxStep,
      boost::numeric::odeint::runge_kutta_dopri5<State>());
  // The stepper starts afresh from the vehicle's own time and state, so any part of an earlier
  // step beyond that time is dropped.
  stepperOf(v).initialize(v.state, v.time, kFirstStep);
  v.stepping = true;
}

// Holds a pointer, so the integration sees the vehicle's current steer, including a dwell that
// advance() sets between steps.
struct System {
  const Vehicle* v;
  void operator()(const State& s, State& d, double t) const { d = evaluate(*v, s, t).derivative; }
};

// Finds, by bisection on the dense output of the last step, the first time in [from, to] at
// which `crossed` holds, given that it holds at `to`.
template <typename Crossed>
double crossing(const Vehicle& v, double from, double to, Crossed crossed) {
  State s;
  stepperOf(v).calc_state(from, s);
  if (crossed(s, from)) return from;
  // `crossed` stays false at `from` and true at `to`, so the returned time is one at which it
  // holds. A 0.02 s step takes about 35 halvings to reach 1e-12 s; the count ends the loop at
  // large times, where neighbouring doubles lie further apart than that.
  for (int i = 0; i < 60 && to - from > 1e-12; ++i) {
    const double mid = 0.5 * (from + to);
    stepperOf(v).calc_state(mid, s);
    (crossed(s, mid) ? to : from) = mid;
  }
  return to;
}

constexpr std::array<std::string_view, 9> kStateNames = {"lateral velocity",
                                                         "yaw rate",
                                                         "yaw angle",
                                                         "roll angle",
                                                         "roll rate",
                                                         "front-left tyre force",
                                                         "front-right tyre force",
                                                         "rear-left tyre force",
                                                         "rear-right tyre force"};
constexpr std::array<std::string_view, 9> kStateUnits = {"m/s", "rad/s", "rad", "rad", "rad/s",
                                                         "N",   "N",     "N",   "N"};

// The state that has left every bound a car can reach, if any.
std::optional<std::size_t> runaway(const Parameters& p, const State& s) {
  // The bounds are far beyond real motion so that only divergence meets them. Yaw angle gets a
  // much wider one because it adds up over a long turn.
  const double forceBound = 100.0 * p.friction * p.mass * kGravity;
  const std::array<double, 9> bounds = {1e3,        1e3,        1e9,        1e3,       1e4,
                                        forceBound, forceBound, forceBound, forceBound};
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The finite test is needed as well, since NaN is not greater than any bound.
    if (!std::isfinite(s[i]) || std::fabs(s[i]) > bounds[i]) return i;
  }
  return std::nullopt;
}

// The state that grew most against its scale, for a message when the stepper gives up.
std::size_t largest(const Parameters& p, const State& s) {
  const double f = p.friction * p.mass * kGravity;
  // Each scale is a sizeable value for its state, which makes different units comparable. The huge
  // yaw scale keeps an angle that has merely added up from being blamed.
  const std::array<double, 9> scales = {10.0, 1.0, 1e9, 0.1, 1.0, f, f, f, f};
  std::size_t best = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!std::isfinite(s[i])) return i;
    if (std::fabs(s[i]) / scales[i] > std::fabs(s[best]) / scales[best]) best = i;
  }
  return best;
}

// Setting `failure` also stops the motion: advance() returns at once while it is set.
void fail(Vehicle& v, double time, std::size_t which, double value, const std::string& why) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", value);
  char at[32];
  std::snprintf(at, sizeof at, "%.6g", time);
  v.failure = "the vehicle model diverged at t = " + std::string(at) + " s: " + why + " (" +
              std::string(kStateNames[which]) + " " + buf + " " + std::string(kStateUnits[which]) +
              ")";
}

void sample(Vehicle& v, const State& s, double time) {
  const Evaluation e = evaluate(v, s, time);
  Peaks& p = v.peaks;
  p.lateralAcceleration = std::max(p.lateralAcceleration, std::fabs(e.lateralAcceleration));
  if (v.parameters.model == Model::nonlinear) p.roll = std::max(p.roll, std::fabs(s[kRoll]));
  p.yawRate = std::max(p.yawRate, std::fabs(s[kR]));
}

}  // namespace

// Leaves the parameters, the peaks, the recorded lift and any failure as they are.
void restart(Vehicle& v, double time) {
  v.time = time;
  v.state = State{};
  v.steer = Straight{};
  v.steerStart = time;
  v.steerFrom = 0.0;
  v.stepping = false;
  v.restartAt.reset();
}

void changed(Vehicle& v) {
  v.stepping = false;
  v.restartAt.reset();
}

void startSteer(Vehicle& v, const Steer& steer, double time) {
  // Brings the motion up to the new start under the old steer. The wheel angle is then read before
  // `steer` is replaced, and turned back into degrees because the profiles start from degrees.
  advance(v, time);
  v.steerFrom = steeringWheelAngle(v.steer, v.time - v.steerStart, v.steerFrom) / kRadiansPerDegree;
  v.steer = steer;
  v.steerStart = time;
  v.time = std::max(v.time, time);
  v.stepping = false;
  v.restartAt.reset();
}

void advance(Vehicle& v, double time) {
  // Written as a negation so that a NaN time is ignored too.
  if (v.failure || !(time > v.time)) return;
  if (!v.stepping) initialise(v);
  const System system{&v};
  if (v.restartAt) {
    // The last step went past a countersteer; until then it holds.
    if (time <= *v.restartAt) {
      stepperOf(v).calc_state(time, v.state);
      v.time = time;
      sample(v, v.state, time);
      return;
    }
    State s;
    // The state is read before initialize(), which discards the step it is interpolated from.
    stepperOf(v).calc_state(*v.restartAt, s);
    stepperOf(v).initialize(s, *v.restartAt, std::max(kFirstStep, stepperOf(v).current_time_step()));
    v.restartAt.reset();
  }
  try {
    // The stepper may already be past `time` from an earlier call. The loop then does nothing and
    // the state below is interpolated within the last step.
    while (stepperOf(v).current_time() < time) {
      const double t0 = stepperOf(v).current_time();
      stepperOf(v).do_step(system);
      const double t1 = stepperOf(v).current_time();
      const State& s1 = stepperOf(v).current_state();
      // A step that ends beyond `time` is not sampled, so the peaks do not include motion that was
      // not asked for yet.
      if (t1 <= time) sample(v, s1, t1);
      if (auto bad = runaway(v.parameters, s1)) {
        fail(v, t1, *bad, s1[*bad], "it left every bound a car can reach");
        return;
      }
      if (stepperOf(v).current_time_step() < kSmallestStep) {
        const std::size_t which = largest(v.parameters, s1);
        fail(v, t1, which, s1[which], "the integrator cannot keep its tolerance");
        return;
      }
      // The first wheel lift.
      if (!v.lift && v.parameters.model == Model::nonlinear) {
        const Evaluation end = evaluate(v, s1, t1);
        for (int w = 0; w < 4; ++w) {
          // Several wheels can lift within one step, so all four are tested and the earliest
          // crossing is kept.
          if (end.rawLoads[w] > 0.0) continue;
          const double at = crossing(v, t0, t1, [&](const State& s, double t) {
            return evaluate(v, s, t).rawLoads[w] <= 0.0;
          });
          if (!v.lift || at < v.lift->time) v.lift = Lift{w, at};
        }
      }
      // The roll-rate fishhook's countersteer: the dwell ends where the roll rate has fallen to
      // the threshold, and the motion goes on from there under the new steer.
      auto* hook = std::get_if<Fishhook>(&v.steer);
      // Only an infinite dwell starts the search. Once the countersteer is found the dwell is
      // finite, so it is found once per profile.
      if (hook && hook->rollRateThreshold && std::isinf(hook->dwell)) {
        const double peak = v.steerStart + firstPeak(*hook, v.steerFrom);
        const double sign = hook->direction < 0.0 ? -1.0 : 1.0;
        const double threshold = *hook->rollRateThreshold * kRadiansPerDegree;
        auto fallen = [&](const State& s, double) { return sign * s[kRollRate] <= threshold; };
        if (t1 >= peak && fallen(s1, t1)) {
          // Starts no earlier than the peak, because the roll rate can also be under the threshold
          // while the wheel is still on its first ramp.
          const double at = crossing(v, std::max(t0, peak), t1, fallen);
          hook->dwell = at - peak;
          // The rest of this step was integrated with the wheel still held, so it is invalid after
          // `at`. If `at` lies at or beyond `time`, the step still serves reads up to `at` and the
          // restart is left to a later call; otherwise the stepper restarts from `at` now.
          if (at >= time) {
            v.restartAt = at;
            break;
          }
          State s;
          stepperOf(v).calc_state(at, s);
          stepperOf(v).initialize(s, at, std::max(kFirstStep, stepperOf(v).current_time_step()));
        }
      }
    }
  } catch (const std::exception& e) {
    // odeint throws when repeated attempts find no acceptable step size. The vehicle's time and
    // state are written only after the loop, so a failure leaves them at the last successful read.
    const State& s = stepperOf(v).current_state();
    const std::size_t which = largest(v.parameters, s);
    fail(v, stepperOf(v).current_time(), which, s[which],
         std::string("the integrator cannot keep its tolerance: ") + e.what());
    return;
  }
  stepperOf(v).calc_state(time, v.state);
  v.time = time;
  sample(v, v.state, time);
}

Outputs outputs(const Vehicle& v) {
  // Evaluated anew from the stored state and time, so reading outputs does not move the vehicle or
  // its peaks.
  const Evaluation e = evaluate(v, v.state, v.time);
  const State& s = v.state;
  return {steeringWheelAngle(v.steer, v.time - v.steerStart, v.steerFrom),
          e.lateralAcceleration * 1000.0,
          s[kR],
          s[kYaw],
          s[kV] * 1000.0,
          v.parameters.model == Model::linear ? 0.0 : s[kRoll],
          v.parameters.model == Model::linear ? 0.0 : s[kRollRate],
          e.loads};
}

double steadyStateGain(const Parameters& p) {
  const double u = p.speed / 3.6;
  const double l = wheelbase(p);
  const double understeer =
      p.mass / l * (p.rearAxle / p.frontCornering - p.frontAxle / p.rearCornering);
  return u * u / (p.steeringRatio * (l + understeer * u * u));
}

std::optional<double> criticalSpeed(const Parameters& p) {
  const double l = wheelbase(p);
  const double understeer =
      p.mass / l * (p.rearAxle / p.frontCornering - p.frontAxle / p.rearCornering);
  if (understeer >= 0.0) return std::nullopt;
  // The speed at which L + K V^2 is zero: L = 2.8 and K = -0.007 give sqrt(400) = 20 m/s, or 72
  // km/h.
  return std::sqrt(-l / understeer) * 3.6;
}

// For the default car 652 / (80000 - 6395), about 0.0089 rad per m/s^2, or half a degree. Positive
// stiffness left over gravity, as check() demands of the nonlinear model, keeps the divisor above
// zero.
double rollGradient(const Parameters& p) {
  const double arm = rollArm(p);
  return p.sprungMass * arm /
         (p.frontRollStiffness + p.rearRollStiffness - p.sprungMass * kGravity * arm);
}

}  // namespace vehicle
