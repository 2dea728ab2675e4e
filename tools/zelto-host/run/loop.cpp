#include "run/loop.h"

#include <hostsim/hostsim.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <variant>

#include "deck/settings.h"
#include "run/calls.h"
#include "run/car_record.h"
#include "run/events.h"
#include "run/recorder.h"
#include "sys/interrupt.h"
#include "sys/platform.h"
#include "sys/text.h"

namespace runner {

namespace {

// A simulation of more output steps shows its progress on a terminal.
constexpr double kProgressSteps = 10000;

std::string at(int line) {
  return line > 0 ? "line " + std::to_string(line) + ": " : "";
}

// Moves the car on to `time`, when the deck uses it: a car nothing answers from is not integrated.
void moveCar(Session& s, double time) {
  if (s.vehicleUsed) vehicle::advance(s.car, time);
}

// The percentage done and the simulated time, on one line of standard error updated in place.
void progress(int& shown, int percent, double time, double end) {
  if (percent == shown) return;
  shown = percent;
  std::fprintf(stderr, "\r  %3d%%  t = %s of %s s", percent, text::number(time, 6).c_str(),
               text::number(end, 6).c_str());
  std::fflush(stderr);
}

enum class Step { written, ended, interrupted };

// Every active REQUEST, then every active VARIABLE, at one output step. `ended` once the library
// asked to stop (the row keeps what was evaluated until then) or the car's motion ended;
// `interrupted`, with no row, when a signal stopped the car's integration short of the step.
Step outputStep(Session& s, double time) {
  hostsim::setTime(time);
  moveCar(s, time);
  if (s.car.failure || vehicle::motionEnded(s.car)) return Step::ended;
  if (s.vehicleUsed && s.car.time < time && interrupt::requested()) return Step::interrupted;
  OutputRow row{s.simulation, time, {}, {}};
  bool going = true;
  for (int id : s.requestOrder) {
    const Evaluated& r = s.requests.at(id);
    if (!r.active) continue;
    row.requests[id] = callRequest(s, id, r, time);
    if (s.stop) {
      going = false;
      break;
    }
  }
  for (int id : s.variableOrder) {
    const Evaluated& v = s.variables.at(id);
    if (!going || !v.active) continue;
    row.variables[id] = callVariable(s, id, v, time);
    if (s.stop) going = false;
  }
  writeRow(s, row);
  traceStep(s, time);
  return going && !s.writeError && !output::logError() ? Step::written : Step::ended;
}

void define(std::vector<int>& order, std::map<int, Evaluated>& table, int id, int line,
            const std::vector<double>& par) {
  if (!table.contains(id)) order.push_back(id);
  table[id] = {line, par, true};
}

using Result = std::optional<error::Error>;

// One overload per statement kind; `now` is the simulation time when the statement starts.
struct Statement {
  Session& s;
  int line;
  double now;

  // The statement cannot go on: the deck's line and why.
  error::Error fail(std::string reason) const {
    return error::at(s.options.deckName, line, std::move(reason));
  }

  Result operator()(const deck::StringStatement& x) {
    hostsim::setString(x.id, x.text);
    return {};
  }

  Result operator()(const deck::ArrayStatement& x) {
    hostsim::setArray(x.id, x.values);
    takeOffset(s, x.id, x.values);
    return {};
  }

  Result operator()(const deck::GravityStatement& x) {
    hostsim::setGravity(x.vector[0], x.vector[1], x.vector[2]);
    return {};
  }

  Result operator()(const deck::MarkerStatement& x) {
    hostsim::setMarker(x.id, {x.position, x.orientation});
    return {};
  }

  Result operator()(const deck::AnswerStatement& x) {
    s.answers[{x.function, x.ids}] = x.source;
    return {};
  }

  Result operator()(const deck::VehicleStatement& x) {
    moveCar(s, now);
    for (const auto& [parameter, value] : x.settings) {
      vehicle::set(s.car.parameters, parameter, value);
      // A speed the statement gives is the forward speed from now on, also when it is the one
      // given before and the car has coasted below it since.
      if (parameter == vehicle::Parameter{&vehicle::Parameters::speed}) {
        s.car.appliedSpeed.reset();
      }
    }
    settings::apply(s.car.parameters, s.options.overrides);
    vehicle::changed(s.car);
    return {};
  }

