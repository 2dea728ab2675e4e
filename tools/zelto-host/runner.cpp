/*
 * Runs a deck against the library from start to end. run prepares the folder, opens the CSV files,
 * installs two hostsim callbacks and hands the statements to execute in order; a simulate
 * statement loops over outputStep, which calls the library for the active requests and variables
 * and writes a row. During those calls the library comes back through observe, which prints what
 * it does, and answer, which gives it values from constants, tables or the car. Session is the
 * state they share, and its stop, writeError and interruptedAt fields end the run early.
 */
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
#include "inputfile.h"
#include "interrupt.h"
#include "output.h"
#include "platform.h"
#include "plot.h"
#include "summary.h"
#include "verdict.h"
#include <vehicle/vehicle.h>

namespace runner {

// The precision counts significant digits and trailing zeros are dropped: 0.1 + 0.2 at 12 digits
// gives "0.3". to_chars ignores the locale, so the decimal point stays a point. The precision must
// be small enough for the text to fit the 64 characters.
std::string number(double value, int precision) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
  return std::string(buf, r.ptr);
}

namespace {

namespace fs = std::filesystem;

constexpr double kOneG = 9806.65;              // mm/s^2, as the swept-steer handlers take g
// The float literal is widened to double, so the value is the float nearest to 57.296 and differs
// slightly from 180 / pi, which is used for the car's own outputs.
constexpr double kDegreesPerRadian = 57.296f;  // the swept-steer handlers' factor
constexpr std::size_t kParSpare = 32;          // zeros after the PAR values of a call

using Key = std::pair<std::string, std::vector<int>>;

// The most points of one simulation a plot keeps: more than a page 1100 pixels wide shows.
constexpr double kPlotPoints = 2000;

// Keeps every stride-th point of a simulation, so that what a plot collects stays within about
// kPlotPoints per simulation however many output steps it has.
struct Decimation {
  std::size_t stride = 1;
  std::size_t seen = 0;

  void start(double outputSteps) {
    // With 10000 output steps there are 10001 points; 10001 / 2000 rounds up to a stride of 6,
    // which keeps 1667 of them. Up to 1999 steps the stride is 1 and nothing is dropped.
    stride = static_cast<std::size_t>(std::max(1.0, std::ceil((outputSteps + 1) / kPlotPoints)));
    seen = 0;
  }
  // The counter is tested before it grows, so the first point after start is kept, then every
  // stride-th one.
  bool keep() { return seen++ % stride == 0; }
};

struct Evaluated {  // a REQUEST or VARIABLE statement in effect
  int line = 0;
  std::vector<double> par;
  bool active = true;
};

// The values of one output step. An id missing from a map was not evaluated in that step, which
// writeRow turns into empty cells.
struct Row {
  int simulation = 0;
  double time = 0.0;
  std::map<int, std::array<double, 8>> requests;
  std::map<int, double> variables;
};

// Holds references to the library and the options, so both must outlive it. The hostsim callbacks
// refer to the session too, and run removes them before it goes out of scope.
struct Session {
  Session(const library::Library& l, const Options& o) : lib(l), options(o) {}

  const library::Library& lib;
  const Options& options;
  // Keyed by function name and the exact list of marker ids; a later answer statement for the same
  // key replaces the earlier one.
  std::map<Key, deck::Source> answers;
  vehicle::Vehicle car;
  // The vectors keep the order of first definition, which is the order of evaluation; the maps
  // beside them are sorted by id and hold the current definition.
  std::vector<int> requestOrder, variableOrder;
  std::map<int, Evaluated> requests, variables;
  // The CSV files, written as the run goes: their columns are every REQUEST and VARIABLE of the
  // deck in the order of first definition, and vehicle.csv exists when the deck uses the vehicle.
  std::vector<int> requestColumns, variableColumns;
  std::map<int, std::vector<int>> requestSlots;  // the result slots of each with a column
  output::File results, vehicleCsv;
  std::string writeError;  // the first file zelto-host could not write; the run ends there
  int simulation = 0;
  bool outputAtStart = true;  // the first simulation also evaluates at its start time
  bool stop = false;          // the library asked to end the run
  // Named in the library's error reports and in the crash context. enter sets it before each call
  // into the library, so a new kind of call must do so too.
  std::string caller = "zelto_solver_initialize";
  std::set<Key> noted;
  plot::SweptSteer sweep;
  bool vehicleUsed = false;           // the deck answers a host function from the vehicle
  std::vector<summary::Row> summary;  // one row per simulation of the vehicle
  std::vector<summary::Trace> fishhooks;  // with --plot, decimated
  Decimation fishhookPoints, sweepSamples;
  std::optional<std::array<double, summary::kTraceColumns>> lastFishhookPoint;  // not yet kept
  std::string fishhookCar;  // the car of the first fishhook, for the title of their page
  std::vector<std::string> tiltTables;  // each tilt statement's result, a JSON object
  double simulationStart = 0.0;
  std::optional<double> sweepGain;  // steady-state gain of the vehicle behind every sample
  bool sweepGainMixed = false;
  std::optional<double> interruptedAt;  // the time of the last row before a signal ended the run
  std::array<std::optional<double>, 2> sweepPeak;  // g: the largest a swept-steer request read,
                                                   // right-hand and left-hand
  bool handsOffDeck = false;  // the deck lets go of the wheel: the summary shows the drift
};

// The ARRAY the hands-off handlers write their correction into: the car takes its value as a
// steering-wheel offset (rad).
constexpr int kOffsetArray = 1531;

void say(const std::string& line) {
  output::say(line);
}

std::string trimmed(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // Only trailing spaces have been cut: leading spaces and tabs stay.
  return std::string(text);
}

// Control characters in the library's text become '?', so they cannot break a line or move the
// cursor. The cast to unsigned matters: where char is signed, bytes from 128 up would be negative,
// fail the test against 32 and be replaced, which would spoil UTF-8 text.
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

// Each id brings its own leading space, so the result can be put straight after a function name:
// ids 3 and 4 give " 3 4", no ids give nothing.
std::string idList(std::span<const int> ids) {
  std::string out;
  for (int id : ids) out += " " + std::to_string(id);
  return out;
}

// A line of 0 or less means that no deck line is known, and the message then goes without a
// prefix.
std::string at(int line) {
  return line > 0 ? "line " + std::to_string(line) + ": " : "";
}

// ---- What the library does, shown as it happens ------------------------------------------

// After the library's report that a swept steer fell short: how far each side got, what it
// needs, and what to change.
void sweptSteerShort(const Session& s) {
  constexpr double kNeeded = 0.375;  // g: the swept-steer handlers fit up to this acceleration
  std::string reached;
  // Index 0 is the right side and 1 the left, as sample stores them. A side without a sample is
  // left out, so the text may read "right 0.412 g, left 0.298 g", name one side, or be empty.
  for (std::size_t side : {0u, 1u}) {
    if (!s.sweepPeak[side]) continue;
    reached += std::string(reached.empty() ? "" : ", ") + (side == 0 ? "right " : "left ") +
               summary::fixed(*s.sweepPeak[side], 3) + " g";
  }
  say("  note: the swept steer reached a peak lateral acceleration of " +
      (reached.empty() ? std::string("(no sample of request 1155)") : reached) +
      "; the library needs more than " + summary::fixed(kNeeded, 3) +
      " g on each side: end its simulate later, or steer faster (steer ramp rate=...)");
}

// Prints the library's error report and decides whether the run ends. The flag is only noted here,
// since the library is still inside its call; outputStep and the statement loop in run look at
// s.stop once that call has returned.
void report(Session& s, const hostsim::ErrorReport& r) {
  std::string flag = trimmed(r.endFlag);
  std::string upper = flag;
  // Upper-cases the letters a to z by hand, without regard to the locale, so that "stop" and "Stop
  // " both count as STOP once trimmed.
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
  if (r.id == 207 || r.id == 211) sweptSteerShort(s);
}

// The id after "ARRAY/" or "MARKER/" at the start of a command.
std::optional<int> commandId(std::string_view text, std::string_view head) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  // The comparison respects case and wants the head at the very start once leading spaces are
  // gone.
  if (text.substr(0, head.size()) != head) return std::nullopt;
  text.remove_prefix(head.size());
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  int id = 0;
  // Reading stops at the first character that is not part of the number, so "ARRAY/1531, ..."
  // gives 1531 and what follows is ignored. No digits, or a number too large for an int, gives no
  // id.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (ec != std::errc()) return std::nullopt;
  return id;
}

