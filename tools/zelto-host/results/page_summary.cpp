// summary.json read for the pages: each simulation, the run's record, the protocol verdict, the
// car and the tilt tables for a run's page, and for a study's page only the verdict's lowest
// tip-up and whether it is whole.
#include "page_data.h"

#include "summary_reader.h"

// Boost's JSON reader still includes the old boost/bind.hpp, which asks for this not to warn.
#define BOOST_BIND_GLOBAL_PLACEHOLDERS
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>

#include "page_lines.h"

namespace pages {

namespace pt = boost::property_tree;

namespace {

// Opens a file to read; nullptr, with `why`, when it cannot be or is no regular file (a FIFO
// would block the open).
std::FILE* openFile(const fs::path& file, std::string& why) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    why = "cannot read " + file.string() + ": " +
          (fs::is_directory(file, ec) ? "it is a folder" : "it is not a regular file");
    return nullptr;
  }
  std::FILE* in = std::fopen(file.string().c_str(), "rb");
  if (in == nullptr) why = "cannot read " + file.string() + ": " + reason();
  return in;
}

// A node's text: nullopt for an absent key or JSON null. An array or object reads as its
// members' texts joined, so that a field recorded as a list still shows.
std::optional<std::string> text(const pt::ptree& node) {
  if (node.empty()) {
    if (node.data() == "null") return std::nullopt;
    return node.data();
  }
  std::string out;
  for (const auto& [key, child] : node) {
    const auto t = text(child);
    if (!t) continue;
    if (!out.empty()) out += key.empty() ? ", " : "; ";
    out += key.empty() ? *t : key + ": " + *t;
  }
  return out;
}
std::optional<std::string> text(const pt::ptree& node, const char* key) {
  const auto child = node.get_child_optional(key);
  return child ? text(*child) : std::nullopt;
}
std::optional<double> num(const pt::ptree& node, const char* key) {
  const auto t = text(node, key);
  return t ? number(*t) : std::nullopt;
}
bool flag(const pt::ptree& node, const char* key) {
  return text(node, key) == "true";
}
bool isNull(const pt::ptree& node) {
  return node.empty() && node.data() == "null";
}

VerdictCell cell(const pt::ptree& speed, const char* key) {
  VerdictCell c;
  const auto node = speed.get_child_optional(key);
  if (!node || isNull(*node)) return c;
  c.present = true;
  c.tipUp = flag(*node, "tip_up");
  c.rolledOver = flag(*node, "rolled_over");
  c.spunOut = flag(*node, "spun_out");
  c.cutShort = flag(*node, "cut_short");
  c.runs = static_cast<int>(num(*node, "runs").value_or(0));
  return c;
}

Verdict verdictOf(const pt::ptree& v) {
  Verdict out;
  out.tipUpLift = num(v, "tip_up_lift_mm").value_or(50.8);
  if (const auto runs = v.get_child_optional("runs")) {
    for (const auto& [_, s] : *runs) {
      out.speeds.push_back(
          {num(s, "speed_km_h").value_or(0.0), cell(s, "left_first"), cell(s, "right_first")});
    }
  }
  out.lowestTipUp = num(v, "lowest_tip_up_speed_km_h");
  out.lowestDirection = text(v, "lowest_tip_up_direction").value_or("");
  out.state = text(v, "state").value_or("");
  if (const auto missing = v.get_child_optional("missing")) {
    if (missing->empty()) {
      if (!isNull(*missing) && !missing->data().empty()) out.missing.push_back(missing->data());
    }
    for (const auto& [_, m] : *missing) {
      if (auto t = text(m)) out.missing.push_back(*t);
    }
  }
  return out;
}

}  // namespace

std::optional<double> Summary::carNumber(std::string_view key) const {
  for (const CarValue& c : car) {
    if (c.key == key) return number(c.value);
  }
  return std::nullopt;
}

