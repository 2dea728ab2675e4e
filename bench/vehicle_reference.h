// The floor of the built-in car's integration: a plain Dormand-Prince 5(4) integrator of the
// car's own equations (vehicle::evaluate, the derivative only), written for the benchmark. It
// carries what a run of the car needs to give the same motion and nothing else: the roll-rate
// fishhook's countersteer (the input depends on the motion) and the end of the motion at a
// rollover or a spin-out; no loads, lifts, peaks or other events.
//
// Contract:
//   - integrate() runs the car `start` (its values, steering input and state at its time; the
//     forward speed from `speed`) through the given output times, which rise, and gives its
//     state at each one reached, with the count of the equations' evaluations and of the steps.
//   - The step controller is the classic one of the Dormand-Prince codes: the error in the
//     root mean square over the states of err_i / (atol + rtol max(|x0_i|, |x1_i|)), a step
//     accepted at an error of at most 1, the next step from the error with PI stabilisation
//     (exponents 0.17 and 0.04, safety 0.9, between 0.2 and 10 times the last); no largest
//     step. Outputs come from the method's continuous extension (fourth order).
//   - With `kinks`, steps end on the given times (a converged run's way to take the input's
//     kinks; the plain floor has none and steps across them under error control).
#pragma once

#include <vector>

#include <vehicle/vehicle.h>

namespace reference {

struct Options {
  double absolute = 1e-6;
  double relative = 1e-5;
  double firstStep = 1e-4;  // s
  std::vector<double> kinks;
};

struct Run {
  std::vector<vehicle::State> outputs;  // one per output time reached
  double end = 0.0;                     // s, where the motion ended (the last output time if it
                                        // ran through)
  long evaluations = 0;
  long steps = 0;
  long rejected = 0;
};

Run integrate(vehicle::Vehicle start, const std::vector<double>& times, const Options& options);

// The kinks of a fishhook that starts at `from` degrees at time 0 (s): where it reaches each
// angle and leaves it. With a roll-rate threshold (dwell infinite) only the first peak.
std::vector<double> fishhookKinks(const vehicle::Fishhook& f, double from = 0.0);

}  // namespace reference
