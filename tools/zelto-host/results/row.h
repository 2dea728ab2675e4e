// What an engineer reads first after a run: one row per simulation of the built-in vehicle
// (entry speed, steering profile and direction, peak lateral acceleration, roll, yaw rate and
// sideslip, the largest lift of each wheel, the first wheel lift, a two-wheel lift, a rollover,
// a spin, the speed at the start and the end), and the time histories of the fishhooks for
// their plot page. results/columns.h names and formats each value of a row.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <vehicle/vehicle.h>

namespace summary {

struct Row {
  int simulation = 0;
  double speed = 0.0;                 // km/h at the start of the simulation
  std::string profile;                // none, ramp, ramp-and-hold, step, fishhook, ...
  std::string direction;              // left, right or "-"
  double peakLateral = 0.0;           // g
  double peakRoll = 0.0;              // deg
  double peakYawRate = 0.0;           // deg/s
  std::optional<vehicle::Lift> lift;  // time from the start of the run
  std::array<double, 4> maxLift{};    // mm, the largest lift of each wheel (kWheelNames order)
  std::optional<vehicle::TwoWheelLift> twoWheelLift;  // time from the start of the run
  std::optional<double> rolledOver;   // s from the start of the run
  std::optional<double> spunOut;      // s from the start of the run
  // Where the car's motion ended in the simulation (a rollover, a spin-out, rest), or had ended
  // before it started (no settle undid it: the car stayed where it was, nothing was simulated).
  std::optional<vehicle::MotionEnd> ended;  // time from the start of the run
  bool endedBefore = false;
  std::optional<double> backwards;    // s: when the car first went backwards (after_spin=continue)
  // The body on its stops: the first wheel to reach one (time from the start of the run), and how
  // far each wheel went into its bump and its rebound stop at the most (mm, kWheelNames order).
  std::optional<vehicle::StopContact> stop;
  std::array<double, 4> bumpDepth{}, reboundDepth{};
  double peakSideslip = 0.0;          // deg, the largest magnitude
  double startSpeed = 0.0;            // km/h, the forward speed when the simulation starts
  double endSpeed = 0.0;              // km/h, and when it ends
  std::optional<double> amplitude;    // deg, a fishhook's steering-wheel amplitude
  std::optional<double> interruptedAt;  // s: a signal ended the simulation after this row
  // Why the simulation ended before its end time other than by a rollover or a signal (the
  // library stopped the run, the motion could not be carried on, a file could not be written);
  // its row then holds what happened up to there.
  std::optional<std::string> cutShort;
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

// Whether a row's run tipped up: both wheels of one side kTipUpLift or more off the road at once
// (a rollover passes through that).
bool tippedUp(const Row& row);

// Whether the row is a fishhook's, which the protocol verdict judges.
bool fishhook(const Row& row);

// A fishhook's answer to the protocol: "yes" (it tipped up), "no" (it ran to its end without),
// "incomplete" (it was cut short before either); "" for any other row.
std::string tipUp(const Row& row);

// How the simulation ended: "completed", "rolled over", "spun out" or "came to rest" (the car's
// motion ended there, or had ended before it), "interrupted" (by a signal) or "cut-short".
std::string state(const Row& row);

// One fishhook run at every output step: time from its start (s), steering-wheel angle (deg),
// roll angle (deg), lateral acceleration (g), yaw rate (deg/s) and the lift of each wheel (mm,
// kWheelNames order).
inline constexpr std::size_t kTraceColumns = 9;
struct Trace {
  int simulation = 0;
  double speed = 0.0;
  std::string direction;
  std::vector<std::array<double, kTraceColumns>> points;
};

}  // namespace summary
