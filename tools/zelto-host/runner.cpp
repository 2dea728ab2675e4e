#include "runner.h"

#include <hostsim/hostsim.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <span>
#include <tuple>
#include <vector>

#include "fishhook_plot.h"
#include "handlers.h"
#include "output.h"
#include "platform.h"
#include "plot.h"
#include "summary.h"
#include <vehicle/vehicle.h>

namespace runner {

std::string number(double value, int precision) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
  return std::string(buf, r.ptr);
}

namespace {

namespace fs = std::filesystem;

constexpr double kOneG = 9806.65;              // mm/s^2, as the swept-steer handlers take g
constexpr double kDegreesPerRadian = 57.296f;  // the swept-steer handlers' factor
constexpr std::size_t kParSpare = 32;          // zeros after the PAR values of a call

using Key = std::pair<std::string, std::vector<int>>;

struct Evaluated {  // a REQUEST or VARIABLE statement in effect
  int line = 0;
  std::vector<double> par;
  bool active = true;
};

struct Row {
  int simulation = 0;
  double time = 0.0;
  std::map<int, std::array<double, 8>> requests;
  std::map<int, double> variables;
};

struct Session {
  Session(const library::Library& l, const Options& o) : lib(l), options(o) {}

  const library::Library& lib;
  const Options& options;
  std::map<Key, deck::Source> answers;
  vehicle::Vehicle car;
  std::vector<int> requestOrder, variableOrder;
  std::map<int, Evaluated> requests, variables;
  // The CSV files, written as the run goes: their columns are every REQUEST and VARIABLE of the
  // deck in the order of first definition, and vehicle.csv exists when the deck uses the vehicle.
  std::vector<int> requestColumns, variableColumns;
  output::File results, vehicleCsv;
  std::string writeError;  // the first file zelto-host could not write; the run ends there
  int simulation = 0;
  bool outputAtStart = true;  // the first simulation also evaluates at its start time
  bool stop = false;          // the library asked to end the run
  std::string caller = "zelto_solver_initialize";
  std::set<Key> noted;
  plot::SweptSteer sweep;
  bool vehicleUsed = false;           // the deck answers a host function from the vehicle
  std::vector<summary::Row> summary;  // one row per simulation of the vehicle
  std::vector<summary::Trace> fishhooks;
  double simulationStart = 0.0;
  std::optional<double> sweepGain;  // steady-state gain of the vehicle behind every sample
  bool sweepGainMixed = false;
  bool handsOffDeck = false;  // the deck lets go of the wheel: the summary shows the drift
};

// The ARRAY the hands-off handlers write their correction into: the car takes its value as a
// steering-wheel offset (rad).
constexpr int kOffsetArray = 1531;

void say(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string trimmed(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

std::string printable(std::string_view text) {
  std::string out;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    out += (u >= 32 && u != 127) ? c : '?';
  }
  return out;
}

// Numbers as the model holds them; a zero of either sign is 0.
std::string join(std::span<const double> values, const char* separator = " ") {
  std::string out;
  for (double v : values) out += (out.empty() ? "" : separator) + number(v == 0.0 ? 0.0 : v);
  return out;
}

std::string idList(std::span<const int> ids) {
  std::string out;
  for (int id : ids) out += " " + std::to_string(id);
  return out;
}

std::string at(int line) {
  return line > 0 ? "line " + std::to_string(line) + ": " : "";
}

// ---- What the library does, shown as it happens ------------------------------------------

void report(Session& s, const hostsim::ErrorReport& r) {
  std::string flag = trimmed(r.endFlag);
  std::string upper = flag;
  for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  const bool stops = upper == "STOP";
  say(std::string("*** ") + (r.flag != 0 ? "ERROR" : "WARNING") + " (id " + std::to_string(r.id) +
      ") from " + s.caller + ", t = " + number(hostsim::time()) + ":");
  say("*** " + printable(trimmed(r.message)));
  // The handler may go on until it returns (a control still sends its command): the run stops
  // after this call.
  say("*** end flag \"" + printable(r.endFlag) +
      "\": " + (stops ? "the run stops when this call returns" : "the run goes on"));
  if (stops) s.stop = true;
}

// The id after "ARRAY/" or "MARKER/" at the start of a command.
std::optional<int> commandId(std::string_view text, std::string_view head) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (text.substr(0, head.size()) != head) return std::nullopt;
  text.remove_prefix(head.size());
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  int id = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (ec != std::errc()) return std::nullopt;
  return id;
}

// ARRAY 1531 holds the steering-wheel offset of the car from now on.
void takeOffset(Session& s, int id, const std::vector<double>& values) {
  if (id != kOffsetArray || values.empty() || !s.vehicleUsed) return;
  constexpr double kDeg = 180.0 / std::numbers::pi;
  const double offset = std::isfinite(values.front()) ? values.front() : 0.0;
  vehicle::setSteeringOffset(s.car, offset, hostsim::time());
  say("  vehicle: steering-wheel offset " + summary::fixed(offset * kDeg, 4) +
      " deg (ARRAY/1531, rad) from t = " + number(hostsim::time()) + " on");
}

void command(Session& s, const hostsim::Command& c) {
  say("  command: " + printable(trimmed(c.text)));
  if (!c.applied) {
    say("  the model does not understand this command; nothing changes");
    return;
  }
  if (auto id = commandId(c.text, "ARRAY/")) {
    if (auto values = hostsim::array(*id)) {
      say("  model: ARRAY/" + std::to_string(*id) + " = " + join(*values));
      if (*id == 777 && !values->empty()) s.sweep.fittedAngle = values->front();
      takeOffset(s, *id, *values);
    }
  } else if (auto mid = commandId(c.text, "MARKER/")) {
    if (auto m = hostsim::marker(*mid)) {
      say("  model: MARKER/" + std::to_string(*mid) + " QP = " + join(m->position, ", ") +
          "  REU = " + join(m->orientation, ", ") + " (rad)");
    }
  }
}

void observe(Session& s, const hostsim::Event& e) {
  if (e.service == "tq_msg_to_all") {
    say(printable(hostsim::messages().back()));
  } else if (e.service == "ERRMES") {
    report(s, hostsim::errors().back());
  } else if (e.service == "MODIFY") {
    command(s, hostsim::commands().back());
  } else if (s.options.trace) {
    say("  . " + e.service + (e.detail.empty() ? "" : " " + printable(e.detail)));
  }
}

// ---- The model's answers ---------------------------------------------------------------

std::vector<double> interpolate(const deck::Table& t, double time) {
  if (time <= t.times.front()) return t.values.front();
  if (time >= t.times.back()) return t.values.back();
  std::size_t i = 1;
  while (t.times[i] < time) ++i;
  const double w = (time - t.times[i - 1]) / (t.times[i] - t.times[i - 1]);
  std::vector<double> out(t.values[i].size());
  for (std::size_t k = 0; k < out.size(); ++k) {
    out[k] = t.values[i - 1][k] + w * (t.values[i][k] - t.values[i - 1][k]);
  }
  return out;
}

std::optional<std::vector<double>> answer(Session& s, std::string_view name,
                                          std::span<const int> ids, double time) {
  const Key key{std::string(name), std::vector<int>(ids.begin(), ids.end())};
  auto it = s.answers.find(key);
  if (it == s.answers.end()) {
    const bool position =
        (name == "DX" || name == "DZ") && ids.size() == 1 && hostsim::marker(ids[0]).has_value();
    if (!position && s.noted.insert(key).second) {
      say("  note: the deck gives no answer for " + printable(name) + idList(ids) +
          "; the model answers zeros");
    }
    return std::nullopt;
  }
  const deck::Source& source = it->second;
  if (const auto* c = std::get_if<deck::Constant>(&source)) return c->values;
  if (const auto* t = std::get_if<deck::Table>(&source)) return interpolate(*t, time);
  vehicle::advance(s.car, time);
  const vehicle::Outputs o = vehicle::outputs(s.car);
  if (name == "AZ") return std::vector<double>{o.steeringWheel};
  // The centre of gravity's lateral acceleration resolved in the rolled body's axes.
  if (name == "TACC") {
    return std::vector<double>{0.0, o.lateralAcceleration * std::cos(o.roll),
                               -o.lateralAcceleration * std::sin(o.roll)};
  }
  return std::vector<double>{o.yawAngle, o.roll, 0.0};
}

// ---- Calls into the library -----------------------------------------------------------

std::vector<double> padded(const std::vector<double>& par) {
  std::vector<double> p = par;
  p.resize(par.size() + kParSpare, 0.0);
  return p;
}

// The function id of a PAR list, as the library takes it (fraction dropped), or nullopt.
std::optional<int> functionId(const std::vector<double>& par) {
  const double v = par.empty() ? 0.0 : std::trunc(par[0]);
  if (!(v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())) {
    return std::nullopt;
  }
  return static_cast<int>(v);
}

int nearest(double v) {
  const double r = v >= 0.0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5);
  if (!(r >= std::numeric_limits<int>::min() && r <= std::numeric_limits<int>::max())) return 0;
  return static_cast<int>(r);
}

