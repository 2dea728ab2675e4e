// Closed forms of the car, for the checks an engineer makes against the simulated car and for
// the figures printed beside its results.
//
// Contract:
//   - Every function takes the car's values alone and gives what its comment says, in the unit
//     it names; docs/zelto-host.md derives each one.
//   - Lateral accelerations are in g where the comment says so, else in m/s^2.
#pragma once

#include <optional>

#include "parameters.h"

namespace vehicle {

// The linear model's steady-state lateral acceleration per steering-wheel angle, (m/s^2) per rad:
// V^2 / (ratio * (L + K V^2)), with L the wheelbase and K = m/L * (b/Cf - a/Cr) the understeer
// gradient.
double steadyStateGain(const Parameters& p);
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
// The quasi-static lateral acceleration, in g, at which both inner wheels of the suspended car
// have lifted, on a road whose gravity normal to it is `gravity` (m/s^2; the lateral
// acceleration is in units of it).
double liftThreshold(const Parameters& p, double gravity = 9.80665);
// The tilt-table angle, deg, at which that threshold is reached: tan(angle) = liftThreshold(p,
// g cos(angle)).
double tiltThresholdAngle(const Parameters& p);

}  // namespace vehicle
