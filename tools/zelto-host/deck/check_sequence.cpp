// The slips of a test sequence that the handlers take without a word: a swept steer turning the
// wrong way or ending before the car reaches what the library needs, a host function a handler
// evaluates that the deck gives no answer for, a fishhook amplitude from an ARRAY nothing sets,
// fishhook requests logging before the fishhook set-up, fishhooks that do not coast.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>

#include "deck/check.h"
#include "deck/handlers.h"
#include "deck/sources.h"
#include "sys/text.h"

namespace check {

namespace {

using handlers::Entry;

// The swept-steer, fishhook set-up and hands-off functions, and the ARRAYs they fill.
constexpr int kSweptSteer = 1155;
constexpr int kFishhookSetUp = 1153;
constexpr int kFishhookLog = 1154;
constexpr int kAmplitudeArray = 777;
constexpr int kOffsetArray = 1531;

int par(const std::vector<double>& p, std::size_t index) {
  return handlers::nearest(index <= p.size() ? p[index - 1] : 0.0);
}

std::string idsText(const std::vector<int>& ids) {
  std::string out;
  // Appended: GCC 12 at -O3 reports a false -Wrestrict for " " + std::to_string(...).
  for (int id : ids) out.append(out.empty() ? "" : " ").append(std::to_string(id));
  return out;
}

// The lateral acceleration, g, at which the swept-steer handlers read `target`: they read TACC's
// second component, which the car gives in its rolled body's axes, ay cos(roll) (run/answers.cpp),
// so the car must turn a little harder. The roll is the steady turn's (vehicle::cornering).
std::optional<double> readAs(const vehicle::Parameters& p, double target) {
  if (p.model == vehicle::Model::linear) return target;
  double a = target;
  for (int i = 0; i < 50; ++i) {
    const std::optional<vehicle::StaticState> turn = vehicle::cornering(p, a);
    if (!turn) return std::nullopt;
    const double next = target / std::cos(turn->roll);
    if (std::fabs(next - a) < 1e-12) break;
    a = next;
  }
  return a;
}

struct Defined {  // a REQUEST or VARIABLE statement
  const deck::Statement* at = nullptr;
  std::vector<double> par;
  bool active = true;
};

// A swept-steer event: a request 1155 for one side evaluated while one ramp is in effect, up to
// the last simulation with both.
struct Sweep {
  int request = 0;
  const deck::Statement* requestAt = nullptr;
  int side = 0;                              // 1 right-hand (clockwise), 2 left-hand
  const deck::Statement* steerAt = nullptr;  // the ramp
  double steerStart = 0.0;
  vehicle::Parameters car;  // as its first simulation runs it
  bool driven = false;      // the deck answers its AZ and TACC from the car
};

// The swept-steer requests followed at once: a deck has one, the library one recorder; a deck
// of thousands is checked in time in proportion to its statements.
constexpr std::size_t kSweepsFollowed = 16;

struct Walk {
  Walk(const deck::Deck& deck, const settings::Overrides& overrides)
      : d(deck),
        o(overrides),
        vehicleUsed(deck::usesVehicle(deck)),
        car(deck::startCar(overrides)) {}

  const deck::Deck& d;
  const settings::Overrides& o;
  std::vector<Finding> out;

  bool vehicleUsed;
  deck::BuiltCar car;
  double now = 0.0;
  std::map<std::pair<std::string, std::vector<int>>, bool> answers;  // true: from the car
  std::set<int> arrays;  // ARRAYs a statement so far has set
  bool setUp = false;    // control 1153 has run
  std::map<int, Defined> requests, variables;
  const deck::Statement* steerAt = nullptr;  // the steer statement in effect
  double steerStart = 0.0;
  std::map<int, Sweep> sweeps;  // open, by request id
  std::set<int> sweepers;       // active requests 1155 for a side, at most kSweepsFollowed
  bool changed = false;         // the steer or the sweepers changed since the last simulate
  const deck::Statement* lastSimulate = nullptr;
  double lastEnd = 0.0;
  // Defined or activated and not yet evaluated: each statement is looked at in its first
  // simulation, so that the check takes time in proportion to the deck.
  std::set<int> pendingRequests, pendingVariables;
  std::set<int> fishhookLogs;                  // the requests 1154 defined, at most kSweepsFollowed
  std::set<std::pair<int, std::string>> said;  // line and what, said once

  std::size_t errorCount = 0, warningCount = 0;