bool isVehicle(const Session& s, const char* name, std::vector<int> ids) {
  auto it = s.answers.find({name, std::move(ids)});
  return it != s.answers.end() && std::holds_alternative<deck::FromVehicle>(it->second);
}

// A swept-steer request's evaluation: what it read from the model, kept for the plot.
void sample(Session& s, const Evaluated& r) {
  if (functionId(r.par) != 1155 || r.par.size() < 7) return;
  const int side = nearest(r.par[6]);
  if (side != 1 && side != 2) return;
  std::optional<double> az, tacc;
  for (const hostsim::FunctionCall& c : hostsim::functionCalls()) {
    if (c.name == "AZ" && !c.values.empty()) az = c.values[0];
    if (c.name == "TACC" && c.values.size() >= 2) tacc = c.values[1];
  }
  if (!az || !tacc || !std::isfinite(*tacc)) return;
  s.sweep.samples.push_back({side, std::fabs(*tacc / kOneG), std::fabs(kDegreesPerRadian * *az)});
  std::vector<int> azIds = {nearest(r.par[1]), nearest(r.par[2])};
  std::vector<int> accIds = {nearest(r.par[3]), nearest(r.par[4]), nearest(r.par[5])};
  if (isVehicle(s, "AZ", azIds) && isVehicle(s, "TACC", accIds)) {
    const double gain = vehicle::steadyStateGain(s.car.parameters);
    if (s.sweepGain && *s.sweepGain != gain) s.sweepGainMixed = true;
    s.sweepGain = gain;
  } else {
    s.sweepGainMixed = true;
  }
}

