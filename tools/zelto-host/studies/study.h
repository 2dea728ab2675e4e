// A study's summary: one row per variant (a run folder), read from what the run recorded, and
// the one table of its columns, from which batch-summary.csv and the table shown are written.
//
//   the varied keys   one column each, named by the key (cg_height), the value the run's record
//                     gives (the folder's name only for a run that recorded none); a run given
//                     a car file (--car) has the key "car", the file's name without its folder
//                     and extension (tall), first among them
//   state             done, interrupted, stopped, failed, not started; and in the summary a
//                     batch keeps while it runs, running and waiting (not started yet)
//   exit_status       the run's, when known
//   verdict           complete or incomplete (the protocol's); empty without fishhooks
//   lowest_tip_up_speed_km_h, lowest_tip_up_left_first_km_h, lowest_tip_up_right_first_km_h
//   rollovers, spin_outs, simulations
//   peak_lateral_acceleration_g, peak_roll_deg, max_lift_mm   the largest over the simulations
//   hands_off_drift_m, hands_off_drift_100m_m   the last hands-off simulation's, if any
//   left_first_SPEED_km_h, right_first_SPEED_km_h   one per speed any variant ran: no, tip-up,
//                     rollover, spin-out (joined by "+"), incomplete, not run
//   reason            why a variant is not done
//   run_folder        relative to the summary's folder
//
// Rows are sorted by the keys' values as numbers, in the order of the car's table.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sys/error.h"

namespace study {

// The key of a run's car file among its keys: the name of the --car file its record gives.
inline constexpr const char* kCarFileKey = "car";

struct Variant {
  std::filesystem::path folder;
  std::string name;                        // the run folder as the summary names it (run_folder)
  std::map<std::string, std::string> car;  // key: value, as recorded (or from the folder's name),
                                           // kCarFileKey: the car file's name
  std::vector<std::string> setKeys;        // the keys of the run's --set values
  bool recorded = false;                   // car comes from the run's record
  std::string state = "not started";
  std::optional<int> exit;
  std::string reason;
  std::optional<error::Error> problem;  // a file that cannot be read, shown as the error it is
  int simulations = 0;
  double peakLateral = 0.0, peakRoll = 0.0, maxLift = 0.0;
  std::string verdict;
  std::optional<double> lowest, lowestLeft, lowestRight;
  int rollovers = 0, spinOuts = 0;
  std::map<double, std::pair<std::string, std::string>> cells;  // speed: left, right answers
  std::optional<double> drift, drift100m;
};

// Whether key a comes before key b: in the order of the car's table, then by name.
bool keyBefore(const std::string& a, const std::string& b);

// The keys the study varies, in the order of the car's table: those whose values differ among
// the variants and that their runs were --set with; when none differs, the keys they were --set
// with; when none was, those that differ.
std::vector<std::string> variedKeys(const std::vector<Variant>& variants);

// The variants sorted by the keys' values as numbers (words as text), then by folder.
void sort(std::vector<Variant>& variants, const std::vector<std::string>& keys);

// batch-summary.csv's text, and the table shown.
std::string csv(const std::vector<std::string>& keys, const std::vector<Variant>& variants);
std::vector<std::string> table(const std::vector<std::string>& keys,
                               const std::vector<Variant>& variants);

// The keys and values of a folder named KEY=VALUE[,KEY=VALUE...]; empty for any other name.
std::map<std::string, std::string> fromName(const std::string& name);

// A CSV cell: quoted, its quotes doubled, when it holds a comma, a quote or a line end.
std::string csvCell(const std::string& text);

// Writes the text to FILE.part and renames it over FILE, so that a reader never finds half a
// summary; the error names the file and the system's reason.
std::optional<error::Error> writeWhole(const std::filesystem::path& file, const std::string& text);

}  // namespace study
