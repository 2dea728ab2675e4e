/*
 * Wraps the library's three entry points. Each call records the statement's function id, empties
 * hostsim's records and passes the padded PAR; requests and variables also name themselves through
 * enter, whereas callControl leaves the caller as it was set before.
 */
#include "run/calls.h"

#include <hostsim/hostsim.h>

#include "deck/handlers.h"
#include "run/recorder.h"
#include "sys/platform.h"
#include "sys/text.h"

namespace runner {

namespace {

constexpr std::size_t kParSpare = 32;  // zeros after the PAR values of a call

// Three values become 35 elements, and an empty PAR still gives 32 zeros to point at.
std::vector<double> padded(const std::vector<double>& par) {
  std::vector<double> p = par;
  p.resize(par.size() + kParSpare, 0.0);
  return p;
}

// The statement the library runs from now on, by its PAR.
void calling(Session& s, const std::vector<double>& par) {
  s.function = handlers::functionId(par.empty() ? 0.0 : par.front());
}

}  // namespace

void enter(Session& s, std::string caller) {
  s.caller = std::move(caller);
  // The function of the previous call must not be reported under the new caller; calling sets it
  // again, so it has to come after enter.
  s.function.reset();
  platform::crashContext(s.caller + ", t = " + text::number(hostsim::time()));
}

void callControl(Session& s, const std::vector<double>& par) {
  calling(s, par);
  hostsim::clearRecords();
  const std::vector<double> p = padded(par);
  s.lib.consub(p.data());
}

std::array<double, 8> callRequest(Session& s, int id, const Evaluated& r, double time) {
  enter(s, "REQUEST/" + std::to_string(id) + " (line " + std::to_string(r.line) + ")");
  calling(s, r.par);
  hostsim::clearRecords();
  std::array<double, 8> result{};
  const std::vector<double> p = padded(r.par);
  // The count covers the statement's own values, not the zeros added behind them.
  const int npar = static_cast<int>(r.par.size());
  const int iflag = 0;
  s.lib.reqsub(&id, &time, p.data(), &npar, &iflag, result.data());
  // Taken right after the call, before another call clears the records.
  recordSweptSteer(s, r);
  return result;
}

double callVariable(Session& s, int id, const Evaluated& v, double time) {
  enter(s, "VARIABLE/" + std::to_string(id) + " (line " + std::to_string(v.line) + ")");
  calling(s, v.par);
  hostsim::clearRecords();
  double value = 0.0;
  const std::vector<double> p = padded(v.par);
  const int npar = static_cast<int>(v.par.size());
  const int flag = 0;
  s.lib.varsub(&id, &time, p.data(), &npar, &flag, &flag, &value);
  return value;
}

}  // namespace runner
