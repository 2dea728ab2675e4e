// A run folder read for its page: its files each by its reader (page_summary.cpp,
// page_csv.cpp, page_traces.cpp) and how the run ended, from its log; and the numbers and states
// as the project's files write them.
#include "page_data.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>

#include "page_lines.h"

namespace pages {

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
