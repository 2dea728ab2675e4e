#include "cli/commands.h"

#include <hostsim/hostsim.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "deck/check.h"
#include "deck/deck.h"
#include "run/runner.h"
#include "studies/batch.h"
#include "sys/inputfile.h"
#include "sys/interrupt.h"
#include "sys/library.h"
#include "sys/lock.h"
#include "sys/output.h"
#include "sys/text.h"

#ifndef ZELTO_HOST_VERSION
#define ZELTO_HOST_VERSION "unknown"
#endif

namespace cli {

namespace fs = std::filesystem;

namespace {

std::optional<library::Library> loadLibrary(const std::optional<std::string>& given) {
  const std::string path = given.value_or(library::defaultPath());
  std::string reason;
  auto lib = library::load(path, reason);
  if (!lib) {
    output::show(error::doing("cannot load the library", path, reason));
    if (!given) {
      output::show(
          error::plain("build it (cmake --build --preset default) or name it with --lib PATH"));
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
  if (!text) output::show(error::doing("cannot read the deck", file, why));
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
  std::size_t errorCount = parsed.errorCount;
  check::Report report;
  if (errorCount == 0) {
    report = check::deck(parsed.deck, limits);
    errors = std::move(report.errors);
    errorCount = report.errorCount;
  }
  // The first errors and warnings (deck::kErrorsKept of each), then how many more there are.
  for (const deck::Error& e : errors) output::show(error::at(file, e.line, e.message));
  if (errorCount > errors.size()) {
    output::show(error::at(file, 0, std::to_string(errorCount - errors.size()) + " more errors"));
  }
  for (const deck::Error& w : report.warnings) {
    output::show(error::at(file, w.line, w.message, true));
  }
  if (report.warningCount > report.warnings.size()) {
    output::show(error::at(file, 0,
                           std::to_string(report.warningCount - report.warnings.size()) +
                               " more warnings",
                           true));
  }
  if (warnings) *warnings = report.warningCount;
  if (errorCount != 0) return std::nullopt;
  // The car the deck builds, with the command line's values in force.
  bool carErrors = false;
  for (const check::Finding& f : check::car(parsed.deck, sets)) {
    output::show(error::at(file, f.line, f.message, f.warning));
    carErrors = carErrors || !f.warning;
    if (warnings && f.warning) ++*warnings;
  }
  if (carErrors) return std::nullopt;
  return std::move(parsed.deck);
}

}  // namespace

int checkCommand(const Arguments& a) {
  std::size_t warnings = 0;
  const std::optional<deck::Deck> d = loadDeck(a.file, a.limits, {}, &warnings);
  if (!d) return runner::failed;
  const std::size_t n = d->statements.size();
  const std::string counted =
      warnings == 0 ? ""
                    : ", " + std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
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
    output::show(error::doing("cannot create the run directory", directory.string(),
                              ec ? ec.message() : "it is not a folder"));
    return runner::failed;
  }
  lock::Folder held;
  if (auto why = held.take(directory, "run folder")) {
    output::show(error::plain(*why));
    return runner::failed;
  }
  if (a.log) {
    errno = 0;
    if (!std::freopen(a.log->c_str(), "wb", stdout)) {
      output::show(error::doing("cannot write", *a.log, output::reason(errno)));
      return runner::failed;
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    output::logName(*a.log);
    output::logIsFile(true);
  }

  runner::Options o;
  o.overrides = a.sets;
  o.setTexts = a.setTexts;
  o.hostVersion = ZELTO_HOST_VERSION;
  o.deckName = a.file;
  o.deckFolder = fs::absolute(fs::path(a.file)).parent_path();
  o.directory = directory;
  if (a.log) o.log = fs::absolute(*a.log, ec);
  o.trace = a.trace;
  o.plot = a.plot;
  o.page = !a.noReport;
  header(*lib, "deck", a.file, o.directory.string());
  const runner::Outcome outcome = runner::run(*d, *lib, o);
  if (outcome.signal != 0) return interrupt::exitStatus(outcome.signal);
  return outcome.exit;
}

int batchCommand(const Arguments& a) {
  batch::Options o;
  for (const std::string& vary : a.varies) {
    if (auto problem = batch::parseVary(vary, o)) return usage(*problem);
  }
  if (a.jobs) {
    int n = 0;
    auto [end, ec] = std::from_chars(a.jobs->data(), a.jobs->data() + a.jobs->size(), n);
    if (ec != std::errc() || end != a.jobs->data() + a.jobs->size() || n < 1) {
      return usage(error::plain("-j takes a whole number of 1 or more, not " + *a.jobs));
    }
    o.jobs = n;
  }
  if (auto why = inputfile::refused(a.file)) {
    output::show(error::doing("cannot read the deck", a.file, *why));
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

namespace {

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

}  // namespace

int convertCommand(const Arguments& a) {
  std::error_code ec;
  if (auto why = output::unreadable(a.file)) {
    output::show(error::doing("cannot read the control file", a.file, *why));
    return runner::failed;
  }
  const fs::path file = fs::absolute(a.file, ec);
  const std::string name = file.filename().string();
  if (name.size() > 80) {
    output::show(error::plain("the control file's name " + name +
                              " is longer than the 80 characters a STRING holds"));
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
    std::printf("total weight sent to ARRAY 779: %s%s\n", text::number(weight->front(), 12).c_str(),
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
  // A signal ends convert with its status as it ends a run (130, 143, 129): before the
  // conversion, none runs; during it, the library's call (its reads bounded) runs to its end and
  // what it wrote is whole.
  if (const int signal = interrupt::received(); signal != 0) {
    if (outcome.signal == 0) {
      output::note("zelto-host: " + interrupt::name(signal) +
                   " came during the conversion, which ran to its end");
    }
    return interrupt::exitStatus(signal);
  }
  return outcome.exit;
}

}  // namespace cli
