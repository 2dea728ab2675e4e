// zelto-host: runs the library from the command line, with hostsim standing in for the solver.
//
//   zelto-host run DECK [--lib PATH] [--out DIR] [--plot[=svg|png]] [--set KEY=VALUE]... [--trace]
//                       [--max-steps N]
//   zelto-host batch DECK --vary KEY=V1,V2,... [-j N] [--lib PATH] [--out DIR] [--set KEY=VALUE]...
//                       [--max-steps N]
//   zelto-host merge RUN_FOLDER... [--out FILE]
//   zelto-host check DECK [--max-steps N]
//   zelto-host convert CONTROL_FILE [--no-update] [--lib PATH] [--trace]
//   zelto-host --version | --help
//
// Exit status: 0 the run completed, 1 the library stopped it, 2 a usage, deck or set-up error,
// 128 + N a signal N (SIGINT, SIGTERM, SIGHUP) cut it short.
#include <hostsim/hostsim.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "deck/check.h"
#include "deck/deck.h"
#include "deck/settings.h"
#include "results/plot.h"
#include "run/runner.h"
#include "studies/batch.h"
#include "studies/merge.h"
#include "sys/inputfile.h"
#include "sys/interrupt.h"
#include "sys/library.h"
#include "sys/lock.h"
#include "sys/output.h"
#include "sys/platform.h"
#include "sys/text.h"

#ifndef ZELTO_HOST_VERSION
#define ZELTO_HOST_VERSION "unknown"
#endif

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: zelto-host run DECK [--lib PATH] [--out DIR] [--plot[=svg|png]] [--set KEY=VALUE]...\n"
    "                      [--log FILE] [--trace] [--max-steps N]\n"
    "       zelto-host batch DECK --vary KEY=V1,V2,... [-j N] [--lib PATH] [--out DIR]\n"
    "                      [--set KEY=VALUE]... [--max-steps N]\n"
    "       zelto-host merge RUN_FOLDER... [--out FILE]\n"
    "       zelto-host check DECK [--max-steps N]\n"
    "       zelto-host convert CONTROL_FILE [--no-update] [--lib PATH] [--trace]\n"
    "       zelto-host --version\n"
    "       zelto-host --help\n";

constexpr const char* kHelp =
    "zelto-host runs the zelto_solver library the way the solver does, with a substitute host.\n"
    "\n"
    "  run DECK           run the model and test sequence of a deck: the library's messages,\n"
    "                     error reports and model commands appear here; request and variable\n"
    "                     values go to results.csv, the library's files to the run directory\n"
    "  batch DECK         run the deck once per value of --vary, each variant in a process of\n"
    "                     its own and a run folder DIR/KEY=VALUE of its own (default DIR:\n"
    "                     out/<deck name>-batch), then write batch-summary.csv across them\n"
    "  merge FOLDER...    write batch-summary.csv across run folders made anywhere (by batch,\n"
    "                     by hand, by GNU Parallel or a scheduler), each folder's state shown\n"
    "  check DECK         check a deck without running it: every statement, and every control,\n"
    "                     request and variable against the handlers of the library\n"
    "  convert FILE       run one characteristics conversion (control 1151) on a conversion\n"
    "                     control file, in the control file's folder, and show the total\n"
    "                     weight that ARRAY 779 received\n"
    "\n"
    "options:\n"
    "  --lib PATH         the library to load (default: the one built next to zelto-host)\n"
    "  --out DIR          run directory (default: out/<deck name>); created when missing;\n"
    "                     (merge) the summary file (default: batch-summary.csv beside the\n"
    "                     folders)\n"
    "  --plot[=svg|png]   after a swept-steer deck, draw steering-wheel angle against lateral\n"
    "                     acceleration with gnuplot (default svg), and the fishhooks' time\n"
    "                     histories on one page\n"
    "  --set KEY=VALUE    a value of the built-in vehicle (as a vehicle statement writes it)\n"
    "                     that wins over the deck's; may be given more than once\n"
    "  --log FILE         (run) write what the run shows, its errors included, into FILE\n"
    "                     instead of standard output (after the run directory is made)\n"
    "  --vary KEY=V1,...  (batch) the vehicle key to vary and its values\n"
    "  -j N               (batch) run N variants at a time (default 1)\n"
    "  --max-steps N      (run, batch, check) the most steps one simulate statement may take:\n"
    "                     output steps, and the built-in vehicle's integrator steps\n"
    "                     (default 100000000)\n"
    "  --no-update        convert without sending the total weight to ARRAY 779\n"
    "  --trace            show every host service call the library makes\n"
    "  --version          show the version of zelto-host and of the library\n"
    "  --help             show this text\n"
    "\n"
    "exit status: 0 the run completed, 1 the library stopped it (ERRMES with \"STOP\"),\n"
    "             2 a usage, deck or set-up error, 130/143/129 SIGINT/SIGTERM/SIGHUP cut it\n"
    "             short (the rows written are whole and the summary says where it was cut)\n"
    "\n"
    "The deck format is described in docs/zelto-host.md.\n";

