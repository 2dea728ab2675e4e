// The vehicle's summary of a run: the line after each simulation, the table at the end of the
// run, and summary.csv and summary.json, all from the rows (results/row.h) and their columns
// (results/columns.h).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "results/record.h"
#include "results/row.h"
#include "sys/error.h"

namespace summary {

// One row in words, for the line after its simulation.
std::string sentence(const Row& row);

// The rows as a table for stdout: a header line, then one line per row.
std::vector<std::string> table(const std::vector<Row>& rows);

// summary.csv's text: a header line, then one line per row.
std::string csv(const std::vector<Row>& rows);

// The deck's results beyond its rows, in summary.json: the protocol verdict as a JSON object
// (empty without fishhooks), the tilt-table tests as a JSON array (empty without any), and the
// run's record (results/record.h; none in an empty one).
struct Extras {
  std::string verdict;
  std::string tiltTables;
  std::optional<record::Run> run;
};

// summary.json's text.
std::string json(const std::vector<Row>& rows, const Extras& extras = {});

// summary.csv and summary.json in `folder` (summary.csv only where there are rows or tilt
// tables); on a failure, the file and the system's reason.
std::optional<error::Error> write(const std::filesystem::path& folder, const std::vector<Row>& rows,
                                 const Extras& extras = {}, bool tilts = false);

}  // namespace summary
