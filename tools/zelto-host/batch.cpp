/*
 * Runs one deck once for each value of a single parameter and gathers the results in one table.
 * parseVary checks the KEY=V1,V2,... text and fills the key and values that run works from. run
 * starts zelto-host as a child program per value, several at a time, each with its own folder.
 * Once all have ended, it reads each folder's summary.csv, prints a row per variant and writes
 * batch-summary.csv.
 */
#include "batch.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "output.h"
#include "platform.h"
#include "summary.h"

namespace batch {

namespace fs = std::filesystem;

// Returns nothing on success, otherwise the message to show. The key and some values may already
// be in o by then, so o is usable only after success.
std::optional<std::string> parseVary(const std::string& text, Options& o) {
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos) return "--vary takes KEY=V1,V2,..., not " + text;
  o.key = text.substr(0, eq);
  if (!vehicle::findParameter(o.key)) {
    std::string error;
    // The unknown key is parsed with a dummy value just to get the error text from
    // overrides::parse.
    overrides::parse(text.substr(0, eq) + "=0", error);
    return "--vary: " + error;
  }
  o.values.clear();
  std::string values = text.substr(eq + 1);
  // Empty items are skipped, so 40,,50 gives two values. For 40,50 (size 5) start goes 0, 3, 6 and
  // the loop ends.
  for (std::size_t start = 0; start <= values.size();) {
    std::size_t stop = values.find(',', start);
    if (stop == std::string::npos) stop = values.size();
    const std::string v = values.substr(start, stop - start);
    if (!v.empty()) {
      std::string error;
      if (!overrides::parse(o.key + "=" + v, error)) return "--vary: " + error;
      o.values.push_back(v);
    }
    start = stop + 1;
  }
  if (o.values.empty()) return "--vary " + o.key + " needs at least one value";
  return std::nullopt;
}

namespace {

struct Variant {
  std::string value;
  fs::path folder;
  // Negative until a run has given its status; run() counts a negative one as 2.
  int status = -1;
};

// One line of CSV as cells (the summaries hold no quoted cells).
std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream in(line);
  std::string cell;
  while (std::getline(in, cell, ',')) out.push_back(cell);
  // getline gives no cell after a final comma, so "a,b," would lose its empty third cell and could
  // fail the cell count in read.
  if (!line.empty() && line.back() == ',') out.emplace_back();
  return out;
}

struct Result {
  int simulations = 0;
  double peakLateral = 0.0, peakRoll = 0.0;
  std::optional<double> lowestLiftSpeed;
  std::string liftWheel;
};

// A file that cannot be opened yields no lines, so the result keeps zero simulations and no lift
// speed. The cells converted must hold numbers, since std::stod throws otherwise.
Result read(const fs::path& csv) {
  Result r;
  std::ifstream in(csv, std::ios::binary);
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    const auto c = split(line);
    // Cells up to index 8 are used below, so a short row is passed over before any indexing.
    if (c.size() < 10) continue;
    ++r.simulations;
    r.peakLateral = std::max(r.peakLateral, std::stod(c[4]));
    r.peakRoll = std::max(r.peakRoll, std::stod(c[5]));
    if (c[7] == "yes") {
      const double speed = std::stod(c[1]);
      // On equal speeds the earlier row keeps its wheel.
      if (!r.lowestLiftSpeed || speed < *r.lowestLiftSpeed) {
        r.lowestLiftSpeed = speed;
        r.liftWheel = c[8];
      }
    }
  }
  return r;
}

std::string program() {
#if defined(_WIN32)
  const char* name = "zelto-host.exe";
#else
  const char* name = "zelto-host";
#endif
  const fs::path folder = platform::programFolder();
  return folder.empty() ? name : (folder / name).string();
}

}  // namespace