// Who calls the library now, for its error reports and a crash report.
void enter(Session& s, std::string caller) {
  s.caller = std::move(caller);
  platform::crashContext(s.caller + ", t = " + number(hostsim::time()));
}

void callControl(Session& s, const std::vector<double>& par) {
  hostsim::clearRecords();
  const std::vector<double> p = padded(par);
  s.lib.consub(p.data());
}

std::array<double, 8> callRequest(Session& s, int id, const Evaluated& r, double time) {
  enter(s, "REQUEST/" + std::to_string(id) + " (line " + std::to_string(r.line) + ")");
  hostsim::clearRecords();
  std::array<double, 8> result{};
  const std::vector<double> p = padded(r.par);
  const int npar = static_cast<int>(r.par.size());
  const int iflag = 0;
  s.lib.reqsub(&id, &time, p.data(), &npar, &iflag, result.data());
  sample(s, r);
  return result;
}

double callVariable(Session& s, int id, const Evaluated& v, double time) {
  enter(s, "VARIABLE/" + std::to_string(id) + " (line " + std::to_string(v.line) + ")");
  hostsim::clearRecords();
  double value = 0.0;
  const std::vector<double> p = padded(v.par);
  const int npar = static_cast<int>(v.par.size());
  const int flag = 0;
  s.lib.varsub(&id, &time, p.data(), &npar, &flag, &flag, &value);
  return value;
}

// A CSV cell: 12 significant digits, and a zero of either sign as 0.
std::string cell(double value) {
  return number(value == 0.0 ? 0.0 : value, 12);
}

void writeLine(Session& s, output::File& file, const std::string& line) {
  if (file.isOpen() && !file.write(line) && s.writeError.empty()) s.writeError = file.error();
}

