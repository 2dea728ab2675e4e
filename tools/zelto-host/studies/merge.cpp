#include "studies/merge.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "results/columns.h"
#include "sys/interrupt.h"
#include "sys/output.h"
#include "sys/text.h"

namespace merge {

namespace fs = std::filesystem;

namespace {

// One line of CSV as cells (the summaries hold no quoted cells).
std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    out.push_back(line.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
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

bool readLines(const fs::path& file, std::vector<std::string>& lines) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return !in.bad();
}

// How the run ended, from the closing line of its log.
void ending(const fs::path& log, Variant& v) {
  std::vector<std::string> lines;
  if (!readLines(log, lines)) {
    v.state = "not started";
    return;
  }
  v.state = "failed";
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    const std::string& l = *it;
    if (l.starts_with("run completed at")) {
      v.state = "done";
      v.exit = 0;
    } else if (l.starts_with("run stopped by the library")) {
      v.state = "stopped";
      v.exit = 1;
    } else if (l.starts_with("run interrupted at")) {
      v.state = "interrupted";
      for (int s : {2, 15, 1}) {
        if (l.find(" by " + interrupt::name(s) + " ") != std::string::npos) {
          v.exit = interrupt::exitStatus(s);
        }
      }
    } else if (l.starts_with("run ended")) {
      v.exit = 2;
    } else {
      continue;
    }
    return;
  }
  v.problem = "the run in " + log.parent_path().string() + " did not end normally: see " +
              log.string();
}

// The summary rows: false, with the problem, when the file cannot be read as one.
bool summaryRows(const fs::path& file, Variant& v) {
  std::vector<std::string> lines;
  if (!readLines(file, lines)) {
    v.problem = "cannot read " + file.string();
    return false;
  }
  if (lines.empty() || !lines[0].starts_with("simulation,speed_km_h,")) {
    v.problem = file.string() + " is not a summary: its first line is not the header";
    return false;
  }
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> c = split(lines[i]);
    auto bad = [&](const std::string& why) {
      v.problem = file.string() + ":" + std::to_string(i + 1) + ": " + why;
      return false;
    };
    if (c.size() < 10) return bad("a row of " + std::to_string(c.size()) + " cells");
    const auto speed = parseNumber(c[1]);
    const auto lateral = parseNumber(c[4]);
    const auto roll = parseNumber(c[5]);
    if (!speed || !lateral || !roll) {
      const std::string& cell = !speed ? c[1] : !lateral ? c[4] : c[5];
      return bad("\"" + cell + "\" is not a number");
    }
    ++v.simulations;
    v.peakLateral = std::max(v.peakLateral, *lateral);
    v.peakRoll = std::max(v.peakRoll, *roll);
    if (c[7] == "yes" && (!v.lowestLiftSpeed || *speed < *v.lowestLiftSpeed)) {
      v.lowestLiftSpeed = *speed;
      v.liftWheel = c[8];
    }
    if (c.size() > 10 && c[10] == "interrupted" && v.state == "done") v.state = "interrupted";
  }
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
  if (!summaryRows(file, v)) v.state = "failed";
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
                    "wheel_lift,lowest_speed_with_lift_km_h,lift_wheel,run_folder\n";
  for (const Variant& v : variants) {
    const std::string lift = v.lowestLiftSpeed ? text::fixed(*v.lowestLiftSpeed, 1) : "";
    out += (key == "variant" ? v.folder.filename().string() : v.value) + ',' + v.state + ',' +
           (v.exit ? std::to_string(*v.exit) : "") + ',' + std::to_string(v.simulations) + ',' +
           text::fixed(v.peakLateral, 4) + ',' + text::fixed(v.peakRoll, 3) + ',' +
           (v.lowestLiftSpeed ? "yes" : "no") + ',' + lift + ',' + v.liftWheel + ',' +
           v.folder.filename().string() + '\n';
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
    const std::string lift = v.lowestLiftSpeed
                                 ? text::fixed(*v.lowestLiftSpeed, 1) + " km/h, " + v.liftWheel
                                 : "none";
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
    if (!v.problem.empty()) std::fprintf(stderr, "zelto-host: %s\n", v.problem.c_str());
  }
  for (const std::string& line : table(key, variants)) output::say(line);
  if (auto e = output::writeFile(file, csv(key, variants))) {
    std::fprintf(stderr, "zelto-host: %s\n", e->c_str());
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
      std::fprintf(stderr, "zelto-host: %s is not a run folder\n", f.c_str());
      return 2;
    }
    const fs::path up = fs::absolute(p, ec).parent_path();
    if (parent && *parent != up) common = false;
    parent = up;
    paths.push_back(p);
  }
  if (!out && !common) {
    std::fprintf(stderr,
                 "zelto-host: the folders are not side by side in one folder: name the summary "
                 "file with --out FILE\n");
    return 2;
  }
  const fs::path file = out ? fs::path(*out) : *parent / "batch-summary.csv";
  const std::string key = keyOf(paths);
  std::vector<Variant> variants;
  for (const fs::path& p : paths) variants.push_back(read(p));
  return show(key, variants, file);
}

}  // namespace merge