  void add(const deck::Statement& at, std::string message, bool warning) {
    ++(warning ? warningCount : errorCount);
    out.push_back({at.line, std::move(message), warning, std::string(deck::fileOf(d, at, ""))});
    if (out.size() > 4 * deck::kErrorsKept) keepFirst();
  }
  // The findings in the order of the deck's lines (a car file's after them), the first
  // deck::kErrorsKept errors and as many warnings kept: a sweep is found out when it ends, after
  // lines below its own.
  void keepFirst() {
    std::stable_sort(out.begin(), out.end(), [](const Finding& a, const Finding& b) {
      return std::pair(!a.file.empty(), a.line) < std::pair(!b.file.empty(), b.line);
    });
    std::size_t errors = 0, warnings = 0;
    std::erase_if(out, [&](const Finding& f) {
      return ++(f.warning ? warnings : errors) > deck::kErrorsKept;
    });
  }
  bool once(const deck::Statement& at, const std::string& what) {
    return said.insert({at.line, what}).second;
  }
  // Once in the deck: the same slip again says nothing new.
  bool once(const std::string& what) { return said.insert({0, what}).second; }

  // A host function a statement's handler evaluates without an answer of the deck.
  // `id` is the REQUEST or VARIABLE id; none for a control.
  void answered(const deck::Statement& at, Entry entry, std::optional<int> id,
                const std::vector<double>& p) {
    const std::optional<int> f = handlers::functionId(p.empty() ? 0.0 : p[0]);
    if (!f) return;
    for (const handlers::HostRead& r : handlers::hostReads(entry, p)) {
      const std::string function(r.function);
      if (answers.contains({function, r.ids})) continue;
      const std::string key = function + " " + idsText(r.ids);
      if (!once("answer " + key)) continue;
      const std::string what = id ? std::string(handlers::entryName(entry)) + " " +
                                        std::to_string(*id) + " (function " + std::to_string(*f) +
                                        ")"
                                  : "control " + std::to_string(*f);
      add(at,
          what + " evaluates " + key +
              ", which no answer statement before it gives: the model answers zeros" +
              (*f == kSweptSteer ? ", and the swept steer never passes " +
                                       text::fixed(kSweptSteerTarget, 3) + " g"
                                 : "") +
              "; add answer " + key + " vehicle (or constant or table)",
          true);
    }
  }

  // The swept steer's ramp against the car's steady turn: when it passes the library's target.
  // Closed after the last simulation it was open in, the deck's last so far.
  void judge(const Sweep& s) {
    if (!s.driven || !lastSimulate) return;
    const auto& ramp =
        std::get<vehicle::Ramp>(std::get<deck::SteerStatement>(s.steerAt->body).steer);
    const bool clockwise = ramp.rate < 0.0;
    if (clockwise != (s.side == 1)) return;  // said as an error already
    const std::string event = std::string(s.side == 1 ? "right" : "left") +
                              "-hand swept steer of request " + std::to_string(s.request);
    const std::string target = text::fixed(kSweptSteerTarget, 3) + " g";
    const std::optional<double> turn = readAs(s.car, kSweptSteerTarget);
    const std::optional<double> angle =
        turn ? vehicle::steadySteeringWheelAngle(s.car, s.side == 1 ? -*turn : *turn)
             : std::nullopt;
    if (!angle) {
      add(*lastSimulate,
          "the " + event + " never reaches " + target +
              ", as the library needs: the car's tyres do not carry a steady turn at " + target +
              " at " + text::number(s.car.speed) + " km/h",
          true);
      return;
    }
    // The steady turn in which the handlers read the target, across the rolled body.
    const std::string needs = "the car's steady turn at " + target +
                              (*turn > kSweptSteerTarget + 5e-4
                                   ? " across its rolled body (" + text::fixed(*turn, 3) + " g)"
                                   : std::string()) +
                              " takes " + text::fixed(std::fabs(*angle), 1) +
                              " deg of steering wheel at " + text::number(s.car.speed) + " km/h";
    if (ramp.target && std::fabs(*ramp.target) < std::fabs(*angle)) {
      add(*s.steerAt,
          "the " + event + " holds the wheel at " + text::number(*ramp.target) +
              " deg and never reaches " + target + ", as the library needs: " + needs,
          true);
      return;
    }
    const double rate = std::fabs(ramp.rate);
    const double reached = s.steerStart + ramp.delay + std::fabs(*angle) / rate;
    const double lag = vehicle::rampLag(s.car);
    if (!(reached + lag > lastEnd)) return;
    const double end = std::ceil(2.0 * (reached + lag)) / 2.0;
    // The standard decks' swept steers turn at 13.5 deg/s for --sweep-time (--time) seconds.
    const double time = std::ceil(2.0 * (reached + lag - s.steerStart)) / 2.0;
    const std::string standard =
        rate == 13.5 ? " (zelto-host new fishhook-protocol --sweep-time " + text::number(time) + ")"
                     : "";
    add(*lastSimulate,
        "the " + event + " reaches " + target +
            ", as the library needs, only at about t = " + text::fixed(reached + lag, 2) + " s (" +
            needs + ", reached at t = " + text::fixed(reached, 2) + " s at " + text::number(rate) +
            " deg/s, and a lag of " + text::fixed(lag, 2) +
            " s): make it end=" + text::number(end) + " or later, or steer faster" + standard,
        true);
  }

