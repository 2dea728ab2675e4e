// The calls into the library: a control statement's CONSUB, a REQUEST's REQSUB and a VARIABLE's
// VARSUB, each with the statement's PAR followed by zeros (a handler may read past the values
// given), and who calls now, for the library's error reports and a crash report.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "run/session.h"

namespace runner {

// Who calls the library from now on ("REQUEST/40 (line 44)").
void enter(Session& s, std::string caller);

void callControl(Session& s, const std::vector<double>& par);
// The request's eight results; its swept-steer samples go to the recorder.
std::array<double, 8> callRequest(Session& s, int id, const Evaluated& r, double time);
double callVariable(Session& s, int id, const Evaluated& v, double time);

}  // namespace runner