void writeRow(Session& s, const Row& row) {
  if (s.results.isOpen()) {
    std::string line = std::to_string(row.simulation) + ',' + cell(row.time);
    for (int id : s.requestColumns) {
      auto it = row.requests.find(id);
      for (std::size_t k = 0; k < 8; ++k) {
        line += ',';
        if (it != row.requests.end()) line += cell(it->second[k]);
      }
    }
    for (int id : s.variableColumns) {
      line += ',';
      auto it = row.variables.find(id);
      if (it != row.variables.end()) line += cell(it->second);
    }
    line += '\n';
    writeLine(s, s.results, line);
  }
  if (s.vehicleCsv.isOpen()) {
    constexpr double kDeg = 180.0 / std::numbers::pi;
    const vehicle::Outputs o = vehicle::outputs(s.car);
    std::string line =
        std::to_string(row.simulation) + ',' + cell(row.time) + ',' +
        summary::fixed(o.steeringWheel * kDeg, 4) + ',' +
        summary::fixed(o.lateralAcceleration / kOneG, 5) + ',' +
        summary::fixed(o.yawRate * kDeg, 4) + ',' + summary::fixed(o.yawAngle * kDeg, 4) + ',' +
        summary::fixed(o.lateralVelocity, 3) + ',' + summary::fixed(o.roll * kDeg, 4) + ',' +
        summary::fixed(o.rollRate * kDeg, 4);
    for (double load : o.wheelLoads) line += ',' + summary::fixed(load, 2);
    line += ',' + summary::fixed(o.steeringTorque, 4) + ',' + summary::fixed(o.drift, 4);
    writeLine(s, s.vehicleCsv, line + '\n');
  }
}

// Every active REQUEST, then every active VARIABLE, at one output step. False once the library
// asked to stop; the row keeps what was evaluated until then.
bool outputStep(Session& s, double time) {
  hostsim::setTime(time);
  vehicle::advance(s.car, time);
  if (s.car.failure || vehicle::rolledOver(s.car)) return false;
  Row row{s.simulation, time, {}, {}};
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
  if (!s.fishhooks.empty() && s.fishhooks.back().simulation == s.simulation) {
    constexpr double kDeg = 180.0 / std::numbers::pi;
    const vehicle::Outputs o = vehicle::outputs(s.car);
    s.fishhooks.back().points.push_back({time - s.simulationStart, o.steeringWheel * kDeg,
                                         o.roll * kDeg, o.lateralAcceleration / kOneG});
  }
  return going && s.writeError.empty();
}

// ---- The vehicle's summary ----------------------------------------------------------

void startSummary(Session& s, double now) {
  s.simulationStart = now;
  if (!s.vehicleUsed) return;
  vehicle::advance(s.car, now);
  vehicle::clearEvents(s.car);
  summary::Row row;
  row.simulation = s.simulation;
  row.speed = s.car.parameters.speed;
  std::tie(row.profile, row.direction) = summary::describe(s.car.steer, s.car.steerFrom);
  s.summary.push_back(row);
  if (std::holds_alternative<vehicle::Fishhook>(s.car.steer)) {
    constexpr double kDeg = 180.0 / std::numbers::pi;
    vehicle::advance(s.car, now);
    const vehicle::Outputs o = vehicle::outputs(s.car);
    s.fishhooks.push_back({s.simulation, row.speed, row.direction, {}});
    // The first simulation's output steps include its start; a later one's start from there.
    if (!s.outputAtStart) {
      s.fishhooks.back().points.push_back(
          {0.0, o.steeringWheel * kDeg, o.roll * kDeg, o.lateralAcceleration / kOneG});
    }
  }
}

void endSummary(Session& s) {
  if (!s.vehicleUsed) return;
  constexpr double kDeg = 180.0 / std::numbers::pi;
  summary::Row& row = s.summary.back();
  row.peakLateral = s.car.peaks.lateralAcceleration / (kOneG / 1000.0);
  row.peakRoll = s.car.peaks.roll * kDeg;
  row.peakYawRate = s.car.peaks.yawRate * kDeg;
  row.lift = s.car.events.lift;
  row.showDrift = s.handsOffDeck;
  row.driftAt100m = s.car.events.driftAt100m;
  row.driftAtEnd = vehicle::outputs(s.car).drift;
  row.handsOff = vehicle::handsOff(s.car);
  if (row.handsOff) {
    const vehicle::HandsOffResult h = vehicle::handsOffResult(s.car);
    if (h.settledAngle) row.settledAngle = *h.settledAngle * kDeg;
    row.settleTime = h.settleTime;
  }
  say("  summary: " + summary::sentence(row));
  if (s.car.events.rolledOver) {
    say("  rolled over at t = " + number(*s.car.events.rolledOver) +
        " s: the simulation ends there");
  }
}

