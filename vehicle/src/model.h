// The car's equations, shared by its parts: the quantities derived from the parameters, one
// evaluation of the equations at a state, and the roll-plane kinematics.
#pragma once

#include <vehicle/vehicle.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace vehicle {

inline constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

// The sine and the cosine of an angle, taken together.
inline void sinCos(double angle, double& sine, double& cosine) {
  ::sincos(angle, &sine, &cosine);
}
inline constexpr double kGravity = 9.80665;  // m/s^2
inline constexpr double kAirDensity = 1.2;   // kg/m^3

// A relaxation length below this (m) makes the tyres' lag at most 1 ms (at the slowest ground
// speed the relaxation runs at, 0.5 m/s), below anything the car's motion shows: the lateral
// forces are taken at their steady value, and no time step has to follow the lag.
inline constexpr double kInstantRelaxation = 5e-4;
// Below this ground speed the tyres' relaxation runs at it (m/s).
inline constexpr double kSlowestRelaxation = 0.5;

// Below this share of the whole mass the wheels are not carried by the model on their own: a
// sprung mass above (1 - share) * mass is taken at that.
inline constexpr double kLeastUnsprungShare = 0.02;

// Quantities that follow from the parameters. Axle 0 is the front, 1 the rear.
struct Geometry {
  double mass = 0.0, sprung = 0.0;        // kg
  std::array<double, 2> share{};          // of the static load on each axle (b/L, a/L)
  std::array<double, 2> unsprung{};       // kg, each axle's wheels
  std::array<double, 2> sprungShare{};    // kg, of the body on each axle
  std::array<double, 2> track{};          // m
  std::array<double, 2> rollCentre{};     // m above the ground
  std::array<double, 2> rollStiffness{}, rollDamping{}, rideRate{}, rideDamping{};
  std::array<double, 2> axleInertia{};    // kg m^2, each axle's roll inertia
  std::array<double, 2> preload{};        // N, each axle's ride springs at the static position
  std::array<double, 2> axleLoad{};       // N, static load of the axle on the road
  std::array<double, 2> staticDeflection{};  // m, of one tyre of each axle
  double rollAxis = 0.0;  // m, height of the roll axis under the centre of gravity
  double arm = 0.0;       // m, the body's centre of gravity above it
  double wheelRadius = 0.0;
  double bodyInertia = 0.0;  // kg m^2, the body's roll inertia about its centre of gravity
  double pitchInertia = 0.0;  // kg m^2, the body's pitch inertia about its centre of gravity
  std::array<double, 2> station{};  // m, each axle ahead of the centre of gravity (a, -b)
  std::array<double, 2> stopDamping{};  // N s/m, of a wheel's stop
  std::array<double, 2> tyreCurve{};    // 1/rad, B of each axle's tyres' Magic Formula
  double tyreLag = 0.0;                 // s, a tyre's damping over its stiffness
  std::array<double, 2> stopLag{};      // s, a stop's
};
Geometry geometry(const Parameters& p, double gravity = kGravity);

// How far each wheel has pressed into its bump and its rebound stop (m, 0 off them).
struct StopDepths {
  std::array<double, 4> bump{}, rebound{};
};

// How far each contact is from pushing (pushGap, tyres.cpp), m: positive exactly while it
// pushes. A step integrates the contacts as they are at its start; it ends where one of these
// changes sign.
struct Gaps {
  std::array<double, 4> tyre{}, bump{}, rebound{};
};

struct Engaged;

// What the equations give at one state.
struct Evaluation {
  State derivative{};
  double lateralAcceleration = 0.0;  // m/s^2, of the whole car's centre of gravity
  double roadWheel = 0.0;            // rad
  std::array<double, 4> loads{};     // N
  std::array<double, 4> lifts{};     // m, contact point above the road
  double driveForce = 0.0;           // N
  double steeringTorque = 0.0;       // N m, in the column at the steering wheel
  StopDepths stops;                  // how far each wheel is into its stops
  Gaps gaps;
  // Only with `motion` false:
  double tyrePower = 0.0;   // W, of the tyres' forces on the car
  double resistance = 0.0;  // N, rolling resistance and air drag
};
// Gravity's moment about each side's contact line at a state, positive while it brings the car
// back (left, right), N m; the car has rolled over once one of them is no longer positive.
std::array<double, 2> restoring(const Vehicle& v, const Geometry& g, const double* state,
                                double time);

