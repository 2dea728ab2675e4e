// The tilt table: the car at rest on a platform whose tilt rises slowly until both uphill
// wheels have lifted, then held there.
//
// Contract:
//   - tiltTable() runs the nonlinear car of the given values (a linear car's values included)
//     at rest on the platform; angles in degrees.
#pragma once

#include <optional>
#include <string>

#include "parameters.h"

namespace vehicle {

// The platform rises until both uphill wheels have no load (`angle`; a rollover with them
// within 1 % of their static loads counts as that), or until the car rolls over first
// (`rolledOverAngle`: its centre of gravity passed over the downhill wheels while an uphill
// wheel still pushed); then it is held there for a few seconds (`tipped`: whether the car rolled
// over on the held platform). A car that has no equilibrium past the lift of its first uphill
// wheel (tiltThreshold's noEquilibrium) rolls over with the other still down: its threshold is
// `firstLift`.
struct TiltResult {
  std::optional<double> angle;            // deg
  std::optional<double> rolledOverAngle;  // deg
  // The first uphill wheel to unload on the rise: 0 front-left, 2 rear-left, and the tilt, deg.
  std::optional<int> firstWheel;
  std::optional<double> firstLift;
  double uphillLoad = 0.0;  // the larger of the uphill wheels' shares of their static loads
                            // where the rise ended
  bool tipped = false;
  std::optional<std::string> failure;
  bool stopped = false;  // stopped from outside (motion.h's stop check): nothing above holds
};
// `rate`: the platform's tilt rate, deg/s.
TiltResult tiltTable(const Parameters& p, double rate = 0.5);

}  // namespace vehicle
