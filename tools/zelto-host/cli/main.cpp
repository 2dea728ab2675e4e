// zelto-host: runs the library from the command line, with hostsim standing in for the solver.
//
//   zelto-host run DECK [--car FILE] [--lib PATH] [--out DIR] [--plot[=svg|png]]
//                       [--set KEY=VALUE]... [--trace] [--max-steps N] [--no-report]
//   zelto-host batch DECK [--vary KEY=V1,V2,...|KEY=START:STOP:STEP]... [--car FILE]... [-j N]
//                       [--lib PATH] [--out DIR] [--set KEY=VALUE]... [--max-steps N]
//   zelto-host merge RUN_FOLDER... [--out FILE]
//   zelto-host report FOLDER... [--out FILE]
//   zelto-host compare RUN_FOLDER RUN_FOLDER... [--out FILE]
//   zelto-host check DECK [--car FILE] [--set KEY=VALUE]... [--max-steps N]
//   zelto-host convert CONTROL_FILE [--no-update] [--lib PATH] [--trace]
//   zelto-host new PROTOCOL [--SETTING VALUE]...
//   zelto-host --version | --help
//
// Exit status: 0 the run completed, 1 the library stopped it, 2 a usage, deck or set-up error,
// 128 + N a signal N (SIGINT, SIGTERM, SIGHUP) cut it short.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/options.h"
#include "deck/words.h"
#include "results/page_report.h"
#include "run/runner.h"
#include "studies/merge.h"
#include "sys/interrupt.h"
#include "sys/library.h"
#include "sys/output.h"
#include "sys/platform.h"

#ifndef ZELTO_HOST_VERSION
#define ZELTO_HOST_VERSION "unknown"
#endif

namespace {

using namespace cli;

int versionCommand() {
  std::printf("zelto-host %s\n", ZELTO_HOST_VERSION);
  const std::string path = library::defaultPath();
  std::string reason;
  if (auto lib = library::load(path, reason)) {
    std::printf("library:   %s", lib->path.c_str());
    if (lib->buildVersion) std::printf(" (release %s)", lib->buildVersion());
    std::printf("\n");
  } else {
    std::printf("library:   %s cannot be loaded: %s\n", path.c_str(), reason.c_str());
  }
  return runner::completed;
}

// Whatever went to standard output must have reached it: a failure is exit 2 naming it.
int checked(int status) {
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  const int code = errno;
  if (output::logError()) {
    output::show(*output::logError());
    return status == 0 ? runner::failed : status;
  }
  if (failed) {
    output::show(error::doing("cannot write", "standard output", output::reason(code)));
    return status == 0 ? runner::failed : status;
  }
  return status;
}

int dispatch(const std::vector<std::string>& args) {
  if (args.empty()) return usage(error::plain("no command"));
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    std::fputs("\n", stdout);
    std::fputs(kHelp, stdout);
    return runner::completed;
  }
  if (command == "--version")
    return args.size() == 1 ? versionCommand()
                            : usage(error::plain("--version takes no arguments"));
  const std::vector<std::string> commands = {"run",     "batch", "merge",   "report",
                                             "compare", "check", "convert", "new"};
  if (std::find(commands.begin(), commands.end(), command) == commands.end()) {
    const std::optional<std::string> meant = deck::closest(command, commands);
    return usage(error::plain("unknown command " + command +
                              (meant ? "; did you mean " + *meant + "?" : std::string())));
  }
  Arguments a;
  a.command = command;
  if (auto problem = parseOptions(args, a)) return usage(*problem);
  if (command == "batch") return batchCommand(a);
  if (command == "merge") return merge::command(a.folders, a.out);
  if (command == "report") return pages::reportCommand(a.folders, a.out);
  if (command == "compare") return pages::compareCommand(a.folders, a.out);
  if (command == "check") return checkCommand(a);
  if (command == "new") return newCommand(a);
  return command == "run" ? runCommand(a) : convertCommand(a);
}

}  // namespace

int main(int argc, char** argv) {
  platform::binaryOutput();
  // Each line of what zelto-host shows is one write (output::say), checked as it goes.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  interrupt::install();
  // Memory that cannot be had, anywhere, ends the program with a message, not an abort.
  try {
    return checked(dispatch(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc)));
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  // Written as it is: an error value would need the memory there is none of.
  std::fflush(stdout);
  std::fputs("zelto-host: out of memory\n", stderr);
  return runner::failed;
}
