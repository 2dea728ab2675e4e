/*
 * Fixes the columns of the run's CSV files, writes their rows, and gathers what swept-steer
 * requests read from the model. openOutputs scans the whole deck before the run, stores column ids
 * and slots in the session and writes the headers; writeRow later walks those same lists, so
 * header and rows agree. Failures are not returned: the first lands in s.writeError, where callers
 * must look. recordSweptSteer reads hostsim's list of function calls, so it has to run directly
 * after the request's call, before the records are cleared.
 */
#include "run/recorder.h"

#include <hostsim/hostsim.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <optional>

#include "deck/handlers.h"
#include "sys/text.h"

namespace runner {

namespace {

namespace fs = std::filesystem;

// The columns of one entry's statements: their ids in the order of first definition, and for
// each the handler behind every definition when it is one and the same (its result slots name
// the statement's columns), else none.
// A handler that reads a "component" element names the column after it, when every definition
// gives the same.
struct Columns {
  std::vector<int> order;
  std::map<int, const handlers::Handler*> handler;
  std::map<int, std::optional<double>> component;

  // The first definition of an id stores its handler and component; a later one that differs
  // clears them, and once cleared they stay cleared. An empty PAR list counts as function id 0.
  void define(handlers::Entry entry, int id, const std::vector<double>& par) {
    const auto fid = handlers::functionId(par.empty() ? 0.0 : par.front());
    const handlers::Handler* h = fid ? handlers::find(entry, *fid) : nullptr;
    std::optional<double> c;
    if (const auto index = handlers::componentIndex(h)) {
      // The index counts from 1: index 4 reads par[3], and with only three values given it yields
      // 0.0 instead of reading past the end.
      c = static_cast<std::size_t>(*index) <= par.size() ? par[*index - 1] : 0.0;
    }
    auto [it, first] = handler.try_emplace(id, h);
    if (first) {
      order.push_back(id);
      component[id] = c;
      return;
    }
    if (it->second != h) it->second = nullptr;
    if (component[id] != c) component[id].reset();
  }
};

constexpr double kDeg = 180.0 / std::numbers::pi;

// A column of vehicle.csv: its name and the car's output in the column's unit, with fixed
// decimals so that the file reads the same whichever platform's maths library computed it.
struct CarColumn {
  const char* name;
  int decimals;
  double (*value)(const vehicle::Outputs& o);
};

// The order here is the column order of header and rows alike, as both loop over this table. The
// wheel arrays run front left, front right, rear left, rear right. The lambdas capture nothing,
// which lets them convert to the plain function pointers of the struct.
constexpr CarColumn kCarColumns[] = {
    {"steering_wheel_deg", 4, [](const vehicle::Outputs& o) { return o.steeringWheel * kDeg; }},
    {"lateral_acceleration_g", 5,
     [](const vehicle::Outputs& o) { return o.lateralAcceleration * vehicle::kMillimetresPerMetre / kOneG; }},
    {"yaw_rate_deg_s", 4, [](const vehicle::Outputs& o) { return o.yawRate * kDeg; }},
    {"yaw_angle_deg", 4, [](const vehicle::Outputs& o) { return o.yawAngle * kDeg; }},
    {"lateral_velocity_mm_s", 3, [](const vehicle::Outputs& o) { return o.lateralVelocity * vehicle::kMillimetresPerMetre; }},
    {"roll_deg", 4, [](const vehicle::Outputs& o) { return o.roll * kDeg; }},
    {"roll_rate_deg_s", 4, [](const vehicle::Outputs& o) { return o.rollRate * kDeg; }},
    {"load_front_left_n", 2, [](const vehicle::Outputs& o) { return o.wheelLoads[0]; }},
    {"load_front_right_n", 2, [](const vehicle::Outputs& o) { return o.wheelLoads[1]; }},
    {"load_rear_left_n", 2, [](const vehicle::Outputs& o) { return o.wheelLoads[2]; }},
    {"load_rear_right_n", 2, [](const vehicle::Outputs& o) { return o.wheelLoads[3]; }},
    {"lift_front_left_mm", 3, [](const vehicle::Outputs& o) { return o.liftHeights[0] * vehicle::kMillimetresPerMetre; }},
    {"lift_front_right_mm", 3, [](const vehicle::Outputs& o) { return o.liftHeights[1] * vehicle::kMillimetresPerMetre; }},
    {"lift_rear_left_mm", 3, [](const vehicle::Outputs& o) { return o.liftHeights[2] * vehicle::kMillimetresPerMetre; }},
    {"lift_rear_right_mm", 3, [](const vehicle::Outputs& o) { return o.liftHeights[3] * vehicle::kMillimetresPerMetre; }},
    {"speed_km_h", 3, [](const vehicle::Outputs& o) { return o.speed * vehicle::kKmhPerMetrePerSecond; }},
    {"sideslip_deg", 4, [](const vehicle::Outputs& o) { return o.sideslip * kDeg; }},
    {"steering_wheel_torque_nm", 4, [](const vehicle::Outputs& o) { return o.steeringTorque; }},
    {"drift_m", 4, [](const vehicle::Outputs& o) { return o.drift; }},
};

// A CSV cell of results.csv, after its comma: 12 significant digits, and a zero of either sign
// as 0.
void cell(std::string& line, double value) {
  // Negative zero compares equal to 0.0 and so loses its sign here; a NaN compares unequal and is
  // passed on as it is.
  text::appendNumber(line, value == 0.0 ? 0.0 : value, 12);
}

// A file that is not open is skipped silently, and a later failure does not replace the first one
// kept.
void writeLine(Session& s, output::File& file, std::string_view line) {
  if (file.isOpen() && !file.write(line) && !s.writeError) s.writeError = file.error();
}

// The marker ids must match in number and order: an answer given for {1, 2} is not found under {2,
// 1}.
bool isVehicle(const Session& s, const char* name, std::vector<int> ids) {
  auto it = s.answers.find({name, std::move(ids)});
  return it != s.answers.end() && std::holds_alternative<deck::FromVehicle>(it->second);
}

}  // namespace

void openOutputs(Session& s, const deck::Deck& deck, const fs::path& folder) {
  Columns requests, variables;
  // The header goes out before a statement has run, so the columns come from the deck's text. A
  // statement that the run does not reach, or that is inactive, still has its columns.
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
      // The handler is null when the definitions of this id disagree or no handler is known for
      // its function id.
      const handlers::Handler* h = requests.handler[id];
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
  // vehicle.csv is not attempted once results.csv has failed, so the error kept names the first
  // file.
  if (s.vehicleUsed && !s.writeError) {
    if (!s.vehicleCsv.open(folder / "vehicle.csv")) s.writeError = s.vehicleCsv.error();
    std::string header = "simulation,time_s";
    for (const CarColumn& c : kCarColumns) header.append(",").append(c.name);
    writeLine(s, s.vehicleCsv, header + '\n');
  }
}

void writeRow(Session& s, const OutputRow& row) {
  // Each file's row is made in one text kept from row to row: the simulation, the time, and the
  // cells.
  std::string& line = s.line;
  // Clearing keeps the string's capacity, so later rows need no new allocation. Sixteen characters
  // hold any 32-bit simulation number, at most 11 with its sign.
  auto head = [&] {
    line.clear();
    char digits[16];
    const auto r = std::to_chars(digits, digits + sizeof digits, row.simulation);
    line.append(digits, r.ptr);
    line += ',';
    cell(line, row.time);
  };
  if (s.results.isOpen()) {
    head();
    for (int id : s.requestColumns) {
      // A request that was not evaluated in this step leaves its cells empty but keeps its commas:
      // one with two slots adds ",,", so the later columns stay in place.
      auto it = row.requests.find(id);
      for (int slot : s.requestSlots[id]) {
        line += ',';
        if (it != row.requests.end()) cell(line, it->second[slot - 1]);
      }
    }
    for (int id : s.variableColumns) {
      line += ',';
      auto it = row.variables.find(id);
      if (it != row.variables.end()) cell(line, it->second);
    }
    line += '\n';
    writeLine(s, s.results, line);
  }
  if (s.vehicleCsv.isOpen()) {
    // The car is read as it stands, so the caller must have moved it to row.time first.
    const vehicle::Outputs o = vehicle::outputs(s.car);
    head();
    for (const CarColumn& c : kCarColumns) {
      line += ',';
      text::appendFixed(line, c.value(o), c.decimals);
    }
    line += '\n';
    writeLine(s, s.vehicleCsv, line);
  }
}

void recordSweptSteer(Session& s, const Evaluated& r) {
  // The size test comes first and covers the reads of par[0] up to par[6] below.
  if (r.par.size() < 7 || handlers::functionId(r.par[0]) != 1155) return;
  const int side = handlers::nearest(r.par[6]);
  if (side != 1 && side != 2) return;
  std::optional<double> az, tacc;
  // When a function was called more than once, its last call counts.
  for (const hostsim::FunctionCall& c : hostsim::functionCalls()) {
    if (c.name == "AZ" && !c.values.empty()) az = c.values[0];
    if (c.name == "TACC" && c.values.size() >= 2) tacc = c.values[1];
  }
  if (!az || !tacc || !std::isfinite(*tacc)) return;
  auto& peak = s.sweepPeak[static_cast<std::size_t>(side - 1)];
  // The peak takes each sample, also those the plot drops, and as a magnitude: -4903.325 mm/s^2
  // counts as 0.5 g.
  peak = std::max(peak.value_or(0.0), std::fabs(*tacc / kOneG));
  if (s.options.plot && s.sweepSamples.keep()) {
    s.sweep.samples.push_back(
        {side, std::fabs(*tacc / kOneG), std::fabs(kDegreesPerRadian * *az)});
  }
  std::vector<int> azIds = {handlers::nearest(r.par[1]), handlers::nearest(r.par[2])};
  std::vector<int> accIds = {handlers::nearest(r.par[3]), handlers::nearest(r.par[4]),
                             handlers::nearest(r.par[5])};
  if (isVehicle(s, "AZ", azIds) && isVehicle(s, "TACC", accIds)) {
    const double gain = vehicle::steadyStateGain(s.car.parameters);
    // One straight line can stand for the car only if the gain stayed the same behind the samples;
    // once set, the mixed flag is not taken back here.
    if (s.sweepGain && *s.sweepGain != gain) s.sweepGainMixed = true;
    s.sweepGain = gain;
  } else {
    s.sweepGainMixed = true;
  }
}

}  // namespace runner
