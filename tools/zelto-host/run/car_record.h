// What each simulation of the built-in car leaves besides its CSV rows: its summary row (the
// peaks and events of the car over the simulation), shown in words when it ends, and with
// --plot a fishhook's time history for the fishhook page, decimated.
#pragma once

#include "run/session.h"

namespace runner {

// A simulation of `outputSteps` steps starts at `now`: a new row, a new trace for a fishhook.
void startSimulation(Session& s, double now, double outputSteps);

// After an output step at `time`: the fishhook's trace point.
void traceStep(Session& s, double time);

// The simulation has ended; `whole` when it ran to its end time.
void endSimulation(Session& s, bool whole);

}  // namespace runner