// ---- Progress ----------------------------------------------------------------------------

// A simulation of more output steps shows its progress on a terminal.
constexpr double kProgressSteps = 10000;

// The percentage done and the simulated time, on one line of standard error updated in place.
void progress(int& shown, int percent, double time, double end) {
  if (percent == shown) return;
  shown = percent;
  std::fprintf(stderr, "\r  %3d%%  t = %s of %s s", percent, number(time, 6).c_str(),
               number(end, 6).c_str());
  std::fflush(stderr);
}

// ---- Statements ----------------------------------------------------------------------

struct RuntimeError {
  int line;
  std::string message;
};

void define(std::vector<int>& order, std::map<int, Evaluated>& table, int id, int line,
            const std::vector<double>& par) {
  if (!table.contains(id)) order.push_back(id);
  table[id] = {line, par, true};
}

std::optional<RuntimeError> execute(Session& s, const deck::Statement& st) {
  const double now = hostsim::time();
  const deck::Body& b = st.body;
  if (const auto* x = std::get_if<deck::StringStatement>(&b)) {
    hostsim::setString(x->id, x->text);
  } else if (const auto* x = std::get_if<deck::ArrayStatement>(&b)) {
    hostsim::setArray(x->id, x->values);
    takeOffset(s, x->id, x->values);
  } else if (const auto* x = std::get_if<deck::GravityStatement>(&b)) {
    hostsim::setGravity(x->vector[0], x->vector[1], x->vector[2]);
  } else if (const auto* x = std::get_if<deck::MarkerStatement>(&b)) {
    hostsim::setMarker(x->id, {x->position, x->orientation});
  } else if (const auto* x = std::get_if<deck::AnswerStatement>(&b)) {
    s.answers[{x->function, x->ids}] = x->source;
  } else if (const auto* x = std::get_if<deck::VehicleStatement>(&b)) {
    vehicle::advance(s.car, now);
    for (const auto& [parameter, value] : x->settings) {
      vehicle::set(s.car.parameters, parameter, value);
    }
    overrides::apply(s.car.parameters, s.options.overrides);
    vehicle::changed(s.car);
  } else if (const auto* x = std::get_if<deck::SteerStatement>(&b)) {
    vehicle::Steer steer = x->steer;
    if (x->amplitudeArray) {
      const auto values = hostsim::array(*x->amplitudeArray);
      const std::string name = "ARRAY/" + std::to_string(*x->amplitudeArray);
      if (!values || values->empty()) {
        return RuntimeError{st.line, "the fishhook amplitude comes from " + name +
                                         ", which the model does not hold at this point"};
      }
      auto& f = std::get<vehicle::Fishhook>(steer);
      f.amplitude = std::fabs(values->front() * x->scale);
      if (!(f.amplitude <= vehicle::kMaxSteeringWheel)) {
        return RuntimeError{st.line, "the fishhook amplitude from " + name + " is " +
                                         number(f.amplitude) +
                                         " deg, beyond the steering wheel's " +
                                         number(vehicle::kMaxSteeringWheel) + " deg"};
      }
      say(at(st.line) + "fishhook amplitude " + number(f.amplitude) + " deg (" + name + " = " +
          number(values->front()) + ", scale " + number(x->scale) + ")");
    }
    vehicle::startSteer(s.car, steer, now);
  } else if (std::holds_alternative<deck::SettleStatement>(b)) {
    vehicle::advance(s.car, now);
    vehicle::settle(s.car, now);
  } else if (const auto* x = std::get_if<deck::RequestStatement>(&b)) {
    define(s.requestOrder, s.requests, x->id, st.line, x->par);
  } else if (const auto* x = std::get_if<deck::VariableStatement>(&b)) {
    define(s.variableOrder, s.variables, x->id, st.line, x->par);
  } else if (const auto* x = std::get_if<deck::ActivationStatement>(&b)) {
    auto& table = x->request ? s.requests : s.variables;
    table.at(x->id).active = x->active;
  } else if (const auto* x = std::get_if<deck::ControlStatement>(&b)) {
    vehicle::advance(s.car, now);
    say(at(st.line) + "control " + join(x->par) + "  (t = " + number(now) + ")");
    enter(s, st.line > 0 ? "the control at line " + std::to_string(st.line) : "the control");
    callControl(s, x->par);
  } else if (const auto* x = std::get_if<deck::SimulateStatement>(&b)) {
    const double steps = std::max(1.0, std::ceil((x->end - now) / x->step - 1e-6));
    say(at(st.line) + "simulate to t = " + number(x->end) + ", output step " + number(x->step) +
        " (" + number(steps) + " steps)");
    ++s.simulation;
    startSummary(s, now);
    const bool showProgress = steps > kProgressSteps && platform::isTerminal(stderr);
    int shown = -1;
    for (double k = s.outputAtStart ? 0.0 : 1.0; k <= steps; k += 1.0) {
      const double t = k == steps ? x->end : now + k * x->step;
      if (!outputStep(s, t)) break;
      if (showProgress) progress(shown, static_cast<int>(100.0 * k / steps), t, x->end);
    }
    if (showProgress) std::fputc('\n', stderr);
    s.outputAtStart = false;
    endSummary(s);
    if (s.car.failure) return RuntimeError{st.line, *s.car.failure};
  }
  return std::nullopt;
}

