// Runs a deck through the library with hostsim as the host: the library's messages, error
// reports and model commands go to standard output as they happen, the request and variable
// values of every output step to results.csv, and the library's files to the run directory.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "deck/deck.h"
#include "deck/settings.h"
#include "sys/library.h"

namespace runner {

enum Exit { completed = 0, stopped = 1, failed = 2 };

struct Options {
  std::string deckName;                // as the user wrote it, for messages
  std::filesystem::path deckFolder;    // input statements name files relative to it
  std::filesystem::path directory;     // the run directory; created when missing
  bool results = true;                 // write results.csv and vehicle.csv
  bool trace = false;                  // show every host service call
  std::optional<std::string> plot;     // "svg" or "png"
  settings::Overrides overrides;       // vehicle values that win over the deck's (--car, --set)
  std::vector<std::string> setTexts;   // the --set values as given, for the run's record
  std::optional<std::string> carFile;  // the --car file as given, for the run's record
  std::string hostVersion;             // zelto-host's, for the run's record
  bool reportCrashes = true;           // say where the run was when the library crashes
  std::optional<std::filesystem::path> log;  // the --log file, absolute: no input replaces it
  bool page = true;  // write report.html beside the run's files (with results)
};

struct Outcome {
  Exit exit = completed;
  double time = 0.0;  // simulation time at the end
  int signal = 0;     // the signal that cut the run short (exit then is 128 + signal), or 0
  std::vector<std::filesystem::path>
      written;  // files created or changed, relative to the run directory
};

// Runs the deck: zelto_solver_initialize, the statements in order, zelto_solver_terminate.
// The process works in the run directory from the start of the run on.
Outcome run(const deck::Deck& deck, const library::Library& lib, const Options& options);

}  // namespace runner
