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
  const std::optional<int> id = handlers::functionId(par.empty() ? 0.0 : par[0]);
  const std::string shown = id ? std::to_string(*id) : text::number(par.empty() ? 0.0 : par[0]);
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
  if (given >= needed) return std::nullopt;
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
      if (x->par.size() >= 2 && handlers::functionId(x->par[0]) == 1154) {
        fishhooks[x->id] = {st.line, x->par, true};
      } else {
        fishhooks.erase(x->id);
      }
    } else if (const auto* x = std::get_if<deck::VariableStatement>(&b)) {
      error = statementError(Entry::variable, x->id, x->par);
    } else if (const auto* x = std::get_if<deck::ActivationStatement>(&b)) {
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
          {st.line,
           "the car is the linear model, which has no roll: the tilt table stands the "
           "nonlinear car of the same values on the platform"});
    } else if (const auto* x = std::get_if<deck::SteerStatement>(&b)) {
      if (vehicleUsed && ranBefore && std::holds_alternative<vehicle::Fishhook>(x->steer)) {
        warn(
            {st.line,
             "this fishhook starts from the motion the simulation before it left; "
             "settle before it to start from straight running"});
      }
    } else if (const auto* x = std::get_if<deck::SimulateStatement>(&b)) {
      if (vehicleUsed) ranBefore = true;
      const double span = x->end - now;
      const double steps = std::ceil(span / x->step - 1e-6);
      const double carSteps = std::ceil(span / vehicle::kLargestStep - 1e-6);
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
        if (!(std::fabs(velocity - speed) > kVelocityTolerance)) continue;
        if (!warned.insert({r.line, speed}).second) continue;
        warn(
            {r.line, "request " + std::to_string(id) + " (function 1154) gives the velocity " +
                         text::number(velocity) + " km/h, but the vehicle runs at " +
                         text::number(speed) + " km/h in the simulation at line " +
                         std::to_string(st.line)});
      }
    }
    if (error) {
      if (report.errors.size() < deck::kErrorsKept) report.errors.push_back({st.line, *error});
      ++report.errorCount;
    }
  }
  return report;
}

namespace {

// A car far in size from the passenger car whose travel and stops the defaults are, that keeps
// some of them: its stops may set its verdict (docs/zelto-host.md shows how far the tall
// example's moves with them). Far: mass beyond 0.8 to 1.25 times, centre of gravity or mean
// track more than 0.1 m off.
std::optional<std::string> defaultStops(const vehicle::Parameters& p) {
  const vehicle::Parameters d;
  std::string kept, far, theirs;
  auto list = [](std::string& to, const std::string& item) {
    to += (to.empty() ? "" : ", ") + item;
  };
  for (const auto& [value, fallback, key, unit] :
       {std::tuple{p.bumpTravel, d.bumpTravel, "bump_travel", "m"},
        std::tuple{p.reboundTravel, d.reboundTravel, "rebound_travel", "m"},
        std::tuple{p.stopStiffness, d.stopStiffness, "stop_stiffness", "N/m"}}) {
    if (value == fallback) list(kept, std::string(key) + " " + text::number(value) + " " + unit);
  }
  const double track = 0.5 * (p.frontTrack + p.rearTrack), defaultTrack =
                                                                 0.5 * (d.frontTrack + d.rearTrack);
  if (p.mass < 0.8 * d.mass || p.mass > 1.25 * d.mass) {
    list(far, "mass " + text::number(p.mass) + " kg");
    list(theirs, text::number(d.mass) + " kg");
  }
  if (std::fabs(p.cgHeight - d.cgHeight) > 0.1) {
    list(far, "cg_height " + text::number(p.cgHeight) + " m");
    list(theirs, text::number(d.cgHeight) + " m");
  }
  if (std::fabs(track - defaultTrack) > 0.1) {
    list(far, "mean track " + text::number(track) + " m");
    list(theirs, text::number(defaultTrack) + " m");
  }
  if (kept.empty() || far.empty()) return std::nullopt;
  const bool several = far.find(',') != std::string::npos;
  return "the car keeps the passenger car's " + kept + " while its " + far +
         (several ? " are" : " is") + " far from that car's (" + theirs +
         "): its stops may set its verdict; give it travel and stops of its own";
}

}  // namespace

std::vector<Finding> car(const deck::Deck& deck, const settings::Overrides& o) {
  std::vector<Finding> out;
  vehicle::Parameters p;
  bool handsOff = false;  // the last steer statement lets go of the wheel
  int handsOffLine = 0;
  bool stopsNoted = false;
  auto look = [&](int line) {
    if (auto bad = vehicle::check(p)) {
      out.push_back({line, bad->message, false});
      return;
    }
    if (auto stops = defaultStops(p); stops && !stopsNoted) {
      out.push_back({line, *stops, true});
      stopsNoted = true;
    }
    if (handsOff) {
      if (auto bad = vehicle::checkHandsOff(p)) {
        out.push_back({std::max(line, handsOffLine), bad->message, false});
        return;
      }
    }
    if (p.model != vehicle::Model::linear) return;
    if (auto critical = vehicle::criticalSpeed(p); critical && p.speed > *critical) {
      out.push_back({line,
                     "the linear vehicle's critical speed is " + text::number(*critical, 6) +
                         " km/h; at " + text::number(p.speed, 6) +
                         " km/h its motion grows without bound",
                     true});
    }
  };
  if (!deck::usesVehicle(deck)) return out;
  // The car is looked at where it runs: at each simulate statement, as the vehicle statements
  // before it left it (several statements may build one car), named by the last of them.
  settings::apply(p, o);
  int last = 0;
  bool pending = true;
  for (const deck::Statement& st : deck.statements) {
    if (const auto* steer = std::get_if<deck::SteerStatement>(&st.body)) {
      const bool off = std::holds_alternative<vehicle::HandsOff>(steer->steer);
      pending = pending || (off && !handsOff);
      if (off && !handsOff) handsOffLine = st.line;
      handsOff = off;
    } else if (const auto* v = std::get_if<deck::VehicleStatement>(&st.body)) {
      for (const auto& [which, value] : v->settings) vehicle::set(p, which, value);
      settings::apply(p, o);
      last = st.line;
      pending = true;
    } else if (std::holds_alternative<deck::SimulateStatement>(st.body) && pending) {
      look(last);
      pending = false;
      if (!out.empty() && !out.back().warning) break;
    }
  }
  return out;
}

}  // namespace check
