// The equations of motion: the roll plane (suspension.cpp) solved for its accelerations, the
// lateral tyre forces, yaw and the forward speed.
#include <algorithm>
#include <cmath>
#include <utility>

#include "model.h"

namespace vehicle {

namespace {

// The tilt table's tyres hold the car where it stands: each by a lateral force of its vertical
// load times the car's lateral offset over this length (a loaded tyre's lateral compliance),
// damped over this time.
constexpr double kPlatformGrip = 5e-4;    // m
constexpr double kPlatformDamping = 7e-3;  // s

// The rolling resistance fades in over this forward speed (m/s), so that a car at rest is not
// pushed backwards.
constexpr double kRollingFade = 0.1;

// The car's ground position moves along its heading.
void ground(const double* s, double u, State& d) {
  double sn, c;
  sinCos(s[kYaw], sn, c);
  d[kGroundX] = u * c - s[kV] * sn;
  d[kGroundY] = u * sn + s[kV] * c;
}

// The lateral acceleration that the crown and the side wind give every mass of the car, in its
// axes (m/s^2, y to the left), and gravity normal to the road.
double externalLateral(const Parameters& p) {
  const double wind = p.sideWind / p.mass;
  return p.crown == 0.0 ? wind : -kGravity * std::sin(crownAngle(p)) + wind;
}

// With `motion` false only what the outputs show: the steering-wheel torque, which the linear
// car's motion does not need (its wheel is always the driver's), is worked out only then.
void linear(const Parameters& p, const double* s, double delta, Evaluation& e, bool motion) {
  const double u = p.speed / 3.6;
  const double frontSlip = delta - (s[kV] + p.frontAxle * s[kR]) / u;
  const double rearSlip = -(s[kV] - p.rearAxle * s[kR]) / u;
  const double front = p.frontCornering * frontSlip + 2.0 * p.conicity;
  const double rear = p.rearCornering * rearSlip + 2.0 * p.conicity;
  e.lateralAcceleration = (front + rear) / p.mass;
  e.derivative = {};
  e.derivative[kV] = e.lateralAcceleration + externalLateral(p) - u * s[kR];
  e.derivative[kR] = (p.frontAxle * front - p.rearAxle * rear) / p.yawInertia;
  e.derivative[kYaw] = s[kR];
  ground(s, u, e.derivative);
  if (!motion) {
    // The column's torque with the road wheels' moments at their full trails.
    const double moments = -(p.pneumaticTrail + p.casterTrail) * front + 2.0 * p.plySteer;
    const double kingpin = kingpinStiffness(p);
    e.steeringTorque = -(moments - kingpin * delta) / p.steeringRatio;
  }
  const double fz = p.mass * kGravity / (2.0 * (p.frontAxle + p.rearAxle));
  e.loads = {fz * p.rearAxle, fz * p.rearAxle, fz * p.frontAxle, fz * p.frontAxle};
  e.lifts = {};
}

// A tyre's lateral force where its Magic Formula's curve is at `curve` (curveAt) and its vertical
// load (N), and conicity, a force at zero slip in proportion to the load. With `engaged`, as the
// step holds the tyre (stepper.h): on the road, the formula smooth in the load; off, nothing.
double tyreForce(const Parameters& p, const Geometry& g, int w, double curve, double load,
                 const Engaged* engaged = nullptr) {
  const double staticLoad = 0.5 * g.axleLoad[w / 2];
  if (engaged) {
    if (!engaged->tyre[w]) return 0.0;
    return lateralForce(p, curve, load, staticLoad, true) + p.conicity * load / staticLoad;
  }
  const double zeroSlip = load > 0.0 ? p.conicity * load / staticLoad : 0.0;
  return lateralForce(p, curve, load, staticLoad) + zeroSlip;
}

// Rolling resistance and air drag, N, against the forward speed.
double resistance(const Parameters& p, double u, const Contact& contact) {
  double load = 0.0;
  for (double l : contact.load) load += l;
  return p.rollingResistance * load * std::clamp(u / kRollingFade, -1.0, 1.0) +
         0.5 * kAirDensity * p.dragArea * u * std::fabs(u);
}

// Forward, in the car's yawing axes: m u' = the front tyres' lateral forces along the path
// (`along`) - resistance + F_drive + r sum(m_i y_i'), the last the yaw's share of each mass's
// lateral motion (`momentum`, m v of a rigid car; the body's roll adds -m_s e cos(phi) phi'
// to it). What a driver holding the speed gives to hold it, N: the forward force, negated,
// that the car coasts under.
double drive(const Parameters& p, const double* s, double along, double momentum,
             const Contact& contact) {
  return -(along - resistance(p, s[kU], contact) + momentum * s[kR]);
}

// Gravity in the road's axes (y, z), m/s^2: tilted on the platform, or across a crowned road
// (with the side wind's share, which acts on every mass alike).
std::pair<double, double> gravity(const Vehicle& v, double time) {
  if (!v.onPlatform) {
    const Parameters& p = v.parameters;
    return {externalLateral(p), p.crown == 0.0 ? -kGravity : -kGravity * std::cos(crownAngle(p))};
  }
  const double tilt = tiltAt(v, time);
  return {-kGravity * std::sin(tilt), -kGravity * std::cos(tilt)};
}

void nonlinear(const Vehicle& v, const Geometry& g, const double* s, double time, Evaluation& e,
               bool motion, const Engaged* engaged, const WheelSlips* known) {
  const Parameters& p = v.parameters;
  const double u = s[kU];
  const Coordinates c = coordinates(s);
  const Bodies b = bodies(g, c);
  const auto [gy, gz] = gravity(v, time);

  MassMatrix mass;
  Vector8 q{};
  if (motion) inertia(g, b, gy, gz, mass, q);
  e.stops = StopDepths{};
  suspensionForces(p, g, c, q, &e.stops, engaged, &e.gaps);
  const double momentum = lateralMomentum(g, c, b);
  Contact contact;
  tyreContact(p, g, c, b, q, contact, engaged, &e.gaps);
  e.loads = contact.load;
  e.lifts = contact.lift;

  State& d = e.derivative;
  d = {};
  double delta = e.roadWheel;
  // The kingpin moments turn the road wheels with the hands off; with the driver's input they
  // give the steering-wheel torque, which only the outputs show.
  if (!v.onPlatform && (handsOff(v) || !motion)) {
    // The road wheels' kingpin moments, from the tyres' forces at their lagging slips.
    FrontTyre tyres[2];
    for (int w = 0; w < 2; ++w) {
      const double staticLoad = 0.5 * g.axleLoad[0];
      const double peak = peakForce(p, contact.load[w], staticLoad);
      const double curve = curveAt(p, g.tyreCurve[0], s[kFl + w]);
      tyres[w] = {tyreForce(p, g, w, curve, contact.load[w]), peak, contact.load[w],
                  staticLoad};
    }
    const double moments = tyreMoments(p, tyres[0], tyres[1]);
    const double kingpin = kingpinStiffnessAt(p, contact.load[0] + contact.load[1]);
    if (handsOff(v)) {
      delta = freeRoadWheel(p, s[kWheel], moments, kingpin);
      e.roadWheel = delta;
      d[kWheel] = s[kWheelRate];
      d[kWheelRate] = freeWheelAcceleration(p, s[kWheel], s[kWheelRate], delta);
    }
    e.steeringTorque = -(moments - kingpin * delta) / p.steeringRatio;
  }
  double front = 0.0, rear = 0.0, along = 0.0;  // N: lateral forces, and the front's drag
  double lateralPower = 0.0;  // W, of the lateral forces in the roll plane
  if (v.onPlatform) {
    // Held as the body's reference point moves on the platform: each tyre's share of the
    // holding force is its share of the vertical load, as a tyre's grip is.
    for (int w = 0; w < 4; ++w) {
      const double force =
          -contact.load[w] * (s[kY] + kPlatformDamping * s[kV]) / kPlatformGrip;
      (w < 2 ? front : rear) += force;
      for (int k = 0; k < kCoordinates; ++k) q[k] += force * contact.lateral[w / 2][k];
    }
  } else {
    const bool instant = p.relaxationLength < kInstantRelaxation;
    const auto [frontSlip, rearSlip, relax] = known ? *known : wheelSlips(p, s, delta);
    double sinDelta, cosDelta;
    sinCos(delta, sinDelta, cosDelta);
    for (int axle = 0; axle < 2; ++axle) {
      double lateral = 0.0;  // the axle's two tyres', along the road
      const double wheelSlip = axle == 0 ? frontSlip : rearSlip;
      // Both tyres of an axle run at one slip while nothing sets them apart (they follow the
      // same wheel's slip from the same start): the curve there is worked out once.
      double lastSlip = NAN, curve = 0.0;
      for (int w = 2 * axle; w < 2 * axle + 2; ++w) {
        // The slip lags the wheel's over the relaxation length (the carcass's lateral
        // deflection builds up as it rolls); the force is the tyre's at that slip and its
        // present load.
        const double slip = instant ? wheelSlip : s[kFl + w];
        if (!instant) d[kFl + w] = relax * (wheelSlip - slip);
        if (!(slip == lastSlip)) curve = curveAt(p, g.tyreCurve[axle], slip);
        lastSlip = slip;
        const double force = tyreForce(p, g, w, curve, contact.load[w], engaged);
        if (axle == 0) along -= force * sinDelta;
        lateral += axle == 0 ? force * cosDelta : force;
      }
      (axle == 0 ? front : rear) += lateral;
      // Both tyres of an axle push on the same material point of it.
      const Vector8& at = contact.lateral[axle];
      double moves = 0.0;  // the contact's lateral velocity
      for (int k = 0; k < kCoordinates; ++k) {
        q[k] += lateral * at[k];
        moves += at[k] * c.rate[k];
      }
      lateralPower += lateral * moves;
    }
  }
  e.lateralAcceleration = (front + rear) / g.mass;
  if (!motion) {
    if (!v.onPlatform && p.drive == Drive::hold) {
      e.driveForce = drive(p, s, along, momentum, contact);
    }
    if (!v.onPlatform) {
      // The tyres' power on the car: along its path, in yaw and in the roll plane.
      e.tyrePower = u * along + s[kR] * (p.frontAxle * front - p.rearAxle * rear) + lateralPower;
      e.resistance = resistance(p, u, contact);
    }
    return;
  }
  if (!solve(mass, q)) q = {};  // a mass matrix that is not positive: no motion is taken

  // The roll plane.
  // The state holds the roll plane's positions after y, then their rates, in coordinate order.
  static_assert(kRollR - kZs == cRollR - cZs && kRollRRate - kZsRate == cRollR - cZs);
  d[kY] = s[kV];
  for (int k = 0; k < kCoordinates - cZs; ++k) {
    d[kZs + k] = s[kZsRate + k];
    d[kZsRate + k] = q[cZs + k];
  }
  if (v.onPlatform) {
    d[kV] = q[cY];
    return;
  }
  d[kV] = q[cY] - u * s[kR];
  d[kR] = (p.frontAxle * front - p.rearAxle * rear) / p.yawInertia;
  d[kYaw] = s[kR];
  ground(s, u, d);
  const double forward = -drive(p, s, along, momentum, contact);
  if (p.drive == Drive::hold) {
    e.driveForce = -forward;
  } else {
    d[kU] = forward / g.mass;
  }
}

}  // namespace

WheelSlips wheelSlips(const Parameters& p, const double* s, double roadWheel) {
  const double u = s[kU], front = s[kV] + p.frontAxle * s[kR], rear = s[kV] - p.rearAxle * s[kR];
  // Driving forwards, the angles' tangents are the lateral over the forward velocity.
  const bool forwards = u > 0.0;
  return {roadWheel - (forwards ? std::atan(front / u) : std::atan2(front, u)),
          -(forwards ? std::atan(rear / u) : std::atan2(rear, u)), relaxationRate(p, s)};
}

double relaxationRate(const Parameters& p, const double* s) {
  const double u = s[kU];
  return std::max(std::sqrt(u * u + s[kV] * s[kV]), kSlowestRelaxation) / p.relaxationLength;
}

std::array<double, 2> restoring(const Vehicle& v, const Geometry& g, const double* s,
                                double time) {
  if (v.parameters.model == Model::linear) return {1.0, 1.0};
  const Coordinates c = coordinates(s);
  const auto [gy, gz] = gravity(v, time);
  return restoringMoments(g, c, gy, gz);
}

Geometry geometry(const Parameters& p, double gravity) {
  Geometry g;
  const double l = p.frontAxle + p.rearAxle;
  g.mass = p.mass;
  const double unsprung = std::max(p.mass - p.sprungMass, kLeastUnsprungShare * p.mass);
  g.sprung = p.mass - unsprung;
  g.share = {p.rearAxle / l, p.frontAxle / l};
  g.track = {p.frontTrack, p.rearTrack};
  g.rollCentre = {p.frontRollCentre, p.rearRollCentre};
  g.rollStiffness = {p.frontRollStiffness, p.rearRollStiffness};
  g.rollDamping = {p.frontRollDamping, p.rearRollDamping};
  g.rideRate = {p.frontRideRate, p.rearRideRate};
  g.rideDamping = {p.frontRideDamping, p.rearRideDamping};
  g.wheelRadius = p.wheelRadius;
  g.bodyInertia = p.rollInertia;
  g.pitchInertia = p.pitchInertia;
  g.station = {p.frontAxle, -p.rearAxle};
  for (int a = 0; a < 2; ++a) {
    g.unsprung[a] = unsprung * g.share[a];
    g.sprungShare[a] = g.sprung * g.share[a];
    g.axleInertia[a] = g.unsprung[a] * 0.25 * g.track[a] * g.track[a];
    g.preload[a] = g.sprungShare[a] * gravity;
    g.axleLoad[a] = (g.sprungShare[a] + g.unsprung[a]) * gravity;
    g.staticDeflection[a] = 0.5 * g.axleLoad[a] / p.tyreStiffness;
    g.tyreCurve[a] =
        curveShape(p, 0.5 * (a == 0 ? p.frontCornering : p.rearCornering), 0.5 * g.axleLoad[a]);
    // A fifth of the critical damping of a wheel on its stop.
    g.stopDamping[a] = p.stopDamping * 2.0 * std::sqrt(p.stopStiffness * 0.5 * g.unsprung[a]);
    g.stopLag[a] = g.stopDamping[a] / p.stopStiffness;
  }
  g.tyreLag = p.tyreDamping / p.tyreStiffness;
  g.rollAxis = p.frontRollCentre * g.share[0] + p.rearRollCentre * g.share[1];
  g.arm = p.cgHeight - g.rollAxis;
  return g;
}

double driverWheelAt(const Vehicle& v, double time) {
  return steeringWheelAngle(v.steer, time - v.steerStart, v.steerFrom) + v.steeringOffset;
}

double wheelAt(const Vehicle& v, const double* state, double time) {
  return handsOff(v) ? state[kWheel] : driverWheelAt(v, time);
}

double tiltAt(const Vehicle& v, double time) {
  if (!v.onPlatform) return 0.0;
  return std::clamp(v.tiltRate * (time - v.tiltStart), 0.0, v.tiltMax);
}

namespace {

void evaluateWith(const Vehicle& v, const Geometry& g, const double* state, double time,
                  Evaluation& e, bool motion, const Engaged* engaged) {
  // The driver's input fixes the road wheels at the input over the ratio; with the hands off
  // the nonlinear car's steering system turns them.
  e.roadWheel = v.onPlatform || handsOff(v)
                    ? 0.0
                    : driverWheelAt(v, time) / v.parameters.steeringRatio;
  e.driveForce = 0.0;
  e.steeringTorque = 0.0;
  if (v.parameters.model == Model::linear) {
    linear(v.parameters, state, e.roadWheel, e, motion);
  } else {
    nonlinear(v, g, state, time, e, motion, engaged, nullptr);
  }
}

}  // namespace

void evaluate(const Vehicle& v, const Geometry& g, const double* state, double time,
              Evaluation& e, bool motion) {
  evaluateWith(v, g, state, time, e, motion, nullptr);
}

void evaluate(const Vehicle& v, const Geometry& g, const double* state, double time,
              Evaluation& e, const Engaged& engaged) {
  evaluateWith(v, g, state, time, e, true, &engaged);
}

void evaluate(const Vehicle& v, const Geometry& g, const double* state, double time,
              Evaluation& e, const Engaged& engaged, const WheelSlips& slips, double roadWheel) {
  e.roadWheel = roadWheel;
  e.driveForce = 0.0;
  e.steeringTorque = 0.0;
  nonlinear(v, g, state, time, e, true, &engaged, &slips);
}

}  // namespace vehicle