// The slip angles the wheels run at (rad) in a state, front and rear, with the road wheels at
// `roadWheel` (rad), and the rate (1/s) at which the tyres' lagging slips follow them: ground
// speed (at least kSlowestRelaxation) over the relaxation length.
struct WheelSlips {
  double front = 0.0, rear = 0.0, relax = 0.0;
};
WheelSlips wheelSlips(const Parameters& p, const double* state, double roadWheel);
// That rate alone, 1/s.
double relaxationRate(const Parameters& p, const double* state);

// The steering-wheel angle the driver's input gives at `time` (rad), the offset included.
double driverWheelAt(const Vehicle& v, double time);
// The steering-wheel angle at `time` in `state` (rad): the driver's, or with the hands off the
// wheel's own.
double wheelAt(const Vehicle& v, const double* state, double time);
// The platform's tilt at `time` (rad), 0 off the platform.
double tiltAt(const Vehicle& v, double time);
// With `motion` false only what the outputs show (loads, lifts, lateral acceleration, drive
// force), not the derivative, which takes the most work.
void evaluate(const Vehicle& v, const Geometry& g, const double* state, double time,
              Evaluation& e, bool motion = true);
// The same with the contacts held as `engaged` says: each one pushes (or pulls) by its stiffness
// and damping, or gives nothing, wherever the parts are (a step's contacts, stepper.h).
void evaluate(const Vehicle& v, const Geometry& g, const double* state, double time,
              Evaluation& e, const Engaged& engaged);
// The same for a car driven by the driver's input (hands on, off the platform) at a state whose
// wheels' slips at road-wheel angle `roadWheel` (driverWheelAt over the ratio, at `time`) are
// already known: the additive stepper's stages (stepper.h), which work them out first.
void evaluate(const Vehicle& v, const Geometry& g, const double* state, double time,
              Evaluation& e, const Engaged& engaged, const WheelSlips& slips, double roadWheel);

// ---- Parameters (parameters.cpp) ----
// A value as the car's messages show it (six significant digits).
std::string text(double v);

// ---- Tyres (tyres.cpp) ----
// The Magic Formula lateral force's peak at a vertical load, N, never negative.
double peakForce(const Parameters& p, double load, double staticLoad);
// The same as its formula runs on below a load of nothing (a tyre held on the road over a step,
// whose load may pass nothing before the step ends where it did), so that it is smooth there.
double heldPeakForce(const Parameters& p, double load, double staticLoad);
// The Magic Formula's B (1/rad) of a tyre whose cornering stiffness at its static load is
// `cornering` (N/rad): the same for both tyres of an axle.
double curveShape(const Parameters& p, double cornering, double staticLoad);
// The Magic Formula's curve at a slip angle (rad) on the curve of that shape, sin(C atan(B
// alpha)): the share of its peak the force is.
double curveAt(const Parameters& p, double shape, double slip);
// The steady lateral force at a vertical load where the curve is at `curve`; `held`: on the held
// peak.
double lateralForce(const Parameters& p, double curve, double load, double staticLoad,
                    bool held = false);
// A compliance that pushes only: k x + c x' while that is positive and x > 0, else 0.
double pushOnly(double stiffness, double damping, double penetration, double rate);
// How far such a compliance is from pushing: the smaller of its penetration and the
// penetration its force is worth, x + (c / k) x'; positive exactly where it pushes. `lag` is
// c / k, s.
inline double pushGap(double lag, double penetration, double rate) {
  const double worth = penetration + lag * rate;
  return penetration < worth ? penetration : worth;
}