// ---- Files ---------------------------------------------------------------------------

using Snapshot = std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>>;

Snapshot snapshot(const fs::path& folder) {
  Snapshot out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code e2;
    if (!it->is_regular_file(e2)) continue;
    out[fs::relative(it->path(), folder, e2).generic_string()] = {it->file_size(e2),
                                                                  it->last_write_time(e2)};
  }
  return out;
}

// The handler behind every definition of a REQUEST or VARIABLE statement, when it is one and
// the same; its result slots name the statement's columns.
const handlers::Handler* columnHandler(const deck::Deck& deck, handlers::Entry entry, int id) {
  const handlers::Handler* found = nullptr;
  bool first = true;
  for (const deck::Statement& st : deck.statements) {
    const std::vector<double>* par = nullptr;
    const auto* r = std::get_if<deck::RequestStatement>(&st.body);
    const auto* v = std::get_if<deck::VariableStatement>(&st.body);
    if (entry == handlers::Entry::request && r && r->id == id) par = &r->par;
    if (entry == handlers::Entry::variable && v && v->id == id) par = &v->par;
    if (!par) continue;
    const auto fid = handlers::functionId(par->empty() ? 0.0 : par->front());
    const handlers::Handler* h = fid ? handlers::find(entry, *fid) : nullptr;
    if (!first && h != found) return nullptr;
    found = h;
    first = false;
  }
  return found;
}

