#include "page_data.h"

#include "summary_reader.h"

#include <algorithm>
// Boost's JSON reader still includes the old boost/bind.hpp, which asks for this not to warn.
#define BOOST_BIND_GLOBAL_PLACEHOLDERS
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>

namespace pages {

namespace pt = boost::property_tree;

std::optional<double> number(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '+')) text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  double v = 0.0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(v)) {
    return std::nullopt;
  }
  return v;
}

bool cutState(std::string_view state) {
  for (std::string_view whole :
       {"", "completed", "done", "rolled over", "rolled_over", "spun out", "spun_out",
        "came to rest"}) {
    if (state == whole) return false;
  }
  return true;
}

std::vector<std::string> splitCells(std::string_view line) {
  if (line.find('"') == std::string_view::npos) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
      const std::size_t comma = line.find(',', start);
      out.emplace_back(line.substr(start, comma - start));
      if (comma == std::string_view::npos) return out;
      start = comma + 1;
    }
  }
  std::vector<std::string> out(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        out.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        out.back() += c;
      }
    } else if (c == '"' && out.back().empty()) {
      quoted = true;
    } else if (c == ',') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

int Csv::column(std::string_view name) const {
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (header[i] == name) return static_cast<int>(i);
  }
  return -1;
}

const std::string& Csv::cell(std::size_t row, int col) const {
  static const std::string kNone;
  if (col < 0 || row >= rows.size()) return kNone;
  const auto& r = rows[row];
  return static_cast<std::size_t>(col) < r.size() ? r[col] : kNone;
}

namespace {

std::string reason() {
  return std::strerror(errno);
}

bool getLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// What the page says of a last row left out, as merge says it of a log's last line.
std::string cutRow(const fs::path& file, int line) {
  return file.string() + ":" + std::to_string(line) +
         ": the last row is cut short (the run was killed while writing it): left out";
}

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

std::optional<std::string> readCsv(const fs::path& file, Csv& out, std::size_t keep) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return "cannot read " + file.string() + ": " + reason();
  std::string line;
  if (!getLine(in, line)) return file.string() + " is empty";
  out.header = splitCells(line);
  // A quoted cell may hold a line end (a folder's name may): a row goes on while a quote is open.
  auto open = [](const std::string& text) {
    return std::count(text.begin(), text.end(), '"') % 2 == 1;
  };
  for (int number = 2; getLine(in, line); ++number) {
    const int first = number;
    std::string more;
    while (open(line) && getLine(in, more)) {
      line += "\n" + more;
      ++number;
    }
    // The file ends inside the row: without its line end, or inside a quote.
    if (in.eof() || open(line)) {
      out.cut = cutRow(file, first);
      break;
    }
    if (line.empty()) continue;
    if (out.rows.size() < keep) out.rows.push_back(splitCells(line));
    ++out.count;
  }
  if (in.bad()) return "cannot read " + file.string() + ": " + reason();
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

const Trace* Traces::find(int simulation) const {
  for (const Trace& t : runs) {
    if (t.simulation == simulation) return &t;
  }
  return nullptr;
}

std::optional<std::string> readTraces(const fs::path& file, std::size_t perRun, Traces& out,
                                      std::size_t most) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return "cannot read " + file.string() + ": " + reason();
  std::string line;
  if (!getLine(in, line)) return file.string() + " is empty";
  const std::vector<std::string> header = splitCells(line);
  auto col = [&](std::string_view name) {
    const auto it = std::find(header.begin(), header.end(), name);
    return it == header.end() ? -1 : static_cast<int>(it - header.begin());
  };
  const int simCol = col("simulation"), timeCol = col("time_s");
  if (simCol < 0 || timeCol < 0) {
    return file.string() +
           " has no simulation and time_s columns: not the vehicle's time histories";
  }
  // The first pass counts each simulation's rows, so that the second keeps every n-th of them,
  // and the lines of the first `most` simulations, which the second reads. A last line without
  // its line end is left out.
  std::vector<std::pair<int, std::size_t>> counts;
  const std::streampos body = in.tellg();
  std::size_t lines = 0;
  while (getLine(in, line)) {
    if (in.eof()) {
      out.cut = cutRow(file, static_cast<int>(lines) + 2);
      break;
    }
    if (!line.empty()) {
      const auto sim = number(std::string_view(line).substr(0, line.find(',')));
      if (sim) {
        const int s = static_cast<int>(*sim);
        if (counts.empty() || counts.back().first != s) {
          if (counts.size() == most) {
            out.more = true;
            break;
          }
          counts.emplace_back(s, 0);
        }
        ++counts.back().second;
      }
    }
    ++lines;
  }
  if (in.bad()) return "cannot read " + file.string() + ": " + reason();
  in.clear();
  in.seekg(body);