// ---- The steering system (steering_system.cpp) ----
// The road's cross-slope angle (rad), positive falling to the right.
double crownAngle(const Parameters& p);
// A front tyre's pneumatic trail (m) at its lateral force and the force's peak: the trail at
// zero slip, falling as (1 - (F / peak)^2) to nothing at saturation.
double pneumaticTrail(const Parameters& p, double force, double peak);
// The road wheels' kingpin moments that do not depend on their angle (N m, positive
// counter-clockwise seen from above): each front tyre's lateral force times its pneumatic and
// caster trails, against it, and its ply-steer moment.
struct FrontTyre {
  double force = 0.0;  // N, lateral, in the wheel's axes
  double peak = 0.0;   // N, the force's limit at the tyre's load
  double load = 0.0;   // N, vertical
  double staticLoad = 0.0;
};
double tyreMoments(const Parameters& p, const FrontTyre& left, const FrontTyre& right);
// The kingpin inclination's weight-jacking stiffness at the front loads (N m/rad).
double kingpinStiffnessAt(const Parameters& p, double frontLoad);
// The road-wheel angle (rad) that the column holds with the hands off: the column's torque
// balances the kingpin moments, `moments` - kingpin * delta, on the massless road wheels.
double freeRoadWheel(const Parameters& p, double wheel, double moments, double kingpin);
// The steering wheel's angular acceleration with the hands off (rad/s^2).
double freeWheelAcceleration(const Parameters& p, double wheel, double rate, double roadWheel);

// ---- Steering (steering.cpp) ----
// When a roll-rate fishhook reaches its first peak, seconds after its start.
double firstPeak(const Fishhook& f, double from);
// Where an input has a kink (its rate changes) or a jump, s.
struct Kink {
  double time = 0.0;
  bool jump = false;
};
// The kinks of a steering profile that starts at `from` degrees, s after its start, rising
// (a roll-rate fishhook's only up to its first peak, while its dwell is open).
std::vector<Kink> kinks(const Steer& steer, double from);

}  // namespace vehicle