// ARRAY 1531 holds the steering-wheel offset of the car from now on.
void takeOffset(Session& s, int id, const std::vector<double>& values) {
  // Called for every ARRAY that is set, so other ids pass through here without effect, as do an
  // empty ARRAY and a deck without the car.
  if (id != kOffsetArray || values.empty() || !s.vehicleUsed) return;
  constexpr double kDeg = 180.0 / std::numbers::pi;
  // An infinite or NaN value is taken as no offset, which keeps it out of the car's equations of
  // motion.
  const double offset = std::isfinite(values.front()) ? values.front() : 0.0;
  vehicle::setSteeringOffset(s.car, offset, hostsim::time());
  say("  vehicle: steering-wheel offset " + summary::fixed(offset * kDeg, 4) +
      " deg (ARRAY/1531, rad) from t = " + number(hostsim::time()) + " on");
}

// Prints a model command and then its effect. The values shown are read back from hostsim after
// the change and not taken from the command's text, so the line tells what the model now holds.
void command(Session& s, const hostsim::Command& c) {
  say("  command: " + printable(trimmed(c.text)));
  if (!c.applied) {
    say("  the model does not understand this command; nothing changes");
    return;
  }
  if (auto id = commandId(c.text, "ARRAY/")) {
    if (auto values = hostsim::array(*id)) {
      say("  model: ARRAY/" + std::to_string(*id) + " = " + join(*values));
      // The first value of ARRAY 777 is kept as the fitted angle for the swept-steer plot; a later
      // command on it replaces the value.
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

// Each of the three named services reads the newest record of its kind, so hostsim must have
// stored the record before it sends the event. These are shown in every run; the other services
// appear only with the trace option, with their detail if there is one.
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
  // Outside its times the table holds its first or last row. It needs at least one row, with the
  // times in ascending order.
  if (time <= t.times.front()) return t.values.front();
  if (time >= t.times.back()) return t.values.back();
  // The two returns above leave a time strictly inside the table, so the search stops before the
  // end, and times[i - 1] < time <= times[i] makes the divisor below positive.
  std::size_t i = 1;
  while (t.times[i] < time) ++i;
  // With times 0 and 2 and values 10 and 20, time 0.5 gives w = 0.25 and the answer 12.5. Both
  // rows need the same number of values.
  const double w = (time - t.times[i - 1]) / (t.times[i] - t.times[i - 1]);
  std::vector<double> out(t.values[i].size());
  for (std::size_t k = 0; k < out.size(); ++k) {
    out[k] = t.values[i - 1][k] + w * (t.values[i][k] - t.values[i - 1][k]);
  }
  return out;
}

// hostsim calls this for each function the library evaluates. It looks for the deck's answer under
// the name and ids, and otherwise returns nothing, which leaves the answer to hostsim.
std::optional<std::vector<double>> answer(Session& s, std::string_view name,
                                          std::span<const int> ids, double time) {
  const Key key{std::string(name), std::vector<int>(ids.begin(), ids.end())};
  auto it = s.answers.find(key);
  if (it == s.answers.end()) {
    // DX or DZ of a single marker that the model holds needs no answer from the deck, so no note
    // is printed for it.
    const bool position =
        (name == "DX" || name == "DZ") && ids.size() == 1 && hostsim::marker(ids[0]).has_value();
    // insert reports true only the first time a key goes in, so a function evaluated at thousands
    // of steps gives one note.
    if (!position && s.noted.insert(key).second) {
      say("  note: the deck gives no answer for " + printable(name) + idList(ids) +
          "; the model answers zeros");
    }
    return std::nullopt;
  }
  const deck::Source& source = it->second;
  if (const auto* c = std::get_if<deck::Constant>(&source)) return c->values;
  if (const auto* t = std::get_if<deck::Table>(&source)) return interpolate(*t, time);
  // What remains is an answer from the vehicle. The car is first brought to the time the library
  // asks about, so the values belong to that moment.
  vehicle::advance(s.car, time);
  const vehicle::Outputs o = vehicle::outputs(s.car);
  if (name == "AZ") return std::vector<double>{o.steeringWheel};
  // The centre of gravity's lateral acceleration resolved in the rolled body's axes.
  if (name == "TACC") {
    const double ay = o.lateralAcceleration * vehicle::kMillimetresPerMetre;  // mm/s^2
    // The three values are x, y and z in mm/s^2; sample later reads the second. For 9806.65 mm/s^2
    // at 0.1 rad of roll, y is about 9757.7 and z about -979.0.
    return std::vector<double>{0.0, ay * std::cos(o.roll), -ay * std::sin(o.roll)};
  }
  // Any other function answered from the vehicle gets three angles in radians: yaw, roll and zero.
  return std::vector<double>{o.yawAngle, o.roll, 0.0};
}

// ---- Calls into the library -----------------------------------------------------------

std::vector<double> padded(const std::vector<double>& par) {
  // A handler that reads beyond the values given finds zeros and not foreign memory. The calls
  // still pass the real count, without the spare zeros.
  std::vector<double> p = par;
  p.resize(par.size() + kParSpare, 0.0);
  return p;
}

// The function id of a PAR list, as the library takes it (fraction dropped), or nullopt.
std::optional<int> functionId(const std::vector<double>& par) {
  const double v = par.empty() ? 0.0 : std::trunc(par[0]);
  // Written as a negated range test so that NaN, for which both comparisons are false, is refused
  // as well. Converting a double outside the range of int is undefined in C++, so the test must
  // precede the cast.
  if (!(v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())) {
    return std::nullopt;
  }
  // 1155.9 gives 1155; an empty list was taken as 0 above.
  return static_cast<int>(v);
}

int nearest(double v) {
  // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The next line turns NaN and values
  // outside the range of int into 0.
  const double r = v >= 0.0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5);
  if (!(r >= std::numeric_limits<int>::min() && r <= std::numeric_limits<int>::max())) return 0;
  return static_cast<int>(r);
}

// True only when the deck answers this very function, with the same ids in the same order, from
// the built-in car; a constant, a table or no answer at all gives false.
bool isVehicle(const Session& s, const char* name, std::vector<int> ids) {
  auto it = s.answers.find({name, std::move(ids)});
  return it != s.answers.end() && std::holds_alternative<deck::FromVehicle>(it->second);
}

// A swept-steer request's evaluation: what it read from the model, kept for the plot.
void sample(Session& s, const Evaluated& r) {
  // Seven values are needed because the side is the seventh; marker ids for AZ and TACC are
  // elements two to six.
  if (functionId(r.par) != 1155 || r.par.size() < 7) return;
  const int side = nearest(r.par[6]);
  if (side != 1 && side != 2) return;
  std::optional<double> az, tacc;
  // The list covers the request just evaluated, because callRequest clears the records before the
  // call. If a function was read several times, the last reading stays.
  for (const hostsim::FunctionCall& c : hostsim::functionCalls()) {
    if (c.name == "AZ" && !c.values.empty()) az = c.values[0];
    if (c.name == "TACC" && c.values.size() >= 2) tacc = c.values[1];
  }
  if (!az || !tacc || !std::isfinite(*tacc)) return;
  // Sides 1 and 2 become indices 0 and 1. The peak is updated for each sample, before the plot's
  // thinning, so the note on a swept steer that fell short does not depend on the stride or on
  // whether a plot was asked for.
  auto& peak = s.sweepPeak[static_cast<std::size_t>(side - 1)];
  peak = std::max(peak.value_or(0.0), std::fabs(*tacc / kOneG));
  if (s.options.plot && s.sweepSamples.keep()) {
    s.sweep.samples.push_back(
        {side, std::fabs(*tacc / kOneG), std::fabs(kDegreesPerRadian * *az)});
  }
  std::vector<int> azIds = {nearest(r.par[1]), nearest(r.par[2])};
  std::vector<int> accIds = {nearest(r.par[3]), nearest(r.par[4]), nearest(r.par[5])};
  // The steady-state gain describes the samples only if both readings came from the car. A sample
  // from another source, or a car whose gain has changed, marks the gain as mixed, and run then
  // leaves the line out of the plot.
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
  // Reads s.caller, not the parameter, whose text was moved away on the line above.
  platform::crashContext(s.caller + ", t = " + number(hostsim::time()));
}

// Unlike the two calls below it does not name the caller itself, so execute calls enter before it.
// The padded copy stays alive until the library returns.
void callControl(Session& s, const std::vector<double>& par) {
  hostsim::clearRecords();
  const std::vector<double> p = padded(par);
  s.lib.consub(p.data());
}

std::array<double, 8> callRequest(Session& s, int id, const Evaluated& r, double time) {
  enter(s, "REQUEST/" + std::to_string(id) + " (line " + std::to_string(r.line) + ")");
  hostsim::clearRecords();
  // Starts as zeros, so a slot that the library leaves alone reads 0 in the row.
  std::array<double, 8> result{};
  const std::vector<double> p = padded(r.par);
  // The count of values as the deck gave them, without the zeros that padded adds.
  const int npar = static_cast<int>(r.par.size());
  const int iflag = 0;
  s.lib.reqsub(&id, &time, p.data(), &npar, &iflag, result.data());
  // Must come straight after the call: the next call clears the records it reads.
  sample(s, r);
  return result;
}

double callVariable(Session& s, int id, const Evaluated& v, double time) {
  enter(s, "VARIABLE/" + std::to_string(id) + " (line " + std::to_string(v.line) + ")");
  hostsim::clearRecords();
  // Stays 0 if the library writes nothing to it.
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

// Does nothing for a file that is not open and keeps only the first error, so the message at the
// end names what went wrong first.
void writeLine(Session& s, output::File& file, const std::string& line) {
  if (file.isOpen() && !file.write(line) && s.writeError.empty()) s.writeError = file.error();
}

void writeRow(Session& s, const Row& row) {
  if (s.results.isOpen()) {
    std::string line = std::to_string(row.simulation) + ',' + cell(row.time);
    for (int id : s.requestColumns) {
      auto it = row.requests.find(id);
      // The slots count from 1, hence the - 1 below. A request that is inactive or was not reached
      // still puts in one comma per slot, so each row has as many cells as the header.
      for (int slot : s.requestSlots[id]) {
        line += ',';
        if (it != row.requests.end()) line += cell(it->second[slot - 1]);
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
    // Shows the car where outputStep has moved it; this function does not advance it.
    const vehicle::Outputs o = vehicle::outputs(s.car);
    std::string line =
        std::to_string(row.simulation) + ',' + cell(row.time) + ',' +
        summary::fixed(o.steeringWheel * kDeg, 4) + ',' +
        summary::fixed(o.lateralAcceleration * vehicle::kMillimetresPerMetre / kOneG, 5) + ',' +
        summary::fixed(o.yawRate * kDeg, 4) + ',' + summary::fixed(o.yawAngle * kDeg, 4) + ',' +
        summary::fixed(o.lateralVelocity * vehicle::kMillimetresPerMetre, 3) + ',' +
        summary::fixed(o.roll * kDeg, 4) + ',' +
        summary::fixed(o.rollRate * kDeg, 4);
    // The wheels go front left, front right, rear left, rear right. This order, like that of the
    // other cells, must match the header text in openOutputs, which is written out separately.
    for (double load : o.wheelLoads) line += ',' + summary::fixed(load, 2);
    for (double lift : o.liftHeights) {
      line += ',' + summary::fixed(lift * vehicle::kMillimetresPerMetre, 3);
    }
    line += ',' + summary::fixed(o.speed * vehicle::kKmhPerMetrePerSecond, 3) + ',' +
            summary::fixed(o.sideslip * kDeg, 4);
    line += ',' + summary::fixed(o.steeringTorque, 4) + ',' + summary::fixed(o.drift, 4);
    writeLine(s, s.vehicleCsv, line + '\n');
  }
}

// Moves the car on to `time`, when the deck uses it: a car nothing answers from is not integrated.
void moveCar(Session& s, double time) {
  if (s.vehicleUsed) vehicle::advance(s.car, time);
}

// A fishhook's plot point: time from its start, steering-wheel angle, roll, lateral
// acceleration, yaw rate and the lift of each wheel.
std::array<double, summary::kTraceColumns> tracePoint(const vehicle::Vehicle& car, double time) {
  constexpr double kDeg = 180.0 / std::numbers::pi;
  const vehicle::Outputs o = vehicle::outputs(car);
  constexpr double kMm = vehicle::kMillimetresPerMetre;
  // The order of these nine values is the column order of a trace, so a change here must go
  // together with summary::kTraceColumns and whatever reads the points.
  return {time,
          o.steeringWheel * kDeg,
          o.roll * kDeg,
          o.lateralAcceleration * kMm / kOneG,
          o.yawRate * kDeg,
          o.liftHeights[0] * kMm,
          o.liftHeights[1] * kMm,
          o.liftHeights[2] * kMm,
          o.liftHeights[3] * kMm};
}

// Every active REQUEST, then every active VARIABLE, at one output step. False once the library
// asked to stop; the row keeps what was evaluated until then.
bool outputStep(Session& s, double time) {
  // The time is set first because messages and error reports read it back from hostsim. The car is
  // moved before the first call, so that all requests and variables of the step see the same
  // state.
  hostsim::setTime(time);
  moveCar(s, time);
  // A car that has failed or whose motion has ended gives no row for this step. Only a failure
  // becomes an error, in execute; after an ended motion the deck goes on with its next statement.
  if (s.car.failure || vehicle::motionEnded(s.car)) return false;
  Row row{s.simulation, time, {}, {}};
  bool going = true;
  for (int id : s.requestOrder) {
    // at would throw for an unknown id, but define adds an id to the order and the table together.
    const Evaluated& r = s.requests.at(id);
    if (!r.active) continue;
    // The result is stored before the stop is looked at, so the call that asked for the stop still
    // has its values in the row.
    row.requests[id] = callRequest(s, id, r, time);
    if (s.stop) {
      going = false;
      break;
    }
  }
  for (int id : s.variableOrder) {
    const Evaluated& v = s.variables.at(id);
    // After a stop the loop runs out without calling the library again.
    if (!going || !v.active) continue;
    row.variables[id] = callVariable(s, id, v, time);
    if (s.stop) going = false;
  }
  writeRow(s, row);
  // The newest trace may belong to an earlier simulation, when the current one is no fishhook; the
  // number tells them apart.
  if (!s.fishhooks.empty() && s.fishhooks.back().simulation == s.simulation) {
    const auto point = tracePoint(s.car, time - s.simulationStart);
    // A point that the thinning drops is held back here, so that endSummary can add the last one
    // and the curve reaches the end of the simulation.
    s.lastFishhookPoint = point;
    if (s.fishhookPoints.keep()) {
      s.fishhooks.back().points.push_back(point);
      s.lastFishhookPoint.reset();
    }
  }
  if (!output::logError().empty() && s.writeError.empty()) s.writeError = output::logError();
  return going && s.writeError.empty();
}

// ---- The vehicle's summary ----------------------------------------------------------

// The car as the fishhook page's title names it.
std::string carInWords(const vehicle::Parameters& p) {
  return summary::fixed(p.mass, 0) + " kg, centre of gravity " + summary::fixed(p.cgHeight, 2) +
         " m, track " + summary::fixed(p.frontTrack, 2) + "/" + summary::fixed(p.rearTrack, 2) +
         " m, static stability factor " + summary::fixed(vehicle::staticStabilityFactor(p), 3);
}

// Called after the simulation number has gone up and before the first output step. It sets up the
// thinning for plots in every case, and the summary row and fishhook trace only when the deck uses
// the car.
void startSummary(Session& s, double now, double outputSteps) {
  s.simulationStart = now;
  s.fishhookPoints.start(outputSteps);
  s.sweepSamples.start(outputSteps);
  s.lastFishhookPoint.reset();
  if (!s.vehicleUsed) return;
  vehicle::advance(s.car, now);
  // Lifts, spin-outs or an ending left over from an earlier simulation would otherwise be counted
  // in this one's row.
  vehicle::clearEvents(s.car);
  summary::Row row;
  row.simulation = s.simulation;
  // This is the speed set for the car, while startSpeed below is the one it has now; the two
  // differ when it has slowed down since.
  row.speed = s.car.parameters.speed;
  row.startSpeed = vehicle::outputs(s.car).speed * vehicle::kKmhPerMetrePerSecond;
  std::tie(row.profile, row.direction) = summary::describe(s.car.steer, s.car.steerFrom);
  if (const auto* f = std::get_if<vehicle::Fishhook>(&s.car.steer)) row.amplitude = f->amplitude;
  s.summary.push_back(row);
  // The fishhook page's time histories, only for a plot.
  if (s.options.plot && std::holds_alternative<vehicle::Fishhook>(s.car.steer)) {
    // The title is taken from the car of the first fishhook and stays, even if a later vehicle
    // statement changes the car.
    if (s.fishhooks.empty()) s.fishhookCar = carInWords(s.car.parameters);
    s.fishhooks.push_back({s.simulation, row.speed, row.direction, {}});
    // The first simulation's output steps include its start; a later one's start from there.
    if (!s.outputAtStart) s.fishhooks.back().points.push_back(tracePoint(s.car, 0.0));
  }
}

// The row of the simulation that has just ended; `whole` when it ran to its end time.
void endSummary(Session& s, bool whole) {
  // A point is held back only while a trace exists, so back() is valid here.
  if (s.lastFishhookPoint) s.fishhooks.back().points.push_back(*s.lastFishhookPoint);
  s.lastFishhookPoint.reset();
  if (!s.vehicleUsed) return;
  constexpr double kDeg = 180.0 / std::numbers::pi;
  summary::Row& row = s.summary.back();
  const vehicle::Events& e = s.car.events;
  const vehicle::Outputs end = vehicle::outputs(s.car);
  // Here the peak is in m/s^2, so g is taken as 9806.65 / 1000 = 9.80665: a peak of 4.903325 gives
  // 0.5 g.
  row.peakLateral = s.car.peaks.lateralAcceleration / (kOneG / 1000.0);
  row.peakRoll = s.car.peaks.roll * kDeg;
  row.peakYawRate = s.car.peaks.yawRate * kDeg;
  row.lift = e.lift;
  for (int w = 0; w < 4; ++w) row.maxLift[w] = e.maxLift[w] * vehicle::kMillimetresPerMetre;
  row.twoWheelLift = e.twoWheelLift;
  row.rolledOver = e.rolledOver;
  row.spunOut = e.spunOut;
  row.peakSideslip = e.peakSideslip * kDeg;
  row.endSpeed = end.speed * vehicle::kKmhPerMetrePerSecond;
  row.showDrift = s.handsOffDeck;
  row.driftAt100m = e.driftAt100m;
  row.driftAtEnd = end.drift;
  row.handsOff = vehicle::handsOff(s.car);
  if (row.handsOff) {
    const vehicle::HandsOffResult h = vehicle::handsOffResult(s.car);
    // Left empty when the steering wheel did not settle, rather than shown as 0.
    if (h.settledAngle) row.settledAngle = *h.settledAngle * kDeg;
    row.settleTime = h.settleTime;
  }
  // A motion that ended by itself and a signal have their own places in the row, so neither counts
  // as cut short. For the latter, execute must set interruptedAt on the row before this call.
  // Among the other causes, a failure of the car comes before a file error, and the library's stop
  // is what remains.
  if (!whole && !e.ended && !row.interruptedAt) {
    const std::string when = " at t = " + number(hostsim::time());
    row.cutShort = s.car.failure          ? "the motion could not be carried on" + when
                   : !s.writeError.empty() ? "a file could not be written" + when
                                           : "the library stopped the run" + when;
  }
  say("  summary: " + summary::sentence(row));
  if (e.ended) {
    const char* what = e.ended->why == vehicle::Ending::rolledOver ? "rolled over"
                       : e.ended->why == vehicle::Ending::spunOut  ? "spun out"
                                                                   : "came to rest";
    say("  " + std::string(what) + " at t = " + summary::fixed(e.ended->time, 3) +
        " s: the simulation ends there");
  }
}

// ---- Progress ----------------------------------------------------------------------------

// A simulation of more output steps shows its progress on a terminal.
constexpr double kProgressSteps = 10000;

// The percentage done and the simulated time, on one line of standard error updated in place.
void progress(int& shown, int percent, double time, double end) {
  // Redraws only when the whole percentage changes, which makes at most 101 updates however many
  // steps there are.
  if (percent == shown) return;
  shown = percent;
  // The carriage return goes back to the start of the line, so each update covers the one before.
  // The line is not ended here; execute adds the newline after the last step.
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
  // A new definition of a known id keeps its place in the order, takes over the new line and
  // values, and is active again even if it had been switched off.
  if (!table.contains(id)) order.push_back(id);
  table[id] = {line, par, true};
}

// The tilt table on the car as it stands now: the angle at which both uphill wheels left the
// platform beside the closed forms, on stdout and for summary.json.
std::optional<RuntimeError> tilt(Session& s, const deck::TiltStatement& x, int line) {
  const vehicle::Parameters& p = s.car.parameters;
  say(at(line) + "tilt table: the car at rest on a platform tilting left side up at " +
      number(x.rate) + " deg/s");
  // The test gets only the parameters and the rate, so the session's car, its motion and the
  // simulation time stay as they were.
  const vehicle::TiltResult r = vehicle::tiltTable(p, x.rate);
  if (r.failure) return RuntimeError{line, "the tilt table: " + *r.failure};
  // For a rigid car the factor is the tangent of the angle at which it tips: a factor of 1.2 means
  // about 50.19 degrees. That figure is printed beside the measured angle and the two computed
  // thresholds.
  const double ssf = vehicle::staticStabilityFactor(p);
  const double expected = vehicle::tiltThresholdAngle(p);
  const double linear = vehicle::linearTiltThresholdAngle(p);
  constexpr double kRad = std::numbers::pi / 180.0;
  const std::string ssfText = summary::fixed(ssf, 3);
  // Three outcomes: both uphill wheels left the platform, the car rolled over before they did, or
  // neither happened up to the highest tilt.
  if (r.angle) {
    say("  both uphill wheels off the platform at " + summary::fixed(*r.angle, 2) +
        " deg (tan = " + summary::fixed(std::tan(*r.angle * kRad), 3) +
        "); static stability factor " + ssfText + " (" +
        summary::fixed(std::atan(ssf) / kRad, 2) + " deg rigid), lift threshold (static "
        "equilibrium) " + summary::fixed(expected, 2) + " deg (linear closed form " +
        summary::fixed(linear, 2) + " deg)");
    say(r.tipped ? "  held at that tilt the car rolled over"
                 : "  held at that tilt the car stayed on its downhill wheels");
  } else if (r.rolledOverAngle) {
    say("  the car rolled over at " + summary::fixed(*r.rolledOverAngle, 2) +
        " deg, an uphill wheel still carrying " + summary::fixed(100.0 * r.uphillLoad, 1) +
        " % of its static load; static stability factor " + ssfText + ", lift threshold "
        "(static equilibrium) " + summary::fixed(expected, 2) + " deg (linear closed form " +
        summary::fixed(linear, 2) + " deg)");
  } else {
    say("  the uphill wheels stayed on the platform up to its highest tilt; static stability "
        "factor " + ssfText);
  }
  // Written by hand, which works without escaping because the values are only numbers, true, false
  // and null. An angle that was not reached is null, so the keys are the same for each test.
  std::string json = "{\"line\": " + std::to_string(line);
  json += ", \"rate_deg_s\": " + number(x.rate);
  json += ", \"lift_angle_deg\": " + (r.angle ? summary::fixed(*r.angle, 3) : "null");
  json += ", \"tan_lift_angle\": " +
          (r.angle ? summary::fixed(std::tan(*r.angle * kRad), 4) : "null");
  json += ", \"static_stability_factor\": " + summary::fixed(ssf, 4);
  json += ", \"rolled_over_angle_deg\": " +
          (r.rolledOverAngle ? summary::fixed(*r.rolledOverAngle, 3) : "null");
  json += ", \"lift_threshold_angle_deg\": " + summary::fixed(expected, 3);
  json += ", \"linear_lift_threshold_angle_deg\": " + summary::fixed(linear, 3);
  // True in both cases of rolling over: while held at the lift angle, and before both wheels had
  // lifted.
  json += std::string(", \"rolled_over\": ") +
          (r.tipped || r.rolledOverAngle ? "true" : "false") + "}";
  s.tiltTables.push_back(json);
  return std::nullopt;
}

// The tilt-table results as a JSON array; empty without any.
std::string tiltJson(const Session& s) {
  if (s.tiltTables.empty()) return "";
  std::string out = "[";
  for (std::size_t i = 0; i < s.tiltTables.size(); ++i) {
    // The comma goes before each element but the first, so the list has none at its end.
    out += (i ? ",\n  " : "\n  ") + s.tiltTables[i];
  }
  return out + "]";
}

// Carries out one statement. A returned error ends the run as a deck error; a stop by the library,
// a file failure or a signal is left in the session for run to find.
std::optional<RuntimeError> execute(Session& s, const deck::Statement& st) {
  const double now = hostsim::time();
  const deck::Body& b = st.body;
  if (const auto* x = std::get_if<deck::StringStatement>(&b)) {
    hostsim::setString(x->id, x->text);
  } else if (const auto* x = std::get_if<deck::ArrayStatement>(&b)) {
    hostsim::setArray(x->id, x->values);
    // An ARRAY set by the deck acts on the car in the same way as one the library changes by
    // command.
    takeOffset(s, x->id, x->values);
  } else if (const auto* x = std::get_if<deck::GravityStatement>(&b)) {
    hostsim::setGravity(x->vector[0], x->vector[1], x->vector[2]);
  } else if (const auto* x = std::get_if<deck::MarkerStatement>(&b)) {
    hostsim::setMarker(x->id, {x->position, x->orientation});
  } else if (const auto* x = std::get_if<deck::AnswerStatement>(&b)) {
    s.answers[{x->function, x->ids}] = x->source;
  } else if (const auto* x = std::get_if<deck::VehicleStatement>(&b)) {
    // The time up to now is integrated with the old parameters before the new ones are set;
    // otherwise they would act on motion that is already past.
    moveCar(s, now);
    for (const auto& [parameter, value] : x->settings) {
      vehicle::set(s.car.parameters, parameter, value);
      // A speed the statement gives is the forward speed from now on, also when it is the one
      // given before and the car has coasted below it since.
      if (parameter == vehicle::Parameter{&vehicle::Parameters::speed}) {
        s.car.appliedSpeed.reset();
      }
    }
    // Applied again after each vehicle statement, so that the values given for the run win over
    // the deck's. vehicle::changed follows once all parameters have their final values.
    overrides::apply(s.car.parameters, s.options.overrides);
    vehicle::changed(s.car);
  } else if (const auto* x = std::get_if<deck::SteerStatement>(&b)) {
    vehicle::Steer steer = x->steer;
    if (x->amplitudeArray) {
      // Read when the statement runs, not when the deck is loaded, because an earlier control may
      // have made the library fill the ARRAY.
      const auto values = hostsim::array(*x->amplitudeArray);
      const std::string name = "ARRAY/" + std::to_string(*x->amplitudeArray);
      if (!values || values->empty()) {
        return RuntimeError{st.line, "the fishhook amplitude comes from " + name +
                                         ", which the model does not hold at this point"};
      }
      // std::get throws for another kind of steer, so an amplitude taken from an ARRAY goes only
      // with a fishhook.
      auto& f = std::get<vehicle::Fishhook>(steer);
      // The sign is dropped: -45 with scale 6.5 gives 292.5 deg.
      f.amplitude = std::fabs(values->front() * x->scale);
      // What the deck could not give as amplitude=DEG, the model's ARRAY may not give either.
      if (!std::isfinite(f.amplitude)) {
        return RuntimeError{st.line, "the fishhook amplitude from " + name + " is " +
                                         number(values->front()) + " times scale " +
                                         number(x->scale) + ", not a finite angle in degrees"};
      }
      // An amplitude equal to the limit is still accepted.
      if (!(f.amplitude <= vehicle::kMaxSteeringWheel)) {
        return RuntimeError{st.line, "the fishhook amplitude from " + name + " is " +
                                         number(f.amplitude) +
                                         " deg, beyond the steering wheel's " +
                                         number(vehicle::kMaxSteeringWheel) + " deg"};
      }
      say(at(st.line) + "fishhook amplitude " + number(f.amplitude) + " deg (" + name + " = " +
          number(values->front()) + ", scale " + number(x->scale) + ")");
    }
    if (s.vehicleUsed) vehicle::startSteer(s.car, steer, now);
  } else if (std::holds_alternative<deck::SettleStatement>(b)) {
    moveCar(s, now);
    if (s.vehicleUsed) vehicle::settle(s.car, now);
  } else if (const auto* x = std::get_if<deck::TiltStatement>(&b)) {
    if (auto e = tilt(s, *x, st.line)) return e;
  } else if (const auto* x = std::get_if<deck::RequestStatement>(&b)) {
    define(s.requestOrder, s.requests, x->id, st.line, x->par);
  } else if (const auto* x = std::get_if<deck::VariableStatement>(&b)) {
    define(s.variableOrder, s.variables, x->id, st.line, x->par);
  } else if (const auto* x = std::get_if<deck::ActivationStatement>(&b)) {
    auto& table = x->request ? s.requests : s.variables;
    // at throws for an id that is not in the table, so the REQUEST or VARIABLE has to be defined
    // before it is switched on or off.
    table.at(x->id).active = x->active;
  } else if (const auto* x = std::get_if<deck::ControlStatement>(&b)) {
    // The library may read the car during the control call, so the car is first brought to the
    // present time.
    moveCar(s, now);
    say(at(st.line) + "control " + join(x->par) + "  (t = " + number(now) + ")");
    enter(s, st.line > 0 ? "the control at line " + std::to_string(st.line) : "the control");
    callControl(s, x->par);
  } else if (const auto* x = std::get_if<deck::SimulateStatement>(&b)) {
    // From 2 to 3 in steps of 0.3 the quotient 3.33 rounds up to 4 steps. The small amount taken
    // off keeps a quotient that rounding has put just above 10 from becoming 11, and there is at
    // least one step.
    const double steps = std::max(1.0, std::ceil((x->end - now) / x->step - 1e-6));
    say(at(st.line) + "simulate to t = " + number(x->end) + ", output step " + number(x->step) +
        " (" + number(steps) + " steps)");
    ++s.simulation;
    startSummary(s, now, steps);
    const bool showProgress = steps > kProgressSteps && platform::isTerminal(stderr);
    int shown = -1;
    bool whole = true;
    // Only the first simulation starts at step 0; a later one starts at 1, as its start time was
    // the end of the one before. Counting in a double avoids an int overflow with a very large
    // number of steps.
    for (double k = s.outputAtStart ? 0.0 : 1.0; k <= steps; k += 1.0) {
      // Each time is computed from the start, so rounding errors do not add up, and the last is
      // exactly the end time: 2.3, 2.6, 2.9 and 3 for the example above.
      const double t = k == steps ? x->end : now + k * x->step;
      if (!outputStep(s, t)) {
        whole = false;
        break;
      }
      // A signal ends the simulation on the row just written.
      if (interrupt::requested() && k < steps) {
        // A signal that arrives during the last step does not get here: the simulation counts as
        // whole, and run sees the signal before the next statement.
        s.interruptedAt = t;
        whole = false;
        break;
      }
      if (showProgress) progress(shown, static_cast<int>(100.0 * k / steps), t, x->end);
    }
    if (showProgress) std::fputc('\n', stderr);
    s.outputAtStart = false;
    // Has to precede endSummary, which would otherwise describe the interruption as a stop by the
    // library.
    if (s.interruptedAt && !s.summary.empty()) s.summary.back().interruptedAt = s.interruptedAt;
    endSummary(s, whole);
    // Returned only after the row has been closed, so the summary also covers a simulation whose
    // car failed.
    if (s.car.failure) return RuntimeError{st.line, *s.car.failure};
  }
  return std::nullopt;
}

// ---- Files ---------------------------------------------------------------------------

using Snapshot = std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>>;

Snapshot snapshot(const fs::path& folder) {
  Snapshot out;
  std::error_code ec;
  // Errors go into codes instead of exceptions: a file that cannot be examined is passed over, and
  // an error in the walk itself ends the listing there.
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code e2;
    if (!it->is_regular_file(e2)) continue;
    // Size and time of last change serve as the file's stamp; the contents are not read. Names are
    // relative to the folder with forward slashes, so two snapshots can be compared by name.
    out[fs::relative(it->path(), folder, e2).generic_string()] = {it->file_size(e2),
                                                                  it->last_write_time(e2)};
  }
  return out;
}

// The columns of one entry's statements: their ids in the order of first definition, and for
// each the handler behind every definition when it is one and the same (its result slots name
// the statement's columns), else none.
// A handler that reads a "component" element names the column after it, when every definition
// gives the same.
struct Columns {
  std::vector<int> order;
  std::map<int, const handlers::Handler*> handler;
  std::map<int, std::optional<double>> component;

  void define(handlers::Entry entry, int id, const std::vector<double>& par) {
    const auto fid = handlers::functionId(par.empty() ? 0.0 : par.front());
    const handlers::Handler* h = fid ? handlers::find(entry, *fid) : nullptr;
    std::optional<double> c;
    if (const auto index = handlers::componentIndex(h)) {
      // Counted from 1, so index 2 is par[1]; an element beyond the end of the list reads as 0.0,
      // like the zeros padded adds to a call.
      c = static_cast<std::size_t>(*index) <= par.size() ? par[*index - 1] : 0.0;
    }
    auto [it, first] = handler.try_emplace(id, h);
    if (first) {
      order.push_back(id);
      component[id] = c;
      return;
    }
    // A null handler cannot come back: a later definition either differs from null and sets it to
    // null again, or is null itself. The same holds for the component on the next line.
    if (it->second != h) it->second = nullptr;
    if (component[id] != c) component[id].reset();
  }
};

// Opens results.csv and vehicle.csv, when the deck has anything for them, with their headers.
void openOutputs(Session& s, const deck::Deck& deck, const fs::path& folder) {
  Columns requests, variables;
  // All statements are read before the first one runs, because the header must already have the
  // columns of requests that are defined late in the deck.
  for (const deck::Statement& st : deck.statements) {
    if (const auto* r = std::get_if<deck::RequestStatement>(&st.body)) {
      requests.define(handlers::Entry::request, r->id, r->par);
    } else if (const auto* v = std::get_if<deck::VariableStatement>(&st.body)) {
      variables.define(handlers::Entry::variable, v->id, v->par);
    }
  }
  s.requestColumns = requests.order;
  s.variableColumns = variables.order;
  if (!s.requestColumns.empty() || !s.variableColumns.empty()) {
    std::string header = "simulation,time_s";
    for (int id : s.requestColumns) {
      const handlers::Handler* h = requests.handler[id];
      // writeRow uses this same list, which keeps the cells of a request in line with its
      // headings.
      s.requestSlots[id] = handlers::columnSlots(h);
      for (int k : s.requestSlots[id]) {
        header += ',' + handlers::column(handlers::Entry::request, id, h, k, requests.component[id]);
      }
    }
    for (int id : s.variableColumns) {
      header += ',' + handlers::column(handlers::Entry::variable, id, variables.handler[id], 0,
                                       variables.component[id]);
    }
    if (!s.results.open(folder / "results.csv")) s.writeError = s.results.error();
    writeLine(s, s.results, header + '\n');
  }
  if (s.vehicleUsed && s.writeError.empty()) {
    if (!s.vehicleCsv.open(folder / "vehicle.csv")) s.writeError = s.vehicleCsv.error();
    // The names must stay in the order in which writeRow puts its cells, with as many names as
    // cells.
    writeLine(s, s.vehicleCsv,
              "simulation,time_s,steering_wheel_deg,lateral_acceleration_g,yaw_rate_deg_s,"
              "yaw_angle_deg,lateral_velocity_mm_s,roll_deg,roll_rate_deg_s,"
              "load_front_left_n,load_front_right_n,load_rear_left_n,load_rear_right_n,"
              "lift_front_left_mm,lift_front_right_mm,lift_rear_left_mm,lift_rear_right_mm,"
              "speed_km_h,sideslip_deg,steering_wheel_torque_nm,drift_m\n");
  }
}

std::optional<RuntimeError> copyInputs(const deck::Deck& deck, const Options& o,
                                       const fs::path& folder) {
  for (const deck::Statement& st : deck.statements) {
    const auto* in = std::get_if<deck::InputStatement>(&st.body);
    if (!in) continue;
    const fs::path source =
        fs::path(in->path).is_absolute() ? fs::path(in->path) : o.deckFolder / in->path;
    std::error_code ec;
    if (auto why = inputfile::refused(source)) {
      return RuntimeError{st.line, "cannot read the input file " + source.string() + ": " + *why};
    }
    // Only the file name is kept: data/a.txt lands as a.txt directly in the run folder.
    const fs::path target = folder / source.filename();
    // An input that already is the file in the run folder must be skipped: the code below would
    // delete it before copying.
    if (fs::exists(target, ec) && fs::equivalent(source, target, ec)) continue;
    // The copy replaces an earlier one rather than writing into it, which a read-only copy
    // would refuse, and the user may write it, as the library may.
    if (const fs::file_status old = fs::symlink_status(target, ec);
        fs::is_regular_file(old) || fs::is_symlink(old)) {
      // For a symbolic link this removes the link and not the file it points to, so the copy does
      // not write through it.
      fs::remove(target, ec);
    }
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    if (!ec) {
      // Adds the two rights and leaves the others as copied; a failure here is reported like a
      // failed copy.
      fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write,
                      fs::perm_options::add, ec);
    }
    if (ec) {
      return RuntimeError{st.line, "cannot copy " + source.string() + " into " +
                                       o.directory.string() + ": " + ec.message()};
    }
  }
  return std::nullopt;
}

std::string describeFile(const std::string& name, const std::set<std::string>& inputs) {
  // The host's own files are looked up first, so an input of the same name is described as one of
  // those.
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
  // Success is judged by whether the folder is there now. The error code from creating it serves
  // only for the message.
  if (std::error_code e2; !fs::is_directory(options.directory, e2)) {
    const std::string why = ec                              ? ec.message()
                            : fs::exists(options.directory) ? "it is not a folder"
                                                            : "the system gave no reason";
    output::error("zelto-host: cannot create the run directory " + options.directory.string() +
                  ": " + why);
    outcome.exit = failed;
    return outcome;
  }
  // The library works in the run directory: nothing runs unless the process can enter it.
  const fs::path folder = fs::absolute(options.directory, ec);
  // The path was made absolute while the process was still in its old folder; after this step a
  // relative run directory would be looked up inside itself.
  if (!ec) fs::current_path(folder, ec);
  if (ec) {
    output::error("zelto-host: cannot enter the run directory " + options.directory.string() +
                  ": " + ec.message());
    outcome.exit = failed;
    return outcome;
  }
  // Comes before the snapshot, so that an input shows up among the files written only if it is
  // changed during the run.
  if (auto e = copyInputs(deck, options, folder)) {
    output::error(deck::describe(options.deckName, {e->line, e->message}));
    outcome.exit = failed;
    return outcome;
  }
  std::set<std::string> inputs;
  for (const deck::Statement& st : deck.statements) {
    if (const auto* in = std::get_if<deck::InputStatement>(&st.body)) {
      inputs.insert(fs::path(in->path).filename().generic_string());
    }
  }
  if (options.results) {
    // Clears the host's files of an earlier run before the snapshot is taken, so those written now
    // count as new. All problems are shown before the run is given up.
    const std::vector<std::string> problems = output::clearRunFiles(folder);
    for (const std::string& p : problems) output::error("zelto-host: " + p);
    if (!problems.empty()) {
      outcome.exit = failed;
      return outcome;
    }
  }
  const Snapshot before = snapshot(folder);

  Session s(lib, options);
  for (const deck::Statement& st : deck.statements) {
    if (const auto* a = std::get_if<deck::AnswerStatement>(&st.body)) {
      // Settled for the whole deck before the start, because opening vehicle.csv and moving the
      // car depend on it from the first statement on.
      s.vehicleUsed = s.vehicleUsed || std::holds_alternative<deck::FromVehicle>(a->source);
    }
    if (const auto* x = std::get_if<deck::SteerStatement>(&st.body)) {
      s.handsOffDeck = s.handsOffDeck || std::holds_alternative<vehicle::HandsOff>(x->steer);
    }
  }
  // Needed here as well as in execute, for a deck that has no vehicle statement.
  overrides::apply(s.car.parameters, options.overrides);
  if (options.results) openOutputs(s, deck, folder);
  if (!s.writeError.empty()) {
    output::error("zelto-host: " + s.writeError);
    outcome.exit = failed;
    return outcome;
  }
  // Both callbacks hold a reference to s, which is why they are taken out again after the library
  // has terminated.
  hostsim::setEventObserver([&s](const hostsim::Event& e) { observe(s, e); });
  hostsim::setFunctionSource([&s](std::string_view name, std::span<const int> ids, double time) {
    return answer(s, name, ids, time);
  });

  // Comes before crash reporting is switched on, so that a crash during the start already has a
  // context.
  enter(s, "zelto_solver_initialize");
  if (options.reportCrashes) platform::reportCrashes();
  lib.initialize();
  std::optional<RuntimeError> error;
  int stopLine = 0;
  // The library may ask to stop while it initializes; then no statement runs and stopLine stays 0,
  // so the closing line names no deck line.
  if (!s.stop) {
    for (const deck::Statement& st : deck.statements) {
      if (interrupt::requested()) {
        if (!s.interruptedAt) s.interruptedAt = hostsim::time();
        break;
      }
      error = execute(s, st);
      if (error || !s.writeError.empty() || s.interruptedAt) break;
      if (s.stop) {
        stopLine = st.line;
        break;
      }
    }
  }
  outcome.time = hostsim::time();
  // Kept before terminate is called, because a report made there may set s.stop as well, and that
  // would make a completed run look stopped.
  const bool stoppedByLibrary = s.stop;
  enter(s, "zelto_solver_terminate");
  lib.terminate();
  hostsim::setEventObserver(nullptr);
  hostsim::setFunctionSource(nullptr);

  if (error) {
    output::error(deck::describe(options.deckName, {error->line, error->message}));
  }
  // Both files are closed even if the first one fails, and only the first error is kept.
  for (output::File* f : {&s.results, &s.vehicleCsv}) {
    if (!f->close() && s.writeError.empty()) s.writeError = f->error();
  }
  if (options.plot && s.writeError.empty() && !s.interruptedAt) {
    if (s.sweepGain && !s.sweepGainMixed) {
      // The samples are in degrees over g, so the slope is too: 9806.65 / 1000 turns m/s^2 into g,
      // and a gain of 20 gives 57.296 * 9.80665 / 20, about 28.1 degrees per g.
      s.sweep.steadyStateSlope = kDegreesPerRadian * (kOneG / 1000.0) / *s.sweepGain;
    }
    const plot::Outcome p = plot::sweptSteer(s.sweep, folder, *options.plot);
    if (!p.error.empty()) s.writeError = p.error;
    if (!p.note.empty()) say(p.note);
    if (!s.fishhooks.empty()) {
      const plot::Outcome f = plot::fishhooks(s.fishhooks, folder, *options.plot,
                                              fs::path(options.deckName).filename().string() + ": " +
                                                  s.fishhookCar);
      if (!f.error.empty() && s.writeError.empty()) s.writeError = f.error;
      if (!f.note.empty()) say(f.note);
    }
  }
  std::optional<std::string> summaryError;
  const std::optional<verdict::Verdict> protocol = verdict::judge(s.summary);
  // Without a simulated car or a tilt test there is nothing to summarize, and no summary is
  // written.
  if (options.results && (!s.summary.empty() || !s.tiltTables.empty())) {
    summaryError = summary::write(folder, s.summary,
                                  {protocol ? verdict::json(*protocol) : "", tiltJson(s)});
  }

  // A file whose writing failed is not among those written; the error names it.
  std::set<std::string> failedNames;
  for (const fs::path& f : output::failedFiles()) {
    std::error_code e3;
    // Brought to the same relative form as the names in the snapshot, or the comparison below
    // would not match.
    const fs::path full = f.is_absolute() ? f : folder / f;
    failedNames.insert(fs::relative(full, folder, e3).generic_string());
  }
  const Snapshot after = snapshot(folder);
  std::vector<std::string> written;
  for (const auto& [name, stamp] : after) {
    auto it = before.find(name);
    if (failedNames.contains(name)) continue;
    // A file counts as written when it is new or when its size or time differs from the earlier
    // stamp.
    if (it == before.end() || it->second != stamp) written.push_back(name);
  }
  for (const std::string& n : written) outcome.written.emplace_back(n);
  if (!written.empty()) {
    say("files written in " + options.directory.string() + ":");
    // Pads the names to the longest plus two spaces: beside vehicle.csv with 11 characters, a.txt
    // with 5 gets 8 spaces.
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
  if (protocol) {
    for (const std::string& line : verdict::lines(*protocol)) say(line);
  }
  if (summaryError && s.writeError.empty()) s.writeError = *summaryError;
  if (!output::logError().empty() && s.writeError.empty()) s.writeError = output::logError();
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  // The order of these cases decides how a run with several causes is reported: a file failure
  // first, then a deck error, a signal, the library's stop, and only then completion. Just the
  // last gives the exit status completed.
  if (!s.writeError.empty()) {
    // A log that cannot be written is reported by main, once.
    if (s.writeError != output::logError()) output::error("zelto-host: " + s.writeError);
    say("run ended at t = " + number(outcome.time) + ": " + s.writeError);
    outcome.exit = failed;
  } else if (error) {
    say("run ended by a deck error at t = " + number(outcome.time));
    outcome.exit = failed;
  } else if (s.interruptedAt) {
    outcome.signal = interrupt::received();
    const std::string line = "run interrupted at t = " + number(*s.interruptedAt) + " by " +
                             interrupt::name(outcome.signal) + " after " +
                             number(wall.count(), 3) + " s of wall time";
    say(line);
    std::fprintf(stderr, "zelto-host: %s\n", line.c_str());
    outcome.exit = failed;
  } else if (stoppedByLibrary) {
    const std::string where = stopLine > 0 ? " (line " + std::to_string(stopLine) + ")" : "";
    say("run stopped by the library at t = " + number(outcome.time) + where);
    outcome.exit = stopped;
  } else {
    say("run completed at t = " + number(outcome.time));
    outcome.exit = completed;
  }
  std::fprintf(stderr, "zelto-host: wall time %s s\n", number(wall.count(), 3).c_str());
  return outcome;
}

}  // namespace runner
