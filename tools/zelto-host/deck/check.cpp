/*
 * Checks a parsed deck without running it, by walking its statements once in order and carrying
 * along the state a run would have at each point: the time, the speed, the car model and the
 * fishhook requests. Controls, requests and variables are held against the library's handler
 * tables by statementError, and each simulate statement is held against the step limit and the
 * requests defined before it. Order matters throughout, since a statement is judged by what stands
 * above it. Errors and warnings go into one Report, which keeps the first few of each and counts
 * them all.
 */
#include "deck/check.h"

#include <vehicle/vehicle.h>

#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "deck/handlers.h"
#include "sys/text.h"

namespace check {

namespace {

using handlers::Entry;

// Joins the ids with a comma between them and none in front: 3 and 7 give "3, 7".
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
  // The first PAR value picks the handler. An empty list counts as 0, so that par[0] is not read
  // when it does not exist.
  const std::optional<int> id = handlers::functionId(par.empty() ? 0.0 : par[0]);
  const std::string shown = id ? std::to_string(*id) : text::number(par.empty() ? 0.0 : par[0]);
  const std::string what =
      statement ? name + " " + std::to_string(*statement) + " (function " + shown + ")"
                : name + " " + shown;
  // h is null both when the value is no usable id and when the id has no handler; one message
  // serves for both, and shown then falls back to the number itself.
  const handlers::Handler* h = id ? handlers::find(entry, *id) : nullptr;
  if (!h) {
    return what + ": the library has no " + name + " handler with the id " + shown + "; the " +
           name + " ids are " + idList(entry);
  }
  const int given = static_cast<int>(par.size());
  const int needed = handlers::needed(*h);
  // Values beyond those needed are not an error.
  if (given >= needed) return std::nullopt;
  // Parameter indexes count from 1, so with 2 values given the list starts at PAR(3). Optional
  // parameters are left out of it.
  std::string missing;
  for (const handlers::Parameter& p : h->parameters) {
    if (p.optional || p.index <= given) continue;
    missing += (missing.empty() ? "" : ", ") + ("PAR(" + std::to_string(p.index) + ") ") +
               std::string(p.name);
  }
  return what + " gives " + std::to_string(given) + (given == 1 ? " value" : " values") +
         " (PAR(1) to PAR(" + std::to_string(given) + ")); its handler needs " +
         std::to_string(needed) + ": " + missing +
         (missing.find(',') == std::string::npos ? " is" : " are") + " missing";
}

// What a later simulate statement needs to know of a fishhook request. par holds at least two
// values, because shorter ones are not stored, and the velocity check relies on that when it reads
// par[1].
struct Request {
  int line = 0;
  std::vector<double> par;
  bool active = true;
};

}  // namespace

