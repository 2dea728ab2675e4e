// What an engineer reads first after a run: one row per simulation of the built-in vehicle
// (entry speed, steering profile and direction, peak lateral acceleration, roll and yaw rate,
// and the first wheel lift), shown on stdout and written to summary.csv and summary.json, and
// the time histories of the fishhooks for their plot page.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <vehicle/vehicle.h>

namespace summary {

// A number with a fixed count of decimals, the same on every platform; one that rounds to zero
// is written 0, never -0.
std::string fixed(double value, int decimals);

struct Row {
  int simulation = 0;
  double speed = 0.0;                 // km/h at the start of the simulation
  std::string profile;                // none, ramp, ramp-and-hold, step or fishhook
  std::string direction;              // left, right or "-"
  double peakLateral = 0.0;           // g
  double peakRoll = 0.0;              // deg
  double peakYawRate = 0.0;           // deg/s
  std::optional<vehicle::Lift> lift;  // time from the start of the run
  // Drift from the start line (m, left positive), shown in decks that let go of the wheel.
  bool showDrift = false;
  std::optional<double> driftAt100m;  // where the car had gone 100 m, when it did
  double driftAtEnd = 0.0;
  // A hands-off simulation: where the wheel settled (deg) and how long after the release
  // (s); nullopt when it had not settled by the end.
  bool handsOff = false;
  std::optional<double> settledAngle;
  std::optional<double> settleTime;
};

// The profile's name and direction as a row shows them.
std::pair<std::string, std::string> describe(const vehicle::Steer& steer, double from);

// One row in words, for the line after its simulation.
std::string sentence(const Row& row);

// The rows as a table for stdout: a header line, then one line per row.
std::vector<std::string> table(const std::vector<Row>& rows);

// summary.csv and summary.json in `folder`; on a failure, the file and the system's reason.
std::optional<std::string> write(const std::filesystem::path& folder, const std::vector<Row>& rows);

// One fishhook run: times from its start (s), steering-wheel angle (deg), roll angle (deg) and
// lateral acceleration (g) at every output step.
struct Trace {
  int simulation = 0;
  double speed = 0.0;
  std::string direction;
  std::vector<std::array<double, 4>> points;
};

}  // namespace summary