namespace {

Simulation simulationOf(const SimulationObject& s) {
  Simulation r;
  r.number = static_cast<int>(s.number("simulation").value_or(0));
  r.speed = s.number("speed_km_h").value_or(0.0);
  r.steer = s.text("steer").value_or("");
  r.direction = s.text("direction").value_or("");
  r.state = s.text("state").value_or("");
  r.peakLateral = s.number("peak_lateral_acceleration_g").value_or(0.0);
  r.peakRoll = s.number("peak_roll_deg").value_or(0.0);
  r.peakYawRate = s.number("peak_yaw_rate_deg_s").value_or(0.0);
  r.peakSideslip = s.number("peak_sideslip_deg").value_or(0.0);
  r.endSpeed = s.number("end_speed_km_h").value_or(r.speed);
  if (const SimulationObject::Member* lifts = s.find("max_lift_mm"); lifts && lifts->array) {
    for (std::size_t i = 0; i < 4 && i < lifts->items.size(); ++i) {
      r.maxLift[i] = number(lifts->items[i]).value_or(0.0);
    }
  }
  r.liftWheel = s.text("lift_wheel").value_or("");
  r.twoWheelSide = s.text("two_wheel_lift_side").value_or("");
  r.liftTime = s.number("lift_time_s");
  r.twoWheelLiftTime = s.number("two_wheel_lift_time_s");
  r.rolledOver = s.yes("rolled_over");
  r.rolledOverTime = s.number("rolled_over_time_s");
  r.spunOut = s.yes("spun_out");
  r.spunOutTime = s.number("spun_out_time_s");
  r.interruptedAt = s.number("interrupted_at_s");
  if (const auto cut = s.text("cut_short"); cut && *cut != "false") {
    r.cutShort = true;
    if (*cut != "true") r.cutShortWhy = *cut;
  }
  r.drift100m = s.number("drift_100m_m");
  r.driftEnd = s.number("drift_end_m");
  r.settledWheel = s.number("settled_wheel_deg");
  r.settleTime = s.number("settle_time_s");
  return r;
}

// Whether a simulation ended short of its end (a state short of completed, or cut short).
bool cutShort(const SimulationObject& s) {
  const auto cut = s.text("cut_short");
  return cutState(s.text("state").value_or("")) || (cut && *cut != "false");
}

std::optional<std::string> readJson(const fs::path& file, pt::ptree& tree,
                                    const std::function<void(const SimulationObject&)>& each) {
  std::string why;
  std::FILE* in = openFile(file, why);
  if (in == nullptr) return why;
  auto e = readSummaryJson(in, file.string(), each, tree);
  std::fclose(in);
  return e;
}

}  // namespace

std::optional<std::string> readSummary(const fs::path& file, Summary& out) {
  pt::ptree tree;
  std::size_t later = 0;  // cut simulations kept after the first ones
  auto each = [&](const SimulationObject& s) {
    ++out.count;
    if (out.count <= kPageSimulations || (later < kPageSimulations && cutShort(s))) {
      later += out.count > kPageSimulations;
      out.simulations.push_back(simulationOf(s));
    }
  };
  if (auto e = readJson(file, tree, each)) return e;
  if (const auto v = tree.get_child_optional("protocol_verdict"); v && !isNull(*v)) {
    out.verdict = verdictOf(*v);
  }
  if (const auto car = tree.get_child_optional("car"); car && !isNull(*car)) {
    out.carRecorded = true;
    for (const auto& [_, c] : *car) {
      CarValue v;
      v.key = text(c, "key").value_or("");
      v.value = text(c, "value").value_or("");
      v.unit = text(c, "unit").value_or("");
      v.source = text(c, "source").value_or("");
      if (const auto d = text(c, "default")) v.isDefault = *d == "true";
      out.car.push_back(std::move(v));
    }
  }
  out.deck = text(tree, "deck");
  out.set = text(tree, "set");
  out.carFile = text(tree, "car_file");
  out.library = text(tree, "library");
  out.hostVersion = text(tree, "zelto_host_version");
  out.wallTime = num(tree, "wall_time_s");
  out.state = text(tree, "state");
  out.endedAt = text(tree, "ended_at_s");
  out.reason = text(tree, "reason");
  if (const auto tilts = tree.get_child_optional("tilt_tables")) {
    for (const auto& [_, t] : *tilts) {
      out.tiltTables.push_back(
          {static_cast<int>(num(t, "line").value_or(0)), num(t, "rate_deg_s").value_or(0.0),
           num(t, "lift_angle_deg").value_or(NAN), num(t, "static_stability_factor").value_or(NAN),
           num(t, "lift_threshold_angle_deg").value_or(NAN), flag(t, "rolled_over")});
    }
  }
  return std::nullopt;
}

