// The cross-variant summary of a study: one row per run folder, read from what the run left
// there (summary.csv and the closing line of stdout.txt), whoever ran it: `batch`, a person, GNU
// Parallel or a cluster scheduler. `batch` builds its batch-summary.csv from the same rows, and
// `zelto-host merge DIR...` builds it from folders made anywhere.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sys/error.h"

namespace merge {

// What one run folder holds.
struct Variant {
  std::string value;             // the varied value, from a folder named KEY=VALUE
  std::filesystem::path folder;  // the run folder
  std::string state;             // done, interrupted, stopped, failed or not started
  std::optional<int> exit;       // the run's exit status, when it is known
  std::optional<error::Error> problem;  // why a folder reads as failed, when its files tell
  int simulations = 0;
  double peakLateral = 0.0, peakRoll = 0.0;  // g, deg: the largest over its simulations
  std::optional<double> lowestLiftSpeed;     // km/h
  std::string liftWheel;
  int spunOut = 0;  // simulations whose motion ended at a spin-out
};

// Reads a run folder. The closing line of stdout.txt says how the run ended; a folder without
// stdout.txt (a run without --log) is judged by its summary.csv alone, and without either it is
// "not started"; a summary.csv that cannot be read makes it "failed" with the problem named.
Variant read(const std::filesystem::path& folder);

// The varied key of folders named KEY=VALUE (the one key they share), or "variant".
std::string keyOf(const std::vector<std::filesystem::path>& folders);

// batch-summary.csv's text for the variants, and the table shown on standard output.
std::string csv(const std::string& key, const std::vector<Variant>& variants);
std::vector<std::string> table(const std::string& key, const std::vector<Variant>& variants);

// Writes the summary file and shows the table; the exit status: 0 when every variant is done,
// else 2 (a variant that did not finish), or 2 when the file cannot be written.
int show(const std::string& key, const std::vector<Variant>& variants,
         const std::filesystem::path& file);

// zelto-host merge DIR... [--out FILE]: the default FILE is batch-summary.csv in the folders'
// common parent folder.
int command(const std::vector<std::string>& folders, const std::optional<std::string>& out);

}  // namespace merge
