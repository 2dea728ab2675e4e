// The command line of zelto-host: the commands, their options as the user gives them, and the
// usage and help texts.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "deck/check.h"
#include "deck/settings.h"
#include "sys/error.h"

namespace cli {

struct Arguments {
  std::string command;
  std::string file;
  std::optional<std::string> lib, out, plot;
  bool noUpdate = false;
  bool trace = false;
  bool noReport = false;  // run: no report.html
  settings::Overrides sets;
  std::vector<std::string> setTexts;  // as written, for batch to pass on
  std::vector<std::string> cars;      // --car FILE, as written (batch: one variant each)
  std::optional<std::string> log, jobs, maxSteps;
  std::vector<std::string> varies;  // batch: one --vary per key
  check::Limits limits;
  std::vector<std::string> folders;                                   // merge, report, compare
  std::vector<std::pair<std::string, std::string>> protocolSettings;  // new: --NAME VALUE
};

// Reads the options after the command (args[0]); a usage error, or nothing.
std::optional<error::Error> parseOptions(const std::vector<std::string>& args, Arguments& a);

// Shows the usage error and where the usage is told; the exit status of a usage error.
int usage(const error::Error& problem);

// The usage text and the help text (--help), and the line after a usage error that points to
// them.
extern const char* const kUsage;
extern const char* const kHelp;
extern const char* const kHelpPointer;

}  // namespace cli
