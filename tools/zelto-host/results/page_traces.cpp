// vehicle.csv read for the charts: each simulation's time histories, thinned to about as many
// points as a chart draws, and the path on the ground, from the file or worked out.
#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <limits>

#include "page_data.h"
#include "page_lines.h"

namespace pages {

// Returns the first run with this number, or nullptr when there is none. The pointer leads into
// `runs`, so it must not be kept once `runs` changes.
const Trace* Traces::find(int simulation) const {
  for (const Trace& t : runs) {
    if (t.simulation == simulation) return &t;
  }
  return nullptr;
}

// Returns nothing on success and a message otherwise. One stream is read twice: the first pass
// only counts, the second goes back to `body` and reads at most `lines` lines, so a cut last row
// and the simulations past `most` stay out of `out.runs`.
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
    // Meeting the end of the file inside a line means that the line had no line end. The row
    // number counts the header as 1, so after three whole rows the cut one is row 5.
    if (in.eof()) {
      out.cut = cutRow(file, static_cast<int>(lines) + 2);
      break;
    }
    if (!line.empty()) {
      const auto sim = number(std::string_view(line).substr(0, line.find(',')));
      if (sim) {
        const int s = static_cast<int>(*sim);
        if (counts.empty() || counts.back().first != s) {
          // Leaving before ++lines keeps the first row of the surplus simulation out of the second
          // pass.
          if (counts.size() == most) {
            out.more = true;
            break;
          }
          counts.emplace_back(s, 0);
        }
        ++counts.back().second;
      }
    }
    // Empty lines and rows without a number count too, because the second pass counts every line
    // it reads.
    ++lines;
  }
  if (in.bad()) return "cannot read " + file.string() + ": " + reason();
  // Reading to the end leaves the stream's fail flag set, and seekg would then do nothing. The
  // test for a bad stream has to come first, since clearing wipes that flag as well.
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
    // A column the file lacks is left out and its vector stays empty. A bad or missing cell in a
    // column that exists becomes NaN instead, which keeps the filled vectors of a run equally
    // long.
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
      // Rounded up: 1000 rows with perRun 300 give (1000 + 299) / 300 = 4, so rows 0, 4, ... 996
      // are kept, 250 of them, and the last row besides. The inner max keeps a perRun of 0 from
      // dividing by zero.
      stride = std::max<std::size_t>(1, (n + perRun - 1) / std::max<std::size_t>(perRun, 1));
      if (trace) lastTime = trace->t.empty() ? lastTime : prevT;
      out.runs.push_back({});
      trace = &out.runs.back();
      trace->simulation = sim;
      // The first simulation starts at 0, or at its first time if that is negative; an unreadable
      // time gives 0, since std::min keeps its first argument against NaN. A later one starts
      // where the one before it ended.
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
      // Both speeds are in m/s by now: at a heading of 90 degrees, 36 km/h forward and no lateral
      // velocity give vx = 0 and vy = 10.
      const double vx = u * std::cos(psi) - v * std::sin(psi);
      const double vy = u * std::sin(psi) + v * std::cos(psi);
      if (std::isfinite(vx) && std::isfinite(vy) && std::isfinite(t)) {
        // Without an earlier velocity the row's own serves for both ends of the span. Otherwise
        // the mean counts: 10 and then 12 m/s over 0.1 s add 1.1 m.
        const double ax = std::isfinite(prevVx) ? prevVx : vx;
        const double ay = std::isfinite(prevVy) ? prevVy : vy;
        x += 0.5 * (ax + vx) * (t - prevT);
        y += 0.5 * (ay + vy) * (t - prevT);
        prevVx = vx, prevVy = vy;
      }
      px = x, py = y;
    }
    if (std::isfinite(t)) prevT = t;
    // `run` already stands one past the current block, hence run - 1. The count lets the block's
    // last row be kept whatever the stride, so a chart reaches the end of the simulation.
    const std::size_t n = run - 1 < counts.size() ? counts[run - 1].second : 0;
    const bool keep = index % stride == 0 || index + 1 == n;
    ++index;
    ++out.rows;
    // Thinning comes after the integration, so that dropped rows still move the path.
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

}  // namespace pages
