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
#include "sys/output.h"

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

// The same files written as a run goes, a row at a time as each simulation ends, so that a run
// of millions of simulations holds none of them: the rows go to summary.csv's part (.summary.csv
// .part) and to a part of summary.json's simulations (.summary.json.simulations.part); finish()
// puts summary.json together in its own part (the record first, which only the end of the run
// knows) and renames both over their files. The files are byte for byte those of write().
//
//   summary::Files files;
//   if (!files.open(folder)) fail(*files.error());
//   files.add(row);                          // as each simulation ends
//   if (auto e = files.finish(extras, tilts)) fail(*e);  // again for a record that changed
//   files.discard();                         // the simulations' part, once the run is recorded
class Files {
 public:
  Files() = default;
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;
  ~Files();  // discards

  // Starts both parts in `folder`; false, with error(), when they cannot be written.
  bool open(const std::filesystem::path& folder);
  // One simulation's row; false, with error(), once a write failed (nothing more is written). A
  // Files never opened takes rows and writes nothing.
  bool add(const Row& row);
  // summary.csv (where there are rows or tilt tables) and summary.json in place; nullopt when
  // both are whole, else the first error (that of add too), naming the file.
  std::optional<error::Error> finish(const Extras& extras, bool tilts);
  // Removes the simulations' part, and summary.csv's when finish() was not called: finish()
  // cannot be called after.
  void discard();

  const std::optional<error::Error>& error() const { return error_; }
  std::size_t rows() const { return rows_; }

 private:
  std::filesystem::path rowsPart() const;
  bool fail(const output::File& f, const std::filesystem::path& file);
  std::optional<error::Error> rename(const std::filesystem::path& file);

  std::filesystem::path folder_;
  output::File csv_, json_;
  std::size_t rows_ = 0;
  std::optional<error::Error> error_;
};

}  // namespace summary