int usage(const std::string& problem) {
  std::fprintf(stderr, "zelto-host: %s\n%s", problem.c_str(), kUsage);
  return runner::failed;
}

struct Arguments {
  std::string command;
  std::string file;
  std::optional<std::string> lib, out, plot;
  bool noUpdate = false;
  bool trace = false;
  settings::Overrides sets;
  std::vector<std::string> setTexts;  // as written, for batch to pass on
  std::optional<std::string> log, vary, jobs, maxSteps;
  check::Limits limits;
  std::vector<std::string> folders;  // merge
};

// Reads the options after the command; returns a problem, or nothing.
std::optional<std::string> parseOptions(const std::vector<std::string>& args, Arguments& a) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](const char* name,
                     std::optional<std::string>& into) -> std::optional<std::string> {
      const std::string n = name;
      if (arg == n) {
        if (i + 1 >= args.size()) return n + " needs a value";
        into = args[++i];
      } else {
        into = arg.substr(n.size() + 1);
      }
      if (into->empty()) return n + " needs a value";
      return std::nullopt;
    };
    if (arg == "--lib" || arg.starts_with("--lib=")) {
      if (auto p = value("--lib", a.lib)) return p;
    } else if ((arg == "--out" || arg.starts_with("--out=")) &&
               (a.command == "run" || a.command == "batch" || a.command == "merge")) {
      if (auto p = value("--out", a.out)) return p;
    } else if (arg == "--plot" && a.command == "run") {
      a.plot = "svg";
    } else if (arg.starts_with("--plot=") && a.command == "run") {
      a.plot = arg.substr(7);
      if (!plot::knownFormat(*a.plot)) return "--plot takes svg or png, not " + *a.plot;
    } else if ((arg == "--log" || arg.starts_with("--log=")) && a.command == "run") {
      if (auto p = value("--log", a.log)) return p;
    } else if ((arg == "--vary" || arg.starts_with("--vary=")) && a.command == "batch") {
      if (a.vary) return "--vary is given twice";
      if (auto p = value("--vary", a.vary)) return p;
    } else if ((arg == "-j" || arg.starts_with("-j")) && a.command == "batch") {
      if (arg == "-j") {
        if (auto p = value("-j", a.jobs)) return p;
      } else {
        a.jobs = arg.substr(2);
      }
    } else if ((arg == "--set" || arg.starts_with("--set=")) &&
               (a.command == "run" || a.command == "batch")) {
      std::optional<std::string> setting;
      if (auto p = value("--set", setting)) return p;
      std::string reason;
      const std::optional<settings::Setting> v = settings::read(*setting, reason);
      if (!v) return "--set " + reason;
      a.sets.push_back(*v);
      a.setTexts.push_back(*setting);
    } else if ((arg == "--max-steps" || arg.starts_with("--max-steps=")) &&
               a.command != "convert") {
      if (auto p = value("--max-steps", a.maxSteps)) return p;
      double n = 0.0;
      const char* end = a.maxSteps->data() + a.maxSteps->size();
      auto [stop, ec] = std::from_chars(a.maxSteps->data(), end, n);
      if (ec != std::errc() || stop != end || !(n >= 1.0) || !std::isfinite(n)) {
        return "--max-steps takes a number of steps of 1 or more, not " + *a.maxSteps;
      }
      a.limits.maxSteps = std::floor(n);
    } else if (arg == "--no-update" && a.command == "convert") {
      a.noUpdate = true;
    } else if (arg == "--trace") {
      a.trace = true;
    } else if (arg.starts_with("-") && arg.size() > 1) {
      return "unknown option " + arg + " for " + a.command;
    } else if (a.command == "merge") {
      a.folders.push_back(arg);
    } else if (a.file.empty()) {
      a.file = arg;
    } else {
      return "one " + std::string(a.command == "convert" ? "control file" : "deck") +
             " at a time: " + arg;
    }
  }
  if (a.command == "merge") {
    if (a.folders.empty()) return "merge needs one or more run folders";
    return std::nullopt;
  }
  if (a.file.empty()) {
    return a.command == "convert" ? "convert needs a control file" : a.command + " needs a deck";
  }
  if (a.command == "batch" && !a.vary) return "batch needs --vary KEY=V1,V2,...";
  return std::nullopt;
}

