#include "studies/merge.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <sstream>
#include <string_view>

#include "results/columns.h"
#include "run/ending.h"
#include "sys/inputfile.h"
#include "sys/interrupt.h"
#include "sys/output.h"
#include "sys/text.h"

namespace merge {

namespace fs = std::filesystem;

namespace {

// One line of CSV as cells, a cell in double quotes as RFC 4180 has it (summary.csv quotes a text
// with a comma).
std::vector<std::string> cells(std::string_view line) {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      out.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

std::optional<double> parseNumber(const std::string& text) {
  double v = 0.0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return v;
}

// The lines of a file a run left, or nothing with the reason (read as input files are: no FIFO,
// no device, at most 64 MB). A last line without its line end was cut short by a kill while it
// was written (the system may stop a write part way then): it is left out, and said so.
std::optional<std::vector<std::string>> readLines(const fs::path& file, std::string& why) {
  const std::optional<std::string> text = inputfile::read(file, why);
  if (!text) return std::nullopt;
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text->size();) {
    const std::size_t end = text->find('\n', start);
    if (end == std::string::npos) {
      output::show(error::at(file.string(), static_cast<int>(lines.size()) + 1,
                             "the last line is cut short (the run was killed while writing "
                             "it): left out",
                             true));
      break;
    }
    std::string line = text->substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// How the run ended, from the closing line of its log (run/ending.h).
void ending(const fs::path& log, Variant& v) {
  std::error_code ec;
  if (!fs::exists(log, ec)) {
    v.state = "not started";
    return;
  }
  v.state = "failed";
  std::string why;
  const auto lines = readLines(log, why);
  if (!lines) {
    v.problem = error::doing("cannot read", log.string(), why);
    return;
  }
  for (auto it = lines->rbegin(); it != lines->rend(); ++it) {
    const std::optional<ending::Kind> kind = ending::of(*it);
    if (!kind) continue;
    switch (*kind) {
      case ending::Kind::completed:
        v.state = "done";
        v.exit = 0;
        break;
      case ending::Kind::stopped:
        v.state = "stopped";
        v.exit = 1;
        break;
      case ending::Kind::interrupted:
        v.state = "interrupted";
        for (int s : {2, 15, 1}) {
          if (it->find(" by " + interrupt::name(s) + " ") != std::string::npos) {
            v.exit = interrupt::exitStatus(s);
          }
        }
        break;
      case ending::Kind::failed:
        v.exit = 2;
        break;
    }
    return;
  }
  v.problem = error::plain("the run in " + log.parent_path().string() +
                                     " did not end normally: see " + log.string());
}

// The summary rows, read by their columns' names: false, with the problem, when the file cannot
// be read as a summary.
bool summaryRows(const fs::path& file, Variant& v) {
  std::string why;
  const auto lines = readLines(file, why);
  if (!lines) {
    v.problem = error::doing("cannot read", file.string(), why);
    return false;
  }
  if (lines->empty()) {
    v.problem = error::at(file.string(), 0, "not a summary: it is empty");
    return false;
  }
  const std::vector<std::string> header = cells(lines->front());
  auto index = [&](std::string_view name) -> std::optional<std::size_t> {
    const std::string wanted = summary::fileName(summary::column(name));
    for (std::size_t k = 0; k < header.size(); ++k) {
      if (header[k] == wanted) return k;
    }
    v.problem = error::at(file.string(), 0, "no column " + wanted);
    return std::nullopt;
  };
  const auto speed = index("speed"), lateral = index("peak_lateral_acceleration"),
             roll = index("peak_roll"), lifted = index("wheel_lift"), wheel = index("lift_wheel");
  if (!speed || !lateral || !roll || !lifted || !wheel) return false;
  for (std::size_t i = 1; i < lines->size(); ++i) {
    const std::vector<std::string> c = cells((*lines)[i]);
    auto bad = [&](const std::string& reason) {
      v.problem =
          error::at(file.string(), static_cast<int>(i + 1), reason);
      return false;
    };
    if (c.size() != header.size()) {
      return bad("a row of " + std::to_string(c.size()) + " cells under a header of " +
                 std::to_string(header.size()));
    }
    for (std::size_t k : {*speed, *lateral, *roll}) {
      if (!parseNumber(c[k])) return bad("\"" + c[k] + "\" is not a number");
    }
    ++v.simulations;
    v.peakLateral = std::max(v.peakLateral, *parseNumber(c[*lateral]));
    v.peakRoll = std::max(v.peakRoll, *parseNumber(c[*roll]));
    const double entry = *parseNumber(c[*speed]);
    if (c[*lifted] == "yes" && (!v.lowestLiftSpeed || entry < *v.lowestLiftSpeed)) {
      v.lowestLiftSpeed = entry;
      v.liftWheel = c[*wheel];
    }
  }
  return true;
}

// The state of each simulation, from summary.json beside summary.csv: false, with the problem,
// when it cannot be read or does not hold one state for each row of summary.csv.
bool simulationStates(const fs::path& file, Variant& v) {
  std::string why;
  const std::optional<std::string> text = inputfile::read(file, why);
  if (!text) {
    v.problem = error::doing("cannot read", file.string(), why);
    return false;
  }
  std::vector<std::string> states;
  try {
    boost::property_tree::ptree tree;
    std::istringstream in(*text);
    boost::property_tree::read_json(in, tree);
    for (const auto& simulation : tree.get_child("simulations")) {
      states.push_back(simulation.second.get<std::string>(
          summary::fileName(summary::column("state"))));
    }
  } catch (const boost::property_tree::ptree_error& e) {
    v.problem =
        error::at(file.string(), 0, std::string("not a summary: ") + e.what());
    return false;
  }
  if (states.size() != static_cast<std::size_t>(v.simulations)) {
    v.problem = error::at(file.string(), 0, "it holds " + std::to_string(states.size()) +
                                       " simulations where summary.csv beside it has " +
                                       std::to_string(v.simulations));
    return false;
  }
  v.spunOut = static_cast<int>(std::count(states.begin(), states.end(), "spun out"));
  const bool cut = std::find(states.begin(), states.end(), "interrupted") != states.end();
  if (cut && v.state == "done") v.state = "interrupted";
  return true;
}

}  // namespace

Variant read(const fs::path& folder) {
  Variant v;
  v.folder = folder;
  const std::string name = folder.filename().string();
  const std::size_t eq = name.find('=');
  v.value = eq == std::string::npos ? name : name.substr(eq + 1);
  ending(folder / "stdout.txt", v);
  const fs::path file = folder / "summary.csv";
  std::error_code ec;
  if (v.state == "not started") {
    // A run without --log leaves no stdout.txt: its summary alone tells how far it got.
    if (!fs::exists(file, ec)) return v;
    v.state = "done";
  }
  if (!fs::exists(file, ec)) {
    // A run without the vehicle writes none; a run that got so far and should have, says why.
    return v;
  }
  if (!summaryRows(file, v) || !simulationStates(folder / "summary.json", v)) v.state = "failed";
  return v;
}

std::string keyOf(const std::vector<fs::path>& folders) {
  std::string key;
  for (const fs::path& f : folders) {
    const std::string name = f.filename().string();
    const std::size_t eq = name.find('=');
    if (eq == std::string::npos || eq == 0) return "variant";
    if (!key.empty() && name.substr(0, eq) != key) return "variant";
    key = name.substr(0, eq);
  }
  return key.empty() ? "variant" : key;
}

std::string csv(const std::string& key, const std::vector<Variant>& variants) {
  std::string out = key +
                    ",state,exit_status,simulations,peak_lateral_acceleration_g,peak_roll_deg,"
                    "wheel_lift,lowest_speed_with_lift_km_h,lift_wheel,run_folder,spun_out\n";
  for (const Variant& v : variants) {
    const std::string lift = v.lowestLiftSpeed ? text::fixed(*v.lowestLiftSpeed, 1) : "";
    out += (key == "variant" ? v.folder.filename().string() : v.value) + ',' + v.state + ',' +
           (v.exit ? std::to_string(*v.exit) : "") + ',' + std::to_string(v.simulations) + ',' +
           text::fixed(v.peakLateral, 4) + ',' + text::fixed(v.peakRoll, 3) + ',' +
           (v.lowestLiftSpeed ? "yes" : "no") + ',' + lift + ',' + v.liftWheel + ',' +
           v.folder.filename().string() + ',' + std::to_string(v.spunOut) + '\n';
  }
  return out;
}

std::vector<std::string> table(const std::string& key, const std::vector<Variant>& variants) {
  std::vector<std::string> out;
  char buf[512];
  std::snprintf(buf, sizeof buf, "%-16s %-11s %4s %5s %8s %9s  %s", key.c_str(), "state", "exit",
                "sims", "ay g", "roll deg", "lowest speed with a lifted wheel");
  out.emplace_back(buf);
  for (const Variant& v : variants) {
    const std::string label = key == "variant" ? v.folder.filename().string() : v.value;
    const std::string exit = v.exit ? std::to_string(*v.exit) : "-";
    const std::string lift =
        (v.lowestLiftSpeed ? text::fixed(*v.lowestLiftSpeed, 1) + " km/h, " + v.liftWheel
                           : "none") +
        (v.spunOut > 0 ? "; " + std::to_string(v.spunOut) + " spun out" : "");
    std::snprintf(buf, sizeof buf, "%-16s %-11s %4s %5d %8s %9s  %s", label.c_str(),
                  v.state.c_str(), exit.c_str(), v.simulations,
                  text::fixed(v.peakLateral, 3).c_str(), text::fixed(v.peakRoll, 2).c_str(),
                  lift.c_str());
    out.emplace_back(buf);
  }
  return out;
}

int show(const std::string& key, const std::vector<Variant>& variants, const fs::path& file) {
  for (const Variant& v : variants) {
    if (v.problem) output::show(*v.problem);
  }
  for (const std::string& line : table(key, variants)) output::say(line);
  if (auto e = output::writeFile(file, csv(key, variants))) {
    output::show(*e);
    return 2;
  }
  output::say("batch summary: " + file.string());
  const bool allDone = std::all_of(variants.begin(), variants.end(),
                                   [](const Variant& v) { return v.state == "done"; });
  if (!allDone) output::say("some variants did not complete: see stdout.txt in their folders");
  return allDone ? 0 : 2;
}

int command(const std::vector<std::string>& folders, const std::optional<std::string>& out) {
  std::vector<fs::path> paths;
  std::optional<fs::path> parent;
  bool common = true;
  for (const std::string& f : folders) {
    fs::path p = fs::path(f).lexically_normal();
    if (p.has_filename() == false) p = p.parent_path();  // "dir/" names dir
    // A folder that does not exist is a variant whose run never started.
    std::error_code ec;
    if (fs::exists(p, ec) && !fs::is_directory(p, ec)) {
      output::show(error::plain(f + " is not a run folder"));
      return 2;
    }
    const fs::path up = fs::absolute(p, ec).parent_path();
    if (parent && *parent != up) common = false;
    parent = up;
    paths.push_back(p);
  }
  if (!out && !common) {
    output::show(error::plain("the folders are not side by side in one folder: name the summary "
                            "file with --out FILE"));
    return 2;
  }
  const fs::path file = out ? fs::path(*out) : *parent / "batch-summary.csv";
  const std::string key = keyOf(paths);
  std::vector<Variant> variants;
  for (const fs::path& p : paths) variants.push_back(read(p));
  return show(key, variants, file);
}

}  // namespace merge