  void close(int request) {
    if (auto it = sweeps.find(request); it != sweeps.end()) {
      judge(it->second);
      sweeps.erase(it);
    }
  }
  void closeAll() {
    while (!sweeps.empty()) close(sweeps.begin()->first);
  }

  // A request 1155 for a side while the wheel ramps: its direction now, its end when it closes.
  void sweep(int id, const Defined& r) {
    const int side = par(r.par, 7);
    if (side != 1 && side != 2) return;
    if (!steerAt) return;
    const auto* ramp =
        std::get_if<vehicle::Ramp>(&std::get<deck::SteerStatement>(steerAt->body).steer);
    // A ramp back to the centre is no swept steer.
    if (!ramp || ramp->rate == 0.0 || (ramp->target && *ramp->target == 0.0)) return;
    if ((ramp->rate < 0.0) != (side == 1) && once(*steerAt, "sweep direction")) {
      const std::string rate = text::number(std::fabs(ramp->rate));
      add(*steerAt,
          "request " + std::to_string(id) + " (function 1155, PAR(7) = " + std::to_string(side) +
              ") records the " + (side == 1 ? "right" : "left") +
              "-hand swept steer, which turns the wheel " +
              (side == 1 ? "clockwise" : "counter-clockwise") + ", but this ramp turns it " +
              (side == 1 ? "counter-clockwise" : "clockwise") +
              " (rate=" + text::number(ramp->rate) +
              "): the library would record the angle with the wrong "
              "sign; steer ramp rate=" +
              (side == 1 ? "-" : "") + rate,
          false);
    }
    auto it = sweeps.find(id);
    if (it != sweeps.end() && it->second.steerAt != steerAt) {
      close(id);
      it = sweeps.end();
    }
    if (it == sweeps.end()) {
      Sweep s;
      s.request = id;
      s.requestAt = r.at;
      s.side = side;
      s.steerAt = steerAt;
      s.steerStart = steerStart;
      s.car = car.parameters;
      auto vehicle = [&](const char* function, std::vector<int> ids) {
        auto a = answers.find({function, ids});
        return a != answers.end() && a->second;
      };
      s.driven = vehicleUsed && vehicle("AZ", {par(r.par, 2), par(r.par, 3)}) &&
                 vehicle("TACC", {par(r.par, 4), par(r.par, 5), par(r.par, 6)});
      sweeps.emplace(id, s);
    }
  }

  // A fishhook request that writes its summary: after the set-up, with the amplitude set.
  void fishhookLog(int id, const Defined& r) {
    if (r.par.empty() || par(r.par, r.par.size()) < 2) return;  // no file work
    const std::string what = "request " + std::to_string(id) + " (function 1154)";
    if (!setUp) {
      if (!once("set-up")) return;
      add(*r.at,
          what +
              " logs fishhooks before any control 1153 (the fishhook set-up) has run: the "
              "summary of the swept steer and the amplitude it heads the log with waits for "
              "one; put control 1153 12 1 1 after both swept steers",
          true);
      return;
    }
    const int switchValue = par(r.par, r.par.size());
    const int array = r.par.size() >= 11 && switchValue > 10 ? par(r.par, 11) : kAmplitudeArray;
    if (arrays.contains(array) || !once("amplitude " + std::to_string(array))) return;
    add(*r.at,
        what + " heads its log with the amplitude from ARRAY " + std::to_string(array) +
            ", which no statement before sets: the log gives 0; control 1153 in mode 1 or 2 "
            "sends the swept steer's angle at 0.3 g to ARRAY 777, or array " +
            std::to_string(array) + " ANGLE gives it",
        true);
  }

  void steer(const deck::Statement& st, const deck::SteerStatement& x) {
    steerAt = &st;
    steerStart = now;
    if (!std::holds_alternative<vehicle::Fishhook>(x.steer)) return;
    if (x.amplitudeArray && !arrays.contains(*x.amplitudeArray) &&
        once("array " + std::to_string(*x.amplitudeArray))) {
      const int id = *x.amplitudeArray;
      add(st,
          "the fishhook amplitude comes from ARRAY " + std::to_string(id) +
              ", which no statement before this line sets: " +
              (id == kAmplitudeArray
                   ? "control 1153 (the fishhook set-up, after both swept steers) sends the swept "
                     "steer's angle at 0.3 g there, or array 777 ANGLE gives it"
                   : "array " + std::to_string(id) + " ANGLE gives it"),
          false);
    }
    // A fishhook of the protocol: its amplitude scaled from the swept steer's, or logged by a
    // fishhook request.
    bool logged = false;
    for (int id : fishhookLogs) logged = logged || requests.at(id).active;
    const vehicle::Parameters& p = car.parameters;
    if (vehicleUsed && (x.amplitudeArray || logged) && p.model == vehicle::Model::nonlinear &&
        p.drive == vehicle::Drive::hold && once("coast")) {
      add(st,
          "this fishhook holds the car's speed (drive=hold, the default), but the fishhook "
          "protocol's runs are driven with the throttle released: put vehicle drive=coast "
          "before the fishhooks",
          true);
    }
  }