std::optional<library::Library> loadLibrary(const std::optional<std::string>& given) {
  const std::string path = given.value_or(library::defaultPath());
  std::string reason;
  auto lib = library::load(path, reason);
  if (!lib) {
    output::error("zelto-host: cannot load the library " + path + ": " + reason);
    if (!given) {
      output::error(
          "zelto-host: build it (cmake --build --preset default) or name it with --lib PATH");
    }
  }
  return lib;
}

void header(const library::Library& lib, const std::string& what, const std::string& file,
            const std::string& directory) {
  output::say(std::string("zelto-host ") + ZELTO_HOST_VERSION);
  std::string label = what + ":";
  label.resize(std::max<std::size_t>(label.size(), 10), ' ');
  output::say(label + " " + file);
  output::say("library:   " + lib.path +
              (lib.buildVersion ? std::string(" (release ") + lib.buildVersion() + ")" : ""));
  output::say("directory: " + directory);
}

// The deck's text, or nothing after a message that names the file and the system's reason.
std::optional<std::string> readDeck(const std::string& file) {
  std::string why;
  std::optional<std::string> text = inputfile::read(file, why);
  if (!text) {
    output::error("zelto-host: cannot read the deck " + file + ": " + why);
  }
  return text;
}

// Reads, parses and checks the deck; shows its errors and warnings on standard error, and
// counts the warnings. Nothing when it has errors.
std::optional<deck::Deck> loadDeck(const std::string& file, const check::Limits& limits,
                                   const settings::Overrides& sets = {},
                                   std::size_t* warnings = nullptr) {
  const std::optional<std::string> text = readDeck(file);
  if (!text) return std::nullopt;
  deck::Parsed parsed = deck::parse(*text);
  std::vector<deck::Error> errors = std::move(parsed.errors);
  check::Report report;
  if (errors.empty()) {
    report = check::deck(parsed.deck, limits);
    errors = std::move(report.errors);
  }
  constexpr std::size_t kShown = 20;
  for (std::size_t i = 0; i < errors.size() && i < kShown; ++i) {
    output::error(deck::describe(file, errors[i]));
  }
  if (errors.size() > kShown) {
    output::error(file + ": " + std::to_string(errors.size() - kShown) + " more errors");
  }
  for (const deck::Error& w : report.warnings) {
    output::error(check::describeWarning(file, w));
  }
  if (warnings) *warnings = report.warnings.size();
  if (!errors.empty()) return std::nullopt;
  // The car the deck builds, with the command line's values in force.
  bool carErrors = false;
  for (const check::Finding& f : check::car(parsed.deck, sets)) {
    const std::string where = f.line > 0 ? file + ":" + std::to_string(f.line) : file;
    output::error(where + ": " + (f.warning ? "warning" : "error") + ": " + f.message);
    carErrors = carErrors || !f.warning;
    if (warnings && f.warning) ++*warnings;
  }
  if (carErrors) return std::nullopt;
  return std::move(parsed.deck);
}

