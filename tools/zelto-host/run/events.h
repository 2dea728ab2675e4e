// What the library does, shown as it happens: its messages, its error reports (and whether the
// run stops), the model commands it sends and what they did to the model, and with --trace every
// other host service it calls.
#pragma once

#include <hostsim/hostsim.h>

#include <vector>

#include "run/session.h"

namespace runner {

// Shows one host service call of the library.
void observe(Session& s, const hostsim::Event& e);

// ARRAY 1531 holds the steering-wheel offset of the car from now on: when `id` is 1531, the car
// takes the first value (rad).
void takeOffset(Session& s, int id, const std::vector<double>& values);

}  // namespace runner
