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

struct TiltResult {
  std::optional<double> angle;  // deg, the tilt at which both uphill wheels had lifted
  bool tipped = false;          // whether the car then rolled over on the held platform
  std::optional<std::string> failure;
};
// `rate`: the platform's tilt rate, deg/s.
TiltResult tiltTable(const Parameters& p, double rate = 0.5);

}  // namespace vehicle