// Opens results.csv and vehicle.csv, when the deck has anything for them, with their headers.
void openOutputs(Session& s, const deck::Deck& deck, const fs::path& folder) {
  bool vehicleUsed = false;
  for (const deck::Statement& st : deck.statements) {
    const deck::Body& b = st.body;
    auto add = [](std::vector<int>& columns, int id) {
      if (std::find(columns.begin(), columns.end(), id) == columns.end()) columns.push_back(id);
    };
    if (const auto* r = std::get_if<deck::RequestStatement>(&b)) add(s.requestColumns, r->id);
    if (const auto* v = std::get_if<deck::VariableStatement>(&b)) add(s.variableColumns, v->id);
    if (const auto* a = std::get_if<deck::AnswerStatement>(&b)) {
      vehicleUsed = vehicleUsed || std::holds_alternative<deck::FromVehicle>(a->source);
    }
  }
  if (!s.requestColumns.empty() || !s.variableColumns.empty()) {
    std::string header = "simulation,time";
    for (int id : s.requestColumns) {
      const handlers::Handler* h = columnHandler(deck, handlers::Entry::request, id);
      for (int k = 1; k <= 8; ++k)
        header += ',' + handlers::column(handlers::Entry::request, id, h, k);
    }
    for (int id : s.variableColumns) {
      const handlers::Handler* h = columnHandler(deck, handlers::Entry::variable, id);
      header += ',' + handlers::column(handlers::Entry::variable, id, h, 0);
    }
    if (!s.results.open(folder / "results.csv")) s.writeError = s.results.error();
    writeLine(s, s.results, header + '\n');
  }
  if (vehicleUsed && s.writeError.empty()) {
    if (!s.vehicleCsv.open(folder / "vehicle.csv")) s.writeError = s.vehicleCsv.error();
    writeLine(s, s.vehicleCsv,
              "simulation,time,steering_wheel_deg,lateral_acceleration_g,yaw_rate_deg_s,"
              "yaw_angle_deg,lateral_velocity_mm_s,roll_deg,roll_rate_deg_s,"
              "load_front_left_n,load_front_right_n,load_rear_left_n,load_rear_right_n,"
              "steering_wheel_torque_nm,drift_m\n");
  }
}

std::optional<RuntimeError> copyInputs(const deck::Deck& deck, const Options& o) {
  for (const deck::Statement& st : deck.statements) {
    const auto* in = std::get_if<deck::InputStatement>(&st.body);
    if (!in) continue;
    const fs::path source =
        fs::path(in->path).is_absolute() ? fs::path(in->path) : o.deckFolder / in->path;
    std::error_code ec;
    if (auto why = output::unreadable(source)) {
      return RuntimeError{st.line, "cannot read the input file " + source.string() + ": " + *why};
    }
    const fs::path target = o.directory / source.filename();
    if (fs::exists(target, ec) && fs::equivalent(source, target, ec)) continue;
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      return RuntimeError{st.line, "cannot copy " + source.string() + " into " +
                                       o.directory.string() + ": " + ec.message()};
    }
  }
  return std::nullopt;
}

std::string describeFile(const std::string& name, const std::set<std::string>& inputs) {
  if (auto own = output::describeRunFile(name)) return std::string(*own);
  if (inputs.contains(name)) return "input, changed by the library";
  return "written by the library";
}

}  // namespace