int checkCommand(const Arguments& a) {
  std::size_t warnings = 0;
  const std::optional<deck::Deck> d = loadDeck(a.file, a.limits, {}, &warnings);
  if (!d) return runner::failed;
  const std::size_t n = d->statements.size();
  const std::string counted =
      warnings == 0 ? "" : ", " + std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
  std::printf("%s: %zu %s, no errors%s\n", a.file.c_str(), n, n == 1 ? "statement" : "statements",
              counted.c_str());
  return runner::completed;
}

// The deck and the library first (a deck with errors makes nothing); then the run folder,
// made, checked and taken before anything is written into it, the log included. The folder's
// own files of an earlier run go first.
int runCommand(const Arguments& a) {
  const std::optional<deck::Deck> d = loadDeck(a.file, a.limits, a.sets);
  if (!d) return runner::failed;
  auto lib = loadLibrary(a.lib);
  if (!lib) return runner::failed;

  const fs::path directory = a.out ? fs::path(*a.out) : fs::path("out") / fs::path(a.file).stem();
  std::error_code ec;
  fs::create_directories(directory, ec);
  if (std::error_code e; !fs::is_directory(directory, e)) {
    const std::string why = ec ? ec.message() : "it is not a folder";
    std::fprintf(stderr, "zelto-host: cannot create the run directory %s: %s\n",
                 directory.string().c_str(), why.c_str());
    return runner::failed;
  }
  lock::Folder held;
  if (auto why = held.take(directory, "run folder")) {
    std::fprintf(stderr, "zelto-host: %s\n", why->c_str());
    return runner::failed;
  }
  if (a.log) {
    errno = 0;
    if (!std::freopen(a.log->c_str(), "wb", stdout)) {
      std::fprintf(stderr, "zelto-host: cannot write %s: %s\n", a.log->c_str(),
                   output::reason(errno).c_str());
      return runner::failed;
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    output::logName(*a.log);
    output::logIsFile(true);
  }

  runner::Options o;
  o.overrides = a.sets;
  o.deckName = a.file;
  o.deckFolder = fs::absolute(fs::path(a.file)).parent_path();
  o.directory = directory;
  o.trace = a.trace;
  o.plot = a.plot;
  header(*lib, "deck", a.file, o.directory.string());
  const runner::Outcome outcome = runner::run(*d, *lib, o);
  if (outcome.signal != 0) return interrupt::exitStatus(outcome.signal);
  return outcome.exit;
}

int batchCommand(const Arguments& a) {
  batch::Options o;
  if (auto problem = batch::parseVary(*a.vary, o)) return usage(*problem);
  if (a.jobs) {
    int n = 0;
    auto [end, ec] = std::from_chars(a.jobs->data(), a.jobs->data() + a.jobs->size(), n);
    if (ec != std::errc() || end != a.jobs->data() + a.jobs->size() || n < 1) {
      return usage("-j takes a whole number of 1 or more, not " + *a.jobs);
    }
    o.jobs = n;
  }
  if (auto why = inputfile::refused(a.file)) {
    std::fprintf(stderr, "zelto-host: cannot read the deck %s: %s\n", a.file.c_str(), why->c_str());
    return runner::failed;
  }
  o.deck = fs::absolute(a.file).string();
  o.lib = a.lib;
  o.sets = a.setTexts;
  o.maxSteps = a.maxSteps;
  o.directory =
      a.out ? fs::path(*a.out) : fs::path("out") / (fs::path(a.file).stem().string() + "-batch");
  return batch::run(o);
}

// The unit of the weights in a handling information form: the line after "^field HWTUNITS".
std::string weightUnit(const fs::path& form) {
  std::ifstream in(form, std::ios::binary);
  std::string line;
  bool next = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (next) return line;
    next = line == "^field HWTUNITS";
  }
  return "";
}

