// Closed forms of the car, for the checks an engineer makes against the simulated car and for
// the figures printed beside its results.
//
// Contract:
//   - Every function takes the car's values alone and gives what its comment says, in the unit
//     it names; docs/zelto-host.md derives each one.
//   - Lateral accelerations are in g where the comment says so, else in m/s^2.
#pragma once

#include <array>
#include <optional>

#include "parameters.h"

namespace vehicle {

// The linear model's steady-state lateral acceleration per steering-wheel angle, (m/s^2) per rad:
// V^2 / (ratio * (L + K V^2)), with L the wheelbase and K = m/L * (b/Cf - a/Cr) the understeer
// gradient.
double steadyStateGain(const Parameters& p);
// The steering-wheel angle, deg, at which the car turns steadily at the lateral acceleration
// `acceleration` (g; positive to the left, negative to the right: a negative angle) at its
// `speed`: for the linear model ratio * A / gain; for the
// nonlinear car from the wheel loads of its exact static equilibrium in that turn (`cornering`)
// and its tyres' steady forces on them: each axle carries its share of m A (b/L front, a/L
// rear), its slip angle is where its two tyres' forces add up to that share, and the road wheels
// turn by the front slip less the rear one plus the path's L A / u^2; the tyres' conicity is
// theirs. The road's crown and a side wind, which a steady turn on a flat, calm road does not
// meet, are left out. nullopt where the tyres cannot carry the turn or the car lifts a wheel pair
// before it.
std::optional<double> steadySteeringWheelAngle(const Parameters& p, double acceleration);
// The time, s, by which the lateral acceleration lags the steady state of the steering-wheel
// angle reached while the wheel turns at a constant rate: -G'(0)/G(0) of the linear model's
// transfer function G from road-wheel angle to lateral acceleration; the nonlinear car's tyres
// add their relaxation lag sigma/u.
double rampLag(const Parameters& p);
// The linear model's critical speed in km/h, above which its motion grows without bound;
// nullopt for a car that understeers or is neutral.
std::optional<double> criticalSpeed(const Parameters& p);
// The steady body roll angle per lateral acceleration, rad per m/s^2, on all four wheels, with
// the roll compliance of the springs and of the tyres.
double rollGradient(const Parameters& p);
// The whole car's centre of gravity height (sprung mass at cg_height, the rest at wheel-centre
// height), m, and its static stability factor T / (2 h), with T the mean track.
double wholeCgHeight(const Parameters& p);
double staticStabilityFactor(const Parameters& p);
// The suspended car's lift thresholds from its exact static equilibrium (equilibrium.cpp): the
// roll plane of the simulated car at rest in it, with its stops, tyre compliance and the angles
// as large as they come, followed as the load rises from nothing: the steady lateral
// acceleration, in g, of a car turning left on a road whose gravity is `gravity` (m/s^2; the
// acceleration is in units of it), or the tilt, deg, of a platform tilting left side up.
//
// The threshold is one of two events, and says which:
//   - bothInnerWheels: both inner (uphill) wheels have unloaded, on the equilibria the car goes
//     through as the load rises (where it leaves one for another further over, onto its stops,
//     it does so at `leavesBranch`); there its centre of gravity stands over its outer wheels;
//   - noEquilibrium: past the threshold the car has no equilibrium near the one it stands in,
//     nor any further over before both inner wheels are off: it rolls over with an inner wheel
//     still down. For a car whose rear carries little of the roll stiffness this is where its
//     front inner wheel lifts (firstWheel 0, firstLift == value): from there the car turns about
//     the line from its front outer wheel to its rear roll centre, held by the rear roll springs
//     alone.
enum class ThresholdKind { bothInnerWheels, noEquilibrium };
struct Threshold {
  double value = 0.0;  // g or deg
  ThresholdKind kind = ThresholdKind::bothInnerWheels;
  int firstWheel = 0;       // the first inner wheel to unload: 0 front-left, 2 rear-left
  double firstLift = 0.0;   // g or deg, where it unloaded
  std::optional<double> leavesBranch;  // g or deg
  std::array<double, 4> loads{};       // N, each wheel's at the threshold
  double roll = 0.0;                   // rad, the body's there
};
Threshold turningThreshold(const Parameters& p, double gravity = 9.80665);
Threshold tiltThreshold(const Parameters& p);
// Their values alone.
double liftThreshold(const Parameters& p, double gravity = 9.80665);
double tiltThresholdAngle(const Parameters& p);
// The same thresholds from the roll plane's equations linear in the small angles about the
// static position, without the stops: the simple formulas, for comparison.
double linearLiftThreshold(const Parameters& p, double gravity = 9.80665);
double linearTiltThresholdAngle(const Parameters& p);

// The car at rest in its roll plane (equilibrium.cpp), under a steady lateral acceleration (in
// g, to the left: the tyres carry the axles' shares of it) or on a platform tilted left side up
// (deg; the tyres hold it by their shares of the load): each wheel's vertical load (N), the
// body's roll (rad) and how far each wheel is into its bump and rebound stops (m); nullopt past
// the threshold, where there is no equilibrium. The state is the first the car reaches as the
// load rises from nothing (on its stops, past a fold of its first equilibrium).
struct StaticState {
  std::array<double, 4> loads{};
  double roll = 0.0;
  std::array<double, 4> bumpDepth{}, reboundDepth{};
};
std::optional<StaticState> cornering(const Parameters& p, double acceleration);
std::optional<StaticState> tilted(const Parameters& p, double angle);

}  // namespace vehicle
