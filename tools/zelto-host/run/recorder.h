// The recorder: what a run writes as it goes, apart from the loop that runs it. results.csv has a
// row of every active REQUEST's result slots and every active VARIABLE's value at each output
// step, vehicle.csv the built-in car at each step; each row is handed to the checked writer whole.
// Also kept here: what each swept-steer request read from the model, for its plot and its advice.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <string>

#include "deck/deck.h"
#include "run/session.h"

namespace runner {

// The values of one output step.
struct OutputRow {
  int simulation = 0;
  double time = 0.0;
  std::map<int, std::array<double, 8>> requests;
  std::map<int, double> variables;
};

// Opens results.csv (when the deck has a REQUEST or VARIABLE) and vehicle.csv (when it uses the
// car) in `folder`, with their headers; a failure is kept in s.writeError.
void openOutputs(Session& s, const deck::Deck& deck, const std::filesystem::path& folder);

// Writes the step's row to results.csv and the car's to vehicle.csv.
void writeRow(Session& s, const OutputRow& row);

// After a REQUEST's call: what a swept-steer request (function 1155, side 1 or 2) read from the
// model, for the plot (with --plot) and the peak each side reached.
void recordSweptSteer(Session& s, const Evaluated& request);

}  // namespace runner