int run(const Options& o) {
  std::error_code ec;
  fs::create_directories(o.directory, ec);
  if (!fs::is_directory(o.directory, ec)) {
    std::fprintf(stderr, "zelto-host: cannot create the batch folder %s\n",
                 o.directory.string().c_str());
    return 2;
  }
  std::vector<Variant> variants;
  for (const std::string& v : o.values) {
    variants.push_back({v, o.directory / (o.key + "=" + v), -1});
  }
  std::printf("batch: %s, %zu variants of %s, %d at a time, in %s\n", o.deck.c_str(),
              variants.size(), o.key.c_str(), o.jobs, o.directory.string().c_str());
  std::fflush(stdout);

  std::atomic<std::size_t> next{0};
  auto work = [&] {
    // The atomic next++ gives each index to one thread, so no variant runs twice. With 3 variants
    // and 2 threads, the first to finish takes index 2.
    for (std::size_t i = next++; i < variants.size(); i = next++) {
      Variant& v = variants[i];
      fs::create_directories(v.folder, ec);
      std::vector<std::string> args = {program(),
                                       "run",
                                       o.deck,
                                       "--out",
                                       v.folder.string(),
                                       "--log",
                                       (v.folder / "stdout.txt").string()};
      for (const std::string& s : o.sets) args.insert(args.end(), {"--set", s});
      args.insert(args.end(), {"--set", o.key + "=" + v.value});
      if (o.lib) args.insert(args.end(), {"--lib", *o.lib});
      if (o.maxSteps) args.insert(args.end(), {"--max-steps", *o.maxSteps});
      v.status = platform::runProgram(args);
    }
  };
  std::vector<std::thread> workers;
  // std::clamp needs an upper bound of at least 1, so o.values must not be empty; parseVary
  // refuses an empty list.
  const int n = std::clamp(o.jobs, 1, static_cast<int>(variants.size()));
  for (int k = 0; k < n; ++k) workers.emplace_back(work);
  // The statuses and summary files are read below, so every worker must have ended first.
  for (std::thread& t : workers) t.join();

  std::string csv = o.key +
                    ",exit_status,simulations,peak_lateral_acceleration_g,peak_roll_deg,"
                    "wheel_lift,lowest_speed_with_lift_km_h,lift_wheel,run_folder\n";
  std::printf("%-16s %6s %5s %8s %9s  %s\n", o.key.c_str(), "exit", "sims", "ay g", "roll deg",
              "lowest speed with a lifted wheel");
  int worst = 0;
  for (const Variant& v : variants) {
    const Result r = read(v.folder / "summary.csv");
    // Statuses 0, 1 and -1 give a worst of 2, while the table still shows the -1.
    worst = std::max(worst, v.status < 0 ? 2 : v.status);
    const std::string lift = r.lowestLiftSpeed ? summary::fixed(*r.lowestLiftSpeed, 1) : "";
    csv += v.value + ',' + std::to_string(v.status) + ',' + std::to_string(r.simulations) + ',' +
           summary::fixed(r.peakLateral, 4) + ',' + summary::fixed(r.peakRoll, 3) + ',' +
           (r.lowestLiftSpeed ? "yes" : "no") + ',' + lift + ',' + r.liftWheel + ',' +
           v.folder.filename().string() + '\n';
    std::printf("%-16s %6d %5d %8s %9s  %s\n", v.value.c_str(), v.status, r.simulations,
                summary::fixed(r.peakLateral, 3).c_str(), summary::fixed(r.peakRoll, 2).c_str(),
                r.lowestLiftSpeed ? (lift + " km/h, " + r.liftWheel).c_str() : "none");
  }
  if (auto e = output::writeFile(o.directory / "batch-summary.csv", csv)) {
    std::fprintf(stderr, "zelto-host: %s\n", e->c_str());
    return 2;
  }
  std::printf("batch summary: %s\n", (o.directory / "batch-summary.csv").string().c_str());
  if (worst != 0) {
    std::printf("some variants did not complete: see stdout.txt in their folders\n");
  }
  std::fflush(stdout);
  return worst;
}

}  // namespace batch
