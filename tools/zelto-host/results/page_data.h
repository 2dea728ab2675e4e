// What a run folder holds, read for its page: summary.json (the runs, the protocol verdict, the
// car when recorded), summary.csv and vehicle.csv (columns found by their header names, so a
// column added or moved later does not change what is read), and the closing line of stdout.txt.
// Nothing here fails a page: a file that is missing or cannot be read is kept as a problem that
// the page shows, and the page draws what the other files give. Read in page_summary.cpp,
// page_csv.cpp, page_traces.cpp and page_data.cpp (the folder whole).
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pages {

namespace fs = std::filesystem;

// Whether a run's or simulation's state is an end short of what it was to do (interrupted,
// stopped, failed, ...): not completed, and not a rollover or spin-out, where the car ends a run
// as the model's validity requires.
bool cutState(std::string_view state);

// A number as the project's files write it ("80.000", "-1e-05"); nullopt for anything else.
std::optional<double> number(std::string_view text);

// A run of more simulations than this is too large for its page to draw: the page shows the first
// of them in its summary table, says how many there are and links to the files that hold them.
// The readers keep no more of such a run than what it shows.
inline constexpr std::size_t kPageSimulations = 1000;

// A CSV file of the project's own, its cells as text (a cell in double quotes may hold commas).
// A last row without its line end (a run killed while writing it: the system may cut a write
// short then) is left out, and `cut` says so, for the page to show.
struct Csv {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  std::size_t count = 0;  // the rows of the file; `rows` holds the first of them
  std::string cut;        // "FILE:LINE: the last row is cut short (...): left out", or ""
  // The column's index, or -1 when the header has no such name.
  int column(std::string_view name) const;
  // The cell, or "" when the column is absent or the row short.
  const std::string& cell(std::size_t row, int column) const;
};
// Reads `file`, keeping its first `rows` rows (and counting the rest); on a failure, the file and
// the reason.
std::optional<std::string> readCsv(const fs::path& file, Csv& out,
                                   std::size_t rows = static_cast<std::size_t>(-1));
// One line of such a file as cells.
std::vector<std::string> splitCells(std::string_view line);

// One simulation as summary.json tells it; times are the deck's times.
struct Simulation {
  int number = 0;
  double speed = 0.0;  // km/h at its start
  std::string steer, direction, state;
  double peakLateral = 0.0, peakRoll = 0.0, peakYawRate = 0.0, peakSideslip = 0.0;
  double endSpeed = 0.0;
  std::array<double, 4> maxLift{};  // mm: front-left, front-right, rear-left, rear-right
  std::string liftWheel, twoWheelSide;
  std::optional<double> liftTime, twoWheelLiftTime, rolledOverTime, spunOutTime, interruptedAt;
  bool rolledOver = false, spunOut = false;
  bool cutShort = false;  // true for a "cut_short" that is true or holds a reason
  std::string cutShortWhy;
  std::optional<double> drift100m, driftEnd, settledWheel, settleTime;
  bool fishhook() const { return steer.starts_with("fishhook"); }
};

// One speed and direction of the protocol.
struct VerdictCell {
  bool present = false;
  bool tipUp = false, rolledOver = false, spunOut = false, cutShort = false;
  int runs = 0;
};
struct VerdictSpeed {
  double speed = 0.0;
  VerdictCell left, right;
};
struct Verdict {
  double tipUpLift = 50.8;  // mm
  std::vector<VerdictSpeed> speeds;
  std::optional<double> lowestTipUp;  // km/h
  std::string lowestDirection;
  std::string state;                 // a recorded "state" ("complete", "incomplete"), if any
  std::vector<std::string> missing;  // a recorded list of what did not run
};

// One car key as a run records it (the "car" section of summary.json).
struct CarValue {
  std::string key, value, unit;
  std::string source;  // where the value came from ("a.deck:21", "--set"), when recorded
  std::optional<bool> isDefault;
};

struct TiltTable {
  int line = 0;
  double rate = 0.0, liftAngle = 0.0, ssf = 0.0, threshold = 0.0;
  bool rolledOver = false;
};

struct Summary {
  // The first kPageSimulations simulations, and after them those cut short (at most as many
  // again), which the verdict names; `count` is all of the file's.
  std::vector<Simulation> simulations;
  std::size_t count = 0;
  std::optional<Verdict> verdict;
  bool carRecorded = false;
  std::vector<CarValue> car;
  // What the run records of its making; nullopt where the file does not say.
  std::optional<std::string> deck, set, carFile, library, hostVersion, state;
  std::optional<std::string> endedAt, reason;  // the time as written ("74"), why it stopped
  std::optional<double> wallTime;
  std::vector<TiltTable> tiltTables;
  // A car value by key, when recorded and a number.
  std::optional<double> carNumber(std::string_view key) const;
};
std::optional<std::string> readSummary(const fs::path& file, Summary& out);
// Only the protocol verdict's lowest tip-up speed and whether it is whole, for a study's page:
// `found` is false when the file holds no verdict.
struct TipUp {
  bool found = false;
  bool incomplete = false;
  std::optional<double> lowest;
  bool rolledOver = false, spunOut = false;
};
std::optional<std::string> readTipUp(const fs::path& file, TipUp& out);

// Time histories from vehicle.csv, one per simulation, thinned to at most about `perRun` points
// (every n-th row, and the last). Columns the file lacks are empty vectors.
struct Trace {
  int simulation = 0;
  double start = 0.0;  // s: where the simulation began (the end of the one before)
  std::vector<double> t, steer, ay, yawRate, roll, sideslip, speed, drift, torque;
  std::array<std::vector<double>, 4> lift;  // mm, as Simulation::maxLift
  std::vector<double> x, y;                 // m, the path on the ground
};
struct Traces {
  std::vector<Trace> runs;
  bool groundFromFile = false;  // the path is vehicle.csv's ground_x_m, ground_y_m
  bool pathIntegrated = false;  // the path is worked out from speed, yaw angle, lateral velocity
  std::size_t rows = 0;         // rows read
  bool more = false;            // the file holds more than the simulations read
  std::string cut;              // a cut last row left out, as Csv::cut
  const Trace* find(int simulation) const;
};
// Reads the time histories of the first `runs` simulations of the file.
std::optional<std::string> readTraces(const fs::path& file, std::size_t perRun, Traces& out,
                                      std::size_t runs = kPageSimulations);

// Everything a run folder gives its page.
struct RunFolder {
  fs::path folder;
  std::string name;  // the folder's own name
  bool hasSummary = false, hasTable = false, hasTraces = false;
  Summary summary;
  Csv table;  // summary.csv
  Traces traces;
  std::string ending;  // the closing "run ..." line of stdout.txt, if any
  std::vector<std::string> problems;
  // More simulations than kPageSimulations: vehicle.csv is not read and the page draws none.
  bool tooLarge = false;
  // The folder as the page's links reach it: relative to the page's folder ("" for the same).
  std::string linkPath;
  std::size_t simulations() const;  // as many as the files tell of
};
RunFolder readRun(const fs::path& folder, std::size_t perRun = 2000);

}  // namespace pages