  void control(const deck::Statement& st, const deck::ControlStatement& x) {
    const std::optional<int> id = handlers::functionId(x.par.empty() ? 0.0 : x.par[0]);
    if (!id) return;
    answered(st, Entry::control, std::nullopt, x.par);
    if (*id == kFishhookSetUp) {
      setUp = true;
      if (par(x.par, 4) <= 2) arrays.insert(kAmplitudeArray);
    } else if (*id == 1167 || *id == 207) {
      arrays.insert(kOffsetArray);
    }
  }

  void simulate(const deck::Statement& st, const deck::SimulateStatement& x) {
    for (int id : pendingRequests) {
      const Defined& r = requests.at(id);
      answered(*r.at, Entry::request, id, r.par);
      if (handlers::functionId(r.par.empty() ? 0.0 : r.par[0]) == kFishhookLog) fishhookLog(id, r);
    }
    pendingRequests.clear();
    for (int id : pendingVariables) {
      const Defined& v = variables.at(id);
      answered(*v.at, Entry::variable, id, v.par);
    }
    pendingVariables.clear();
    if (changed) {
      for (int id : sweepers) sweep(id, requests.at(id));
      changed = false;
    }
    lastSimulate = &st;
    lastEnd = x.end;
    now = x.end;
  }

  // A request defined, or taken out of or back into the evaluation.
  void request(int id, bool active) {
    requests.at(id).active = active;
    const std::vector<double>& p = requests.at(id).par;
    const int side = par(p, 7);
    const bool sweeper = active && handlers::functionId(p.empty() ? 0.0 : p[0]) == kSweptSteer &&
                         (side == 1 || side == 2);
    if (!active) {
      pendingRequests.erase(id);
      close(id);
    } else {
      pendingRequests.insert(id);
    }
    const bool log = handlers::functionId(p.empty() ? 0.0 : p[0]) == kFishhookLog;
    if (log && fishhookLogs.size() < kSweepsFollowed) {
      fishhookLogs.insert(id);
    } else if (!log) {
      fishhookLogs.erase(id);
    }
    if (sweeper && sweepers.size() < kSweepsFollowed) {
      sweepers.insert(id);
    } else if (!sweeper) {
      sweepers.erase(id);
    }
    changed = true;
  }

  void statement(const deck::Statement& st) {
    const deck::Body& b = st.body;
    if (std::holds_alternative<deck::VehicleStatement>(b)) {
      deck::apply(car, d, st, o);
    } else if (const auto* x = std::get_if<deck::AnswerStatement>(&b)) {
      answers[{x->function, x->ids}] = std::holds_alternative<deck::FromVehicle>(x->source);
    } else if (const auto* x = std::get_if<deck::ArrayStatement>(&b)) {
      arrays.insert(x->id);
    } else if (const auto* x = std::get_if<deck::SteerStatement>(&b)) {
      steer(st, *x);
      changed = true;
    } else if (std::holds_alternative<deck::SettleStatement>(b)) {
      closeAll();
      changed = true;
    } else if (const auto* x = std::get_if<deck::RequestStatement>(&b)) {
      close(x->id);
      requests[x->id] = {&st, x->par, true};
      request(x->id, true);
    } else if (const auto* x = std::get_if<deck::VariableStatement>(&b)) {
      variables[x->id] = {&st, x->par, true};
      pendingVariables.insert(x->id);
    } else if (const auto* x = std::get_if<deck::ActivationStatement>(&b)) {
      if (x->request && requests.contains(x->id)) {
        request(x->id, x->active);
      } else if (!x->request && variables.contains(x->id)) {
        variables.at(x->id).active = x->active;
        if (x->active) {
          pendingVariables.insert(x->id);
        } else {
          pendingVariables.erase(x->id);
        }
      }
    } else if (const auto* x = std::get_if<deck::ControlStatement>(&b)) {
      control(st, *x);
    } else if (const auto* x = std::get_if<deck::SimulateStatement>(&b)) {
      simulate(st, *x);
    }
  }
};

}  // namespace

Findings sequence(const deck::Deck& d, const settings::Overrides& o) {
  Walk w(d, o);
  for (const deck::Statement& st : d.statements) w.statement(st);
  w.closeAll();
  w.keepFirst();
  return {std::move(w.out), w.errorCount, w.warningCount};
}

}  // namespace check
