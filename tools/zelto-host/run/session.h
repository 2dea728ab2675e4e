// One run of a deck, as the runner's parts share it: the library and the options, the model the
// deck builds (answers, the car, the REQUEST and VARIABLE statements in effect), the files the
// run writes as it goes, and what it keeps for the summary, the plots and the messages.
//
//   run/runner.cpp    the run from end to end: folder, library start and end, files, closing line
//   run/loop.cpp      each statement of the deck, and the output steps of a simulation
//   run/calls.cpp     the calls into the library
//   run/answers.cpp   the model's answers to the host functions the library evaluates
//   run/events.cpp    what the library does, shown as it happens
//   run/recorder.cpp  results.csv and vehicle.csv, row by row, and the swept-steer samples
//   run/car_record.cpp  each simulation's summary row and fishhook trace
//   run/folder.cpp    the run folder: made, entered, inputs copied, files written listed
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <vehicle/vehicle.h>

#include "deck/deck.h"
#include "results/plot.h"
#include "results/record.h"
#include "results/row.h"
#include "results/summary.h"
#include "results/tilt.h"
#include "results/verdict.h"
#include "run/runner.h"
#include "sys/error.h"
#include "sys/library.h"
#include "sys/output.h"

namespace runner {

inline constexpr double kOneG = 9806.65;              // mm/s^2, as the swept-steer handlers take g
inline constexpr double kDegreesPerRadian = 57.296f;  // the swept-steer handlers' factor
// The ARRAY the hands-off handlers write their correction into: the car takes its value as a
// steering-wheel offset (rad).
inline constexpr int kOffsetArray = 1531;

// A host function and its marker ids, as the deck answers it.
using Key = std::pair<std::string, std::vector<int>>;

// The rows of the summary table a run shows at its end: summary.csv and summary.json hold them all.
inline constexpr std::size_t kTableRows = 1000;

// The most points of one simulation a plot keeps: more than a page 1100 pixels wide shows.
inline constexpr double kPlotPoints = 2000;

// Keeps every stride-th point of a simulation, so that what a plot collects stays within about
// kPlotPoints per simulation however many output steps it has.
struct Decimation {
  std::size_t stride = 1;
  std::size_t seen = 0;

  void start(double outputSteps) {
    stride = static_cast<std::size_t>(std::max(1.0, std::ceil((outputSteps + 1) / kPlotPoints)));
    seen = 0;
  }
  bool keep() { return seen++ % stride == 0; }
};

struct Evaluated {  // a REQUEST or VARIABLE statement in effect
  int line = 0;
  std::vector<double> par;
  bool active = true;
};

struct Session {
  Session(const library::Library& l, const Options& o) : lib(l), options(o) {}

  const library::Library& lib;
  const Options& options;

  // The model.
  std::map<Key, deck::Source> answers;
  vehicle::Vehicle car;
  bool vehicleUsed = false;   // the deck answers a host function from the vehicle
  bool handsOffDeck = false;  // the deck lets go of the wheel: the summary shows the drift
  std::vector<int> requestOrder, variableOrder;
  std::map<int, Evaluated> requests, variables;

  // Where the run is.
  int simulation = 0;
  double simulationStart = 0.0;
  bool outputAtStart = true;  // the first simulation also evaluates at its start time
  bool stop = false;          // the library asked to end the run
  std::string caller = "zelto_solver_initialize";  // who calls the library now
  std::optional<int> function;  // the function id of the statement the library runs, if any
  std::optional<double> interruptedAt;  // the time of the last row before a signal ended the run

  // The CSV files, written as the run goes: their columns are every REQUEST and VARIABLE of the
  // deck in the order of first definition, and vehicle.csv exists when the deck uses the vehicle.
  std::vector<int> requestColumns, variableColumns;
  std::map<int, std::vector<int>> requestSlots;  // the result slots of each with a column
  output::File results, vehicleCsv;
  std::string line;  // the row being written, kept from row to row for its room
  // The first file zelto-host could not write but the log (output::logError()); the run ends
  // there, as it does when the log cannot be written.
  std::optional<error::Error> writeError;

  // For the messages, the summary and the plots.
  std::set<Key> noted;  // host functions the deck gives no answer for, noted once
  // One summary row per simulation of the vehicle: the one of the simulation under way, and of
  // those that ended, only what the run shows at its end (the first kTableRows for the table, the
  // verdict's tally); summary.csv and summary.json take each row as its simulation ends.
  std::optional<summary::Row> row;
  std::vector<summary::Row> tableRows;
  std::size_t simulations = 0;  // rows ended
  verdict::Tally protocol;
  summary::Files summaryFiles;
  std::vector<tilt::Test> tilts;          // each tilt statement's result
  std::vector<summary::Trace> fishhooks;  // with --plot, decimated
  Decimation fishhookPoints, sweepSamples;
  std::optional<std::array<double, summary::kTraceColumns>> lastFishhookPoint;  // not yet kept
  std::string fishhookCar;  // the car of the first fishhook, for the title of their page
  plot::SweptSteer sweep;
  std::optional<double> sweepGain;  // steady-state gain of the vehicle behind every sample
  bool sweepGainMixed = false;
  std::array<std::optional<double>, 2> sweepPeak;  // g: the largest a swept-steer request read,
                                                   // right-hand and left-hand
  std::vector<std::string> warnings;  // shown again after the summary table
};

}  // namespace runner