Report deck(const deck::Deck& d, const Limits& limits) {
  Report report;
  const bool vehicleUsed = deck::usesVehicle(d);

  const std::string raise = "raise the limit with --max-steps N";
  const std::string limit = text::number(limits.maxSteps);
  double now = 0.0;
  // Speed and model start from the vehicle's own defaults, so a deck that sets neither is still
  // checked against the values it would get.
  double speed = vehicle::Parameters{}.speed;
  bool linear = vehicle::Parameters{}.model == vehicle::Model::linear;
  bool ranBefore = false;  // a simulation ran since the car last settled
  // The fishhook requests (function 1154) defined so far: each simulation looks at them alone,
  // so that a deck of many other requests and simulations is checked in time in proportion.
  std::map<int, Request> fishhooks;
  std::set<std::pair<int, double>> warned;  // request line, speed
  auto warn = [&report](deck::Error w) {
    if (report.warnings.size() < deck::kErrorsKept) report.warnings.push_back(std::move(w));
    ++report.warningCount;
  };
  for (const deck::Statement& st : d.statements) {
    const deck::Body& b = st.body;
    std::optional<std::string> error;
    if (const auto* x = std::get_if<deck::ControlStatement>(&b)) {
      error = statementError(Entry::control, std::nullopt, x->par);
    } else if (const auto* x = std::get_if<deck::RequestStatement>(&b)) {
      error = statementError(Entry::request, x->id, x->par);
      // Defining an id again replaces the earlier request and makes it active; if the new one has
      // another function or too few values, the old entry must go, or it would still be warned
      // about.
      if (x->par.size() >= 2 && handlers::functionId(x->par[0]) == 1154) {
        fishhooks[x->id] = {st.line, x->par, true};
      } else {
        fishhooks.erase(x->id);
      }
    } else if (const auto* x = std::get_if<deck::VariableStatement>(&b)) {
      error = statementError(Entry::variable, x->id, x->par);
    } else if (const auto* x = std::get_if<deck::ActivationStatement>(&b)) {
      // The contains test matters: indexing the map with an unknown id would add a Request with an
      // empty par, and par[1] would then be read past its end.
      if (x->request && fishhooks.contains(x->id)) fishhooks[x->id].active = x->active;
    } else if (const auto* x = std::get_if<deck::VehicleStatement>(&b)) {
      for (const auto& [parameter, value] : x->settings) {
        if (parameter == vehicle::Parameter{&vehicle::Parameters::speed}) speed = value;
        if (parameter == vehicle::Parameter{&vehicle::Parameters::model}) linear = value == 1.0;
      }
    } else if (std::holds_alternative<deck::SettleStatement>(b)) {
      ranBefore = false;
    } else if (std::holds_alternative<deck::TiltStatement>(b) && linear) {
      warn(
          deck::errorAt(d, st,
                        "the car is the linear model, which has no roll: the tilt table stands the "
                        "nonlinear car of the same values on the platform"));
    } else if (const auto* x = std::get_if<deck::SteerStatement>(&b)) {
      if (vehicleUsed && ranBefore && std::holds_alternative<vehicle::Fishhook>(x->steer)) {
        warn(deck::errorAt(d, st,
                           "this fishhook starts from the motion the simulation before it left; "
                           "settle before it to start from straight running"));
      }
    } else if (const auto* x = std::get_if<deck::SimulateStatement>(&b)) {
      if (vehicleUsed) ranBefore = true;
      // end is a point in time and not a duration: after a simulate to 4, one to 10 spans 6.
      const double span = x->end - now;
      // The small subtraction absorbs rounding in the division: 400.0000000001 counts as 400 steps
      // and not 401, while 3.33 still counts as 4.
      const double steps = std::ceil(span / x->step - 1e-6);
      const double carSteps = std::ceil(span / vehicle::kLargestStep - 1e-6);
      // Moves on even when this statement turns out to be an error, so that the next span is
      // measured from the right time.
      now = x->end;
      ranBefore = ranBefore || vehicleUsed;
      if (steps > limits.maxSteps) {
        error = "simulate asks for " + text::number(steps) +
                " output steps, more than the limit of " + limit +
                " for one simulate statement; take a larger step, or " + raise;
      } else if (vehicleUsed && carSteps > limits.maxSteps) {
        error = "simulate runs the built-in vehicle for " + text::number(span) + " s, at least " +
                text::number(carSteps) + " integrator steps of at most " +
                text::number(vehicle::kLargestStep) + " s, more than the limit of " + limit +
                " for one simulate statement; simulate a shorter time, or " + raise;
      }
      for (const auto& [id, r] : fishhooks) {
        if (!vehicleUsed) break;
        if (!r.active) continue;
        const double velocity = r.par[1];
        // Differences up to the tolerance pass.
        if (!(std::fabs(velocity - speed) > kVelocityTolerance)) continue;
        // insert reports false for a pair already there, so a request warns once per speed: three
        // simulations at 80 give one warning, and a fourth at 60 may give another.
        if (!warned.insert({r.line, speed}).second) continue;
        // The warning is placed at the request's line, with the simulation's line in the text.
        warn({r.line,
              "request " + std::to_string(id) + " (function 1154) gives the velocity " +
                  text::number(velocity) + " km/h, but the vehicle runs at " + text::number(speed) +
                  " km/h in the simulation at line " + std::to_string(st.line),
              {}});
      }
    }
    // A statement yields at most one error. It is counted even when the list is full, so
    // errorCount can exceed the number kept.
    if (error) {
      if (report.errors.size() < deck::kErrorsKept)
        report.errors.push_back(deck::errorAt(d, st, *error));
      ++report.errorCount;
    }
  }
  return report;
}

}  // namespace check