Outcome run(const deck::Deck& deck, const library::Library& lib, const Options& options) {
  const auto start = std::chrono::steady_clock::now();
  Outcome outcome;
  std::error_code ec;
  fs::create_directories(options.directory, ec);
  if (std::error_code e2; !fs::is_directory(options.directory, e2)) {
    const std::string why = ec                              ? ec.message()
                            : fs::exists(options.directory) ? "it is not a folder"
                                                            : "the system gave no reason";
    std::fprintf(stderr, "zelto-host: cannot create the run directory %s: %s\n",
                 options.directory.string().c_str(), why.c_str());
    outcome.exit = failed;
    return outcome;
  }
  if (auto e = copyInputs(deck, options)) {
    std::fprintf(stderr, "%s\n", deck::describe(options.deckName, {e->line, e->message}).c_str());
    outcome.exit = failed;
    return outcome;
  }
  std::set<std::string> inputs;
  for (const deck::Statement& st : deck.statements) {
    if (const auto* in = std::get_if<deck::InputStatement>(&st.body)) {
      inputs.insert(fs::path(in->path).filename().generic_string());
    }
  }
  const fs::path folder = fs::absolute(options.directory, ec);
  if (options.results) {
    const std::vector<std::string> problems = output::clearRunFiles(folder);
    for (const std::string& p : problems) std::fprintf(stderr, "zelto-host: %s\n", p.c_str());
    if (!problems.empty()) {
      outcome.exit = failed;
      return outcome;
    }
  }
  const Snapshot before = snapshot(folder);
  fs::current_path(folder, ec);

  Session s(lib, options);
  for (const deck::Statement& st : deck.statements) {
    if (const auto* a = std::get_if<deck::AnswerStatement>(&st.body)) {
      s.vehicleUsed = s.vehicleUsed || std::holds_alternative<deck::FromVehicle>(a->source);
    }
    if (const auto* x = std::get_if<deck::SteerStatement>(&st.body)) {
      s.handsOffDeck = s.handsOffDeck || std::holds_alternative<vehicle::HandsOff>(x->steer);
    }
  }
  overrides::apply(s.car.parameters, options.overrides);
  if (options.results) openOutputs(s, deck, folder);
  if (!s.writeError.empty()) {
    std::fprintf(stderr, "zelto-host: %s\n", s.writeError.c_str());
    outcome.exit = failed;
    return outcome;
  }
  hostsim::setEventObserver([&s](const hostsim::Event& e) { observe(s, e); });
  hostsim::setFunctionSource([&s](std::string_view name, std::span<const int> ids, double time) {
    return answer(s, name, ids, time);
  });

  enter(s, "zelto_solver_initialize");
  platform::reportCrashes();
  lib.initialize();
  std::optional<RuntimeError> error;
  int stopLine = 0;
  if (!s.stop) {
    for (const deck::Statement& st : deck.statements) {
      error = execute(s, st);
      if (error || !s.writeError.empty()) break;
      if (s.stop) {
        stopLine = st.line;
        break;
      }
    }
  }
  outcome.time = hostsim::time();
  const bool stoppedByLibrary = s.stop;
  enter(s, "zelto_solver_terminate");
  lib.terminate();
  hostsim::setEventObserver(nullptr);
  hostsim::setFunctionSource(nullptr);

  if (error) {
    std::fprintf(stderr, "%s\n",
                 deck::describe(options.deckName, {error->line, error->message}).c_str());
  }
  for (output::File* f : {&s.results, &s.vehicleCsv}) {
    if (!f->close() && s.writeError.empty()) s.writeError = f->error();
  }
  if (options.plot && s.writeError.empty()) {
    if (s.sweepGain && !s.sweepGainMixed) {
      s.sweep.steadyStateSlope = kDegreesPerRadian * (kOneG / 1000.0) / *s.sweepGain;
    }
    const plot::Outcome p = plot::sweptSteer(s.sweep, folder, *options.plot);
    if (!p.error.empty()) s.writeError = p.error;
    if (!p.note.empty()) say(p.note);
    if (!s.fishhooks.empty()) {
      const plot::Outcome f = plot::fishhooks(s.fishhooks, folder, *options.plot);
      if (!f.error.empty() && s.writeError.empty()) s.writeError = f.error;
      if (!f.note.empty()) say(f.note);
    }
  }
  std::optional<std::string> summaryError;
  if (options.results && !s.summary.empty()) summaryError = summary::write(folder, s.summary);

  const Snapshot after = snapshot(folder);
  std::vector<std::string> written;
  for (const auto& [name, stamp] : after) {
    auto it = before.find(name);
    if (it == before.end() || it->second != stamp) written.push_back(name);
  }
  for (const std::string& n : written) outcome.written.emplace_back(n);
  if (!written.empty()) {
    say("files written in " + options.directory.string() + ":");
    std::size_t width = 0;
    for (const std::string& n : written) width = std::max(width, n.size());
    for (const std::string& n : written) {
      say("  " + n + std::string(width - n.size() + 2, ' ') + describeFile(n, inputs));
    }
  }
  if (!s.summary.empty()) {
    say("summary:");
    for (const std::string& line : summary::table(s.summary)) say("  " + line);
  }
  if (summaryError && s.writeError.empty()) s.writeError = *summaryError;
  if (!s.writeError.empty()) {
    std::fprintf(stderr, "zelto-host: %s\n", s.writeError.c_str());
    say("run ended at t = " + number(outcome.time) + ": " + s.writeError);
    outcome.exit = failed;
  } else if (error) {
    say("run ended by a deck error at t = " + number(outcome.time));
    outcome.exit = failed;
  } else if (stoppedByLibrary) {
    const std::string where = stopLine > 0 ? " (line " + std::to_string(stopLine) + ")" : "";
    say("run stopped by the library at t = " + number(outcome.time) + where);
    outcome.exit = stopped;
  } else {
    say("run completed at t = " + number(outcome.time));
    outcome.exit = completed;
  }
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  std::fprintf(stderr, "zelto-host: wall time %s s\n", number(wall.count(), 3).c_str());
  return outcome;
}

}  // namespace runner
