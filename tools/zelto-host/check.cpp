/*
 * Checks a parsed deck against the library's handlers and the car's motion before anything runs.
 * deck walks the statements in order, keeping the speed, the requests and whether a simulation has
 * run since the last settle. statementError supplies the errors for control, request and variable
 * statements; the warnings come from comparing the state kept so far with a steer or simulate
 * statement. describeWarning turns a warning into a line of text.
 */
#include "check.h"

#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "handlers.h"
#include <vehicle/vehicle.h>

namespace check {

namespace {

using handlers::Entry;

// At most 10 significant digits without padding zeros, so 80.0 reads 80; the buffer has ample room
// for that.
std::string number(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 10);
  return std::string(buf, r.ptr);
}

std::string idList(Entry entry) {
  std::string out;
  for (int id : handlers::ids(entry)) out += (out.empty() ? "" : ", ") + std::to_string(id);
  return out;
}

// What is wrong with a statement of the entry with these PAR values, or nothing.
// What is wrong with a statement of the entry with these PAR values, or nothing. `statement`
// is the REQUEST or VARIABLE id; none for a control.
std::optional<std::string> statementError(Entry entry, std::optional<int> statement,
                                          const std::vector<double>& par) {
  const std::string name(handlers::entryName(entry));
  // An empty PAR list is looked up as function 0. When the value gives no id, the message shows
  // the number itself.
  const std::optional<int> id = handlers::functionId(par.empty() ? 0.0 : par[0]);
  const std::string shown = id ? std::to_string(*id) : number(par.empty() ? 0.0 : par[0]);
  const std::string what =
      statement ? name + " " + std::to_string(*statement) + " (function " + shown + ")"
                : name + " " + shown;
  const handlers::Handler* h = id ? handlers::find(entry, *id) : nullptr;
  if (!h) {
    return what + ": the library has no " + name + " handler with the id " + shown + "; the " +
           name + " ids are " + idList(entry);
  }
  const int given = static_cast<int>(par.size());
  const int needed = handlers::needed(*h);
  // Extra values are not an error; only too few are.
  if (given >= needed) return std::nullopt;
  std::string missing;
  for (const handlers::Parameter& p : h->parameters) {
    // Parameter indexes count from 1, as in PAR(1). With 2 values given, a required parameter of
    // index 3 is listed as missing and one of index 2 is not.
    if (p.optional || p.index <= given) continue;
    missing += (missing.empty() ? "" : ", ") + ("PAR(" + std::to_string(p.index) + ") ") +
               std::string(p.name);
  }
  // The closing "is" or "are" depends on a comma in the list, so a parameter name holding a comma
  // would read as plural.
  return what + " gives " + std::to_string(given) + (given == 1 ? " value" : " values") +
         " (PAR(1) to PAR(" + std::to_string(given) + ")); its handler needs " +
         std::to_string(needed) + ": " + missing +
         (missing.find(',') == std::string::npos ? " is" : " are") + " missing";
}

// The latest REQUEST statement seen for an id, kept so that a later simulation can be compared
// with it.
struct Request {
  int line = 0;
  std::vector<double> par;
  bool active = true;
};

}  // namespace

Report deck(const deck::Deck& d) {
  Report report;
  // Found in a pass of its own, because an answer that uses the vehicle may stand after the
  // statements it affects.
  bool vehicleUsed = false;
  for (const deck::Statement& st : d.statements) {
    if (const auto* a = std::get_if<deck::AnswerStatement>(&st.body)) {
      vehicleUsed = vehicleUsed || std::holds_alternative<deck::FromVehicle>(a->source);
    }
  }

  // The default speed holds until a vehicle statement sets another.
  double speed = vehicle::Parameters{}.speed;
  bool ranBefore = false;  // a simulation ran since the car last settled
  std::map<int, Request> requests;
  // Simulating twice at one speed warns once for a request; after a change of speed the same
  // request can warn again.
  std::set<std::pair<int, double>> warned;  // request line, speed
  for (const deck::Statement& st : d.statements) {
    const deck::Body& b = st.body;
    std::optional<std::string> error;
    if (const auto* x = std::get_if<deck::ControlStatement>(&b)) {
      error = statementError(Entry::control, std::nullopt, x->par);
    } else if (const auto* x = std::get_if<deck::RequestStatement>(&b)) {
      error = statementError(Entry::request, x->id, x->par);
      // A repeated id replaces the earlier request and is active again, even if that one had been
      // deactivated.
      requests[x->id] = {st.line, x->par, true};
    } else if (const auto* x = std::get_if<deck::VariableStatement>(&b)) {
      error = statementError(Entry::variable, x->id, x->par);
    } else if (const auto* x = std::get_if<deck::ActivationStatement>(&b)) {
      if (x->request && requests.contains(x->id)) requests[x->id].active = x->active;
    } else if (const auto* x = std::get_if<deck::VehicleStatement>(&b)) {
      for (const auto& [parameter, value] : x->settings) {
        if (parameter == vehicle::Parameter::speed) speed = value;
      }
    } else if (std::holds_alternative<deck::SettleStatement>(b)) {
      ranBefore = false;
    } else if (const auto* x = std::get_if<deck::SteerStatement>(&b)) {
      if (vehicleUsed && ranBefore && std::holds_alternative<vehicle::Fishhook>(x->steer)) {
        report.warnings.push_back(
            {st.line, "this fishhook starts from the motion the simulation before it left; "
                      "settle before it to start from straight running"});
      }
    } else if (std::holds_alternative<deck::SimulateStatement>(b) && vehicleUsed) {
      ranBefore = true;
      for (const auto& [id, r] : requests) {
        if (!r.active || r.par.size() < 2 || handlers::functionId(r.par[0]) != 1154) continue;
        const double velocity = r.par[1];
        // Written as a negated > so that a NaN velocity, which compares false, is skipped and
        // gives no warning.
        if (!(std::fabs(velocity - speed) > kVelocityTolerance)) continue;
        // Reached only for a real mismatch, so a matching simulation does not use up the pair.
        if (!warned.insert({r.line, speed}).second) continue;
        report.warnings.push_back(
            {r.line, "request " + std::to_string(id) + " (function 1154) gives the velocity " +
                         number(velocity) + " km/h, but the vehicle runs at " + number(speed) +
                         " km/h in the simulation at line " + std::to_string(st.line)});
      }
    }
    // Each statement gives at most one error, and the errors follow the order of the deck.
    if (error) report.errors.push_back({st.line, *error});
  }
  return report;
}

std::string describeWarning(std::string_view file, const deck::Error& warning) {
  return std::string(file) + ":" + std::to_string(warning.line) + ": warning: " + warning.message;
}

}  // namespace check
