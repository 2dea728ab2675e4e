// The tilt-table test of the built-in car, as a run shows it and summary.json holds it: the
// angle at which both uphill wheels left the platform (or the car rolled over with an uphill
// wheel still on it, past the first one's lift) beside the car's static equilibrium, what its
// threshold is, and the linear closed form.
#pragma once

#include <string>
#include <vector>

#include <vehicle/vehicle.h>

namespace tilt {

struct Test {
  int line = 0;       // of the tilt statement
  double rate = 0.0;  // deg/s
  vehicle::TiltResult result;
  double stabilityFactor = 0.0;  // the car's static stability factor
  vehicle::Threshold threshold;  // deg, the lift threshold of the car's static equilibrium
  double linearThresholdAngle = 0.0;  // deg, the linear closed form's, beside it
};

// Runs the test on the car as its parameters stand.
Test run(const vehicle::Parameters& p, double rate, int line);

// What the run shows after the statement's line.
std::vector<std::string> lines(const Test& t);

// The tests as summary.json's "tilt_tables" array; empty without any.
std::string json(const std::vector<Test>& tests);

}  // namespace tilt