namespace vehicle {

// ---- The roll plane (suspension.cpp) ----
// Generalised coordinates of the roll plane: the body's lateral position (of its reference
// point on the roll axis), body heave, roll and pitch, front suspension extension and axle
// roll, rear suspension extension and axle roll; `rate` holds their time derivatives.
inline constexpr int kCoordinates = 8;
using Vector8 = std::array<double, kCoordinates>;
enum Coordinate { cY, cZs, cRoll, cPitch, cSf, cRollF, cSr, cRollR };
inline constexpr int extensionOf(int axle) { return axle == 0 ? cSf : cSr; }
inline constexpr int rollOf(int axle) { return axle == 0 ? cRollF : cRollR; }

struct Coordinates {
  Vector8 q{}, rate{};
  // Sines and cosines of the body's and the axles' roll.
  double sinPhi = 0.0, cosPhi = 1.0;
  std::array<double, 2> sinTh{}, cosTh{1.0, 1.0};
  // Of each axle's roll on the body, phi - th.
  std::array<double, 2> sinRel{}, cosRel{1.0, 1.0};
  void angles();
};
// The roll-plane coordinates of a state.
Coordinates coordinates(const double* state);

// A point of the roll plane (m, in the road's axes): its position, its Jacobian (the
// derivatives of y and z by the coordinates) and its velocity terms (the acceleration at zero
// coordinate accelerations, m/s^2).
struct Point {
  double y = 0.0, z = 0.0;
  Vector8 jy{}, jz{};
  double by = 0.0, bz = 0.0;
};
// The body's centre of gravity and an axle's centre.
Point bodyCentre(const Geometry& g, const Coordinates& c);
Point axleCentre(const Geometry& g, const Coordinates& c, int axle);
// Both, at one state, for the parts below that each need them (the overloads without it work
// them out).
struct Bodies {
  Point body;
  std::array<Point, 2> axle;
};
Bodies bodies(const Geometry& g, const Coordinates& c);

// Generalised forces, and what the contact shows.
// tyreContact() sets all of it; a Contact is left as it is made, unset, for it.
struct Contact {
  std::array<double, 4> load;  // N, vertical
  std::array<double, 4> lift;  // m, contact point above the road
  // A lateral force's generalised force per newton, on either tyre of each axle (both push on
  // the same material point of it).
  std::array<Vector8, 2> lateral;
};
// Which contacts count as engaged, for the static equilibrium's active sets and for a step of
// the motion: an engaged tyre or stop pushes (or pulls) by its stiffness wherever the parts
// are, one that is not gives nothing.
struct Engaged {
  std::array<bool, 4> tyre{};
  std::array<int, 4> stop{};  // 0 none, 1 the bump stop, 2 the rebound stop
};
// The springs, dampers and stops between body and axles, added to Q; without `engaged`, each
// stop pushes once it is touched.
void suspensionForces(const Parameters& p, const Geometry& g, const Coordinates& c, Vector8& q,
                      StopDepths* stops = nullptr, const Engaged* engaged = nullptr,
                      Gaps* gaps = nullptr);
// The tyres' vertical forces, added to Q, and where the contact points are; without `engaged`,
// each tyre pushes while it is deflected.
void tyreContact(const Parameters& p, const Geometry& g, const Coordinates& c, Vector8& q,
                 Contact& out, const Engaged* engaged = nullptr);
void tyreContact(const Parameters& p, const Geometry& g, const Coordinates& c, const Bodies& b,
                 Vector8& q, Contact& out, const Engaged* engaged = nullptr,
                 Gaps* gaps = nullptr);
// Every contact's gap at a state, and which contacts push there.
Gaps gaps(const Parameters& p, const Geometry& g, const Coordinates& c);
Engaged engagedBy(const Gaps& gaps);
// The mass matrix and the velocity terms (moved to the right-hand side), and gravity (gy, gz)
// as generalised forces, added to Q.
void inertia(const Geometry& g, const Coordinates& c, double gy, double gz,
             std::array<Vector8, kCoordinates>& mass, Vector8& q);
// The mass matrix in its blocks: the body's four coordinates (y, zs, phi, pitch) among
// themselves (`body`, its upper triangle), each axle's two (extension, roll) among themselves
// (`axle`: ss, s th, th th) and with the body's (`coupling`, a row per body coordinate); the
// two axles do not couple.
// inertia() sets every entry these name (the body's lower triangle is not read); a MassMatrix
// is left as it is made, unset, for it.
struct MassMatrix {
  std::array<std::array<double, 4>, 4> body;
  std::array<std::array<std::array<double, 2>, 4>, 2> coupling;
  std::array<std::array<double, 3>, 2> axle;
};
void inertia(const Geometry& g, const Bodies& b, double gy, double gz, MassMatrix& mass,
             Vector8& q);
// Solves mass x = q in place; false when the matrix is not positive definite.
bool solve(const MassMatrix& mass, Vector8& q);
// The roll plane's lateral momentum, the sum of each mass times its lateral velocity (kg m/s).
double lateralMomentum(const Geometry& g, const Coordinates& c);
double lateralMomentum(const Geometry& g, const Coordinates& c, const Bodies& b);
// Gravity's moment about each side's outer contact line (left, right), positive while it
// restores.
std::array<double, 2> restoringMoments(const Geometry& g, const Coordinates& c, double gy,
                                       double gz);

// What the roll plane holds, J (Energy's parts, outputs.h).
struct Stored {
  double kinetic = 0.0;  // of the roll plane's motion
  double gravity = 0.0;  // above the static position
  double springs = 0.0, stops = 0.0, tyres = 0.0;
};
Stored stored(const Parameters& p, const Geometry& g, const Coordinates& c, double gy, double gz);

// ---- The integration (integration.cpp, stepper.cpp) ----
// What the integration of the motion has taken since the car was made: steps accepted and
// rejected, evaluations of the equations, and steps that ended where a contact changed.
struct StepCounts {
  long steps = 0, rejected = 0, evaluations = 0, contacts = 0;
};
StepCounts stepCounts(const Vehicle& v);

// ---- The car's modes (modes.cpp) ----
// The largest magnitude of the car's linear modes about the contacts engaged, 1/s: each wheel
// hopping on its tyre, ride spring and stops, each axle rolling on its roll spring and contacts,
// the steering wheel on its column with the hands off; the tyres' lag aside.
double fastestMode(const Vehicle& v, const Geometry& g, const Engaged& contacts);
// The longest step an explicit method keeps those modes stable at (s): `reach` gives how far
// its stability region reaches along a ray from the origin at an angle (rad, pi/2 to pi) from
// the positive real axis; with `lag`, the tyres' lag too.
double stableStep(const Vehicle& v, const Geometry& g, const Engaged& contacts,
                  double (*reach)(double angle), bool lag);
// The tyres' lag rate at the car's present ground speed, V / sigma (1/s); 0 where the tyres do
// not lag (instant, on the platform, the linear car).
double lagRate(const Vehicle& v);

}  // namespace vehicle