int convertCommand(const Arguments& a) {
  std::error_code ec;
  if (auto why = output::unreadable(a.file)) {
    std::fprintf(stderr, "zelto-host: cannot read the control file %s: %s\n", a.file.c_str(),
                 why->c_str());
    return runner::failed;
  }
  const fs::path file = fs::absolute(a.file, ec);
  const std::string name = file.filename().string();
  if (name.size() > 80) {
    std::fprintf(stderr,
                 "zelto-host: the control file's name %s is longer than the 80 characters a "
                 "STRING holds\n",
                 name.c_str());
    return runner::failed;
  }
  auto lib = loadLibrary(a.lib);
  if (!lib) return runner::failed;

  deck::Deck d;
  d.statements.push_back({0, deck::StringStatement{1, name}});
  d.statements.push_back({0, deck::ControlStatement{{1151.0, 1.0, a.noUpdate ? 0.0 : 1.0}}});
  runner::Options o;
  o.deckName = a.file;
  o.deckFolder = file.parent_path();
  o.directory = file.parent_path();
  o.results = false;
  o.trace = a.trace;
  header(*lib, "control", a.file, o.directory.string());
  const runner::Outcome outcome = runner::run(d, *lib, o);

  const auto weight = hostsim::array(779);
  if (weight && !weight->empty()) {
    std::string unit;
    for (const fs::path& f : outcome.written) {
      unit = weightUnit(o.directory / f);
      if (!unit.empty()) break;
    }
    std::printf("total weight sent to ARRAY 779: %s%s\n",
                text::number(weight->front(), 12).c_str(),
                unit.empty() ? "" : (" " + unit).c_str());
  } else if (a.noUpdate) {
    std::printf("ARRAY 779 not updated (--no-update)\n");
  } else if (outcome.exit == runner::completed) {
    std::printf("ARRAY 779 received no total weight\n");
  }
  if (outcome.exit == runner::completed && outcome.written.empty()) {
    std::printf(
        "note: nothing was written; a control file without an \"endfile\" line converts "
        "nothing\n");
  }
  return outcome.exit;
}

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
  if (!output::logError().empty()) {
    std::fprintf(stderr, "zelto-host: %s\n", output::logError().c_str());
    return status == 0 ? runner::failed : status;
  }
  if (failed) {
    std::fprintf(stderr, "zelto-host: cannot write standard output: %s\n",
                 output::reason(code).c_str());
    return status == 0 ? runner::failed : status;
  }
  return status;
}

int dispatch(const std::vector<std::string>& args) {
  if (args.empty()) return usage("no command");
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    std::fputs("\n", stdout);
    std::fputs(kHelp, stdout);
    return runner::completed;
  }
  if (command == "--version")
    return args.size() == 1 ? versionCommand() : usage("--version takes no arguments");
  if (command != "run" && command != "convert" && command != "batch" && command != "check" &&
      command != "merge") {
    return usage("unknown command " + command);
  }
  Arguments a;
  a.command = command;
  if (auto problem = parseOptions(args, a)) return usage(*problem);
  if (command == "batch") return batchCommand(a);
  if (command == "merge") return merge::command(a.folders, a.out);
  if (command == "check") return checkCommand(a);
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
  std::fflush(stdout);
  std::fputs("zelto-host: out of memory\n", stderr);
  return runner::failed;
}