namespace {

// The value after `"key":` at `pos` onwards in JSON text: a string's contents, or the bare word
// (true, null, a number); npos in `pos` when there is no further such key.
std::string nextValue(const std::string& text, const std::string& key, std::size_t& pos) {
  const std::string quoted = "\"" + key + "\"";
  pos = text.find(quoted, pos);
  if (pos == std::string::npos) return {};
  std::size_t i = pos + quoted.size();
  while (i < text.size() && (text[i] == ' ' || text[i] == ':' || text[i] == '\n' ||
                             text[i] == '\r' || text[i] == '\t'))
    ++i;
  pos = i;
  if (i < text.size() && text[i] == '"') {
    const std::size_t close = text.find('"', i + 1);
    return text.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
  }
  std::size_t j = i;
  while (j < text.size() && text[j] != ',' && text[j] != '}' && text[j] != ']' && text[j] != ' ' &&
         text[j] != '\n')
    ++j;
  return text.substr(i, j - i);
}

}  // namespace

std::optional<std::string> readTipUp(const fs::path& file, TipUp& out) {
  // A study reads this for every variant: the simulations are looked at one at a time for their
  // states, and of the rest only the verdict's object is parsed.
  std::string why;
  std::FILE* in = openFile(file, why);
  if (in == nullptr) return why;
  bool cut = false;
  std::string text;
  auto each = [&cut](const SimulationObject& s) { cut = cut || cutShort(s); };
  const auto e = readSummaryText(in, file.string(), each, text);
  std::fclose(in);
  if (e) return e;
  std::size_t at = 0;
  const std::string head = nextValue(text, "protocol_verdict", at);
  if (at == std::string::npos || head == "null" || at >= text.size() || text[at] != '{') {
    return std::nullopt;
  }
  // The verdict's object: to its matching brace (no braces inside its strings).
  std::size_t depth = 0, end = at;
  for (; end < text.size(); ++end) {
    if (text[end] == '{') ++depth;
    if (text[end] == '}' && --depth == 0) break;
  }
  if (end >= text.size()) return file.string() + ": the protocol verdict is cut short";
  pt::ptree tree;
  try {
    std::istringstream object(text.substr(at, end - at + 1));
    pt::read_json(object, tree);
  } catch (const pt::json_parser_error& e) {
    return file.string() + ": the protocol verdict is not JSON: " + e.message();
  }
  const Verdict verdict = verdictOf(tree);
  out.found = true;
  out.lowest = verdict.lowestTipUp;
  out.incomplete = cut || verdict.state == "incomplete" || !verdict.missing.empty();
  for (const VerdictSpeed& s : verdict.speeds) {
    for (const VerdictCell* c : {&s.left, &s.right}) {
      out.incomplete = out.incomplete || c->cutShort;
      out.rolledOver = out.rolledOver || c->rolledOver;
      out.spunOut = out.spunOut || c->spunOut;
    }
  }
  // A run cut short is no clean result, whatever the verdict's fields were written as: the
  // record's state, and those of simulations the file holds laid out otherwise.
  const std::string before = text.substr(0, at);
  for (std::size_t p = 0;; ++p) {
    const std::string state = nextValue(before, "state", p);
    if (p == std::string::npos) break;
    if (cutState(state)) out.incomplete = true;
  }
  for (std::size_t p = 0;; ++p) {
    const std::string cutShort = nextValue(before, "cut_short", p);
    if (p == std::string::npos) break;
    if (cutShort != "null" && cutShort != "false") out.incomplete = true;
  }
  return std::nullopt;
}

}  // namespace pages