  Result operator()(const deck::SteerStatement& x) {
    vehicle::Steer steer = x.steer;
    if (x.amplitudeArray) {
      const auto values = hostsim::array(*x.amplitudeArray);
      const std::string name = "ARRAY/" + std::to_string(*x.amplitudeArray);
      if (!values || values->empty()) {
        return fail("the fishhook amplitude comes from " + name +
                    ", which the model does not hold at this point");
      }
      auto& f = std::get<vehicle::Fishhook>(steer);
      f.amplitude = std::fabs(values->front() * x.scale);
      // What the deck could not give as amplitude=DEG, the model's ARRAY may not give either.
      if (!std::isfinite(f.amplitude)) {
        return fail("the fishhook amplitude from " + name + " is " +
                    text::number(values->front()) + " times scale " + text::number(x.scale) +
                    ", not a finite angle in degrees");
      }
      if (!(f.amplitude <= vehicle::kMaxSteeringWheel)) {
        return fail("the fishhook amplitude from " + name + " is " + text::number(f.amplitude) +
                    " deg, beyond the steering wheel's " +
                    text::number(vehicle::kMaxSteeringWheel) + " deg");
      }
      output::say(at(line) + "fishhook amplitude " + text::number(f.amplitude) + " deg (" + name +
                  " = " + text::number(values->front()) + ", scale " + text::number(x.scale) +
                  ")");
    }
    if (s.vehicleUsed) vehicle::startSteer(s.car, steer, now);
    return {};
  }

  Result operator()(const deck::SettleStatement&) {
    moveCar(s, now);
    if (s.vehicleUsed) vehicle::settle(s.car, now);
    return {};
  }

  // The tilt table on the car as it stands now, on stdout and for summary.json.
  Result operator()(const deck::TiltStatement& x) {
    output::say(at(line) + "tilt table: the car at rest on a platform tilting left side up at " +
                text::number(x.rate) + " deg/s");
    const tilt::Test test = tilt::run(s.car.parameters, x.rate, line);
    // A signal stopped it: the run ends as interrupted, with no tilt table.
    if (test.result.stopped) {
      s.interruptedAt = now;
      return {};
    }
    if (test.result.failure) return fail("the tilt table: " + *test.result.failure);
    for (const std::string& l : tilt::lines(test)) output::say(l);
    s.tilts.push_back(test);
    return {};
  }

  Result operator()(const deck::RequestStatement& x) {
    define(s.requestOrder, s.requests, x.id, line, x.par);
    return {};
  }

  Result operator()(const deck::VariableStatement& x) {
    define(s.variableOrder, s.variables, x.id, line, x.par);
    return {};
  }

  Result operator()(const deck::ActivationStatement& x) {
    auto& table = x.request ? s.requests : s.variables;
    table.at(x.id).active = x.active;
    return {};
  }

  Result operator()(const deck::ControlStatement& x) {
    moveCar(s, now);
    output::say(at(line) + "control " + text::join(x.par) + "  (t = " + text::number(now) + ")");
    enter(s, line > 0 ? "the control at line " + std::to_string(line) : "the control");
    callControl(s, x.par);
    return {};
  }

  // The output steps up to the end time, each evaluating every active REQUEST and VARIABLE; a
  // stop of the library, a file that cannot be written, a signal or the car's end cut it short.
  Result operator()(const deck::SimulateStatement& x) {
    const double steps = std::max(1.0, std::ceil((x.end - now) / x.step - 1e-6));
    output::say(at(line) + "simulate to t = " + text::number(x.end) + ", output step " +
                text::number(x.step) + " (" + text::number(steps) + " steps)");
    ++s.simulation;
    startSimulation(s, now, steps);
    const bool showProgress = steps > kProgressSteps && platform::isTerminal(stderr);
    int shown = -1;
    // A car whose motion has ended stays where it is: there is nothing to simulate.
    bool whole = !(s.vehicleUsed && vehicle::motionEnded(s.car));
    double lastRow = now;  // the time of the last row written
    for (double k = s.outputAtStart ? 0.0 : 1.0; whole && k <= steps; k += 1.0) {
      const double t = k == steps ? x.end : now + k * x.step;
      const Step step = outputStep(s, t);
      // A signal ends the simulation on the last row written, also inside a long output step.
      if (step == Step::interrupted) {
        s.interruptedAt = lastRow;
        whole = false;
        break;
      }
      if (step == Step::ended) {
        whole = false;
        break;
      }
      lastRow = t;
      if (interrupt::requested() && k < steps) {
        s.interruptedAt = t;
        whole = false;
        break;
      }
      if (showProgress) progress(shown, static_cast<int>(100.0 * k / steps), t, x.end);
    }
    if (showProgress) std::fputc('\n', stderr);
    s.outputAtStart = false;
    if (s.interruptedAt && s.row) s.row->interruptedAt = s.interruptedAt;
    endSimulation(s, whole);
    if (s.car.failure) return fail(*s.car.failure);
    // A motion that ended (a rollover, a spin, the car at rest) ends the simulation's rows, not
    // its time: the next statement starts where the deck says this one ends.
    if (s.vehicleUsed && vehicle::motionEnded(s.car) && !s.interruptedAt) {
      vehicle::holdUntil(s.car, x.end);
      hostsim::setTime(x.end);
    }
    return {};
  }

  Result operator()(const deck::InputStatement&) {
    return {};  // copied into the run folder before the run starts (run/folder.cpp)
  }
};

}  // namespace

std::optional<error::Error> execute(Session& s, const deck::Statement& statement) {
  return std::visit(Statement{s, statement.line, hostsim::time()}, statement.body);
}

}  // namespace runner