  struct Wanted {
    const char* name;
    std::vector<double> Trace::*member;
  };
  const Wanted wanted[] = {{"time_s", &Trace::t},
                           {"steering_wheel_deg", &Trace::steer},
                           {"lateral_acceleration_g", &Trace::ay},
                           {"yaw_rate_deg_s", &Trace::yawRate},
                           {"roll_deg", &Trace::roll},
                           {"sideslip_deg", &Trace::sideslip},
                           {"speed_km_h", &Trace::speed},
                           {"drift_m", &Trace::drift},
                           {"steering_wheel_torque_nm", &Trace::torque}};
  const char* liftNames[] = {"lift_front_left_mm", "lift_front_right_mm", "lift_rear_left_mm",
                             "lift_rear_right_mm"};
  std::vector<std::pair<int, std::vector<double> Trace::*>> columns;
  for (const Wanted& w : wanted) {
    if (const int c = col(w.name); c >= 0) columns.emplace_back(c, w.member);
  }
  std::array<int, 4> liftCols{};
  for (int k = 0; k < 4; ++k) liftCols[k] = col(liftNames[k]);
  const int gx = col("ground_x_m"), gy = col("ground_y_m");
  const int yawCol = col("yaw_angle_deg"), vyCol = col("lateral_velocity_mm_s"),
            speedCol = col("speed_km_h");
  out.groundFromFile = gx >= 0 && gy >= 0;
  out.pathIntegrated = !out.groundFromFile && yawCol >= 0 && vyCol >= 0 && speedCol >= 0;

  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
  std::size_t run = 0, index = 0, stride = 1;
  double lastTime = 0.0, x = 0.0, y = 0.0;
  double prevT = 0, prevVx = 0, prevVy = 0;  // the path's last point: time and ground velocity
  Trace* trace = nullptr;
  std::vector<std::string_view> cells;  // views into `line`: vehicle.csv has no quoted cells
  for (std::size_t read = 0; read < lines && getLine(in, line); ++read) {
    if (line.empty()) continue;
    cells.clear();
    for (std::size_t start = 0;;) {
      const std::size_t comma = line.find(',', start);
      cells.push_back(std::string_view(line).substr(start, comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    auto value = [&](int c) {
      if (c < 0 || static_cast<std::size_t>(c) >= cells.size()) return nan;
      return number(cells[c]).value_or(nan);
    };
    const double simValue = value(simCol);
    if (!std::isfinite(simValue)) continue;
    const int sim = static_cast<int>(simValue);
    if (!trace || trace->simulation != sim) {
      while (run < counts.size() && counts[run].first != sim) ++run;
      const std::size_t n = run < counts.size() ? counts[run].second : 1;
      stride = std::max<std::size_t>(1, (n + perRun - 1) / std::max<std::size_t>(perRun, 1));
      if (trace) lastTime = trace->t.empty() ? lastTime : prevT;
      out.runs.push_back({});
      trace = &out.runs.back();
      trace->simulation = sim;
      trace->start = out.runs.size() == 1 ? std::min(0.0, value(timeCol)) : lastTime;
      index = 0;
      x = y = 0.0;
      prevT = trace->start;
      prevVx = prevVy = nan;
      ++run;
    }
    const double t = value(timeCol);
    // The path: the ground velocity turned by the heading, integrated by the trapezoid rule over
    // every row (the first span from the simulation's start at the first row's velocity).
    double px = nan, py = nan;
    if (out.groundFromFile) {
      px = value(gx);
      py = value(gy);
    } else if (out.pathIntegrated) {
      const double psi = value(yawCol) * kRadiansPerDegree;
      const double u = value(speedCol) / 3.6, v = value(vyCol) / 1000.0;
      const double vx = u * std::cos(psi) - v * std::sin(psi);
      const double vy = u * std::sin(psi) + v * std::cos(psi);
      if (std::isfinite(vx) && std::isfinite(vy) && std::isfinite(t)) {
        const double ax = std::isfinite(prevVx) ? prevVx : vx;
        const double ay = std::isfinite(prevVy) ? prevVy : vy;
        x += 0.5 * (ax + vx) * (t - prevT);
        y += 0.5 * (ay + vy) * (t - prevT);
        prevVx = vx, prevVy = vy;
      }
      px = x, py = y;
    }
    if (std::isfinite(t)) prevT = t;
    const std::size_t n = run - 1 < counts.size() ? counts[run - 1].second : 0;
    const bool keep = index % stride == 0 || index + 1 == n;
    ++index;
    ++out.rows;
    if (!keep) continue;
    for (const auto& [c, member] : columns) (trace->*member).push_back(value(c));
    for (int k = 0; k < 4; ++k) {
      if (liftCols[k] >= 0) trace->lift[k].push_back(value(liftCols[k]));
    }
    if (out.groundFromFile || out.pathIntegrated) {
      trace->x.push_back(px);
      trace->y.push_back(py);
    }
  }
  if (in.bad()) return "cannot read " + file.string() + ": " + reason();
  return std::nullopt;
}

std::size_t RunFolder::simulations() const {
  return std::max({summary.count, table.count, traces.runs.size()});
}

RunFolder readRun(const fs::path& folder, std::size_t perRun) {
  RunFolder r;
  r.folder = folder;
  r.name = folder.filename().string();
  if (r.name.empty() || r.name == ".")
    r.name = fs::absolute(folder).lexically_normal().filename().string();
  std::error_code ec;
  if (fs::exists(folder / "summary.json", ec)) {
    if (auto e = readSummary(folder / "summary.json", r.summary)) {
      r.problems.push_back(*e);
    } else {
      r.hasSummary = true;
    }
  }
  if (fs::exists(folder / "summary.csv", ec)) {
    if (auto e = readCsv(folder / "summary.csv", r.table, kPageSimulations)) {
      r.problems.push_back(*e);
    } else {
      r.hasTable = true;
      if (!r.table.cut.empty()) r.problems.push_back(r.table.cut);
    }
  }
  // A run too large to draw: its time histories are not read.
  r.tooLarge = r.summary.count > kPageSimulations || r.table.count > kPageSimulations;
  if (!r.tooLarge && fs::exists(folder / "vehicle.csv", ec)) {
    if (auto e = readTraces(folder / "vehicle.csv", perRun, r.traces)) {
      r.problems.push_back(*e);
    } else {
      r.hasTraces = true;
      r.tooLarge = r.traces.more;
      if (!r.traces.cut.empty()) r.problems.push_back(r.traces.cut);
    }
  }
  // How the run ended: the last "run ..." line of its log (read from its last 64 KiB).
  std::ifstream log(folder / "stdout.txt", std::ios::binary);
  if (log) {
    log.seekg(0, std::ios::end);
    const std::streamoff size = log.tellg();
    log.seekg(std::max<std::streamoff>(0, size - 65536));
    std::string line;
    // A last line without its line end was cut by a kill: no closing line.
    while (getLine(log, line) && !log.eof()) {
      if (line.starts_with("run completed") || line.starts_with("run stopped") ||
          line.starts_with("run interrupted") || line.starts_with("run ended")) {
        r.ending = line;
      }
    }
  }
  return r;
}

}  // namespace pages
