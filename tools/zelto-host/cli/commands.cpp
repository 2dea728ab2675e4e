#include "cli/commands.h"

#include <hostsim/hostsim.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "deck/car_file.h"
#include "deck/check.h"
#include "deck/deck.h"
#include "deck/protocols.h"
#include "deck/words.h"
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

// Reads, parses and checks the deck, its car files taken in; shows its errors and warnings on
// standard error, each at its file and line, and counts the warnings. Nothing when it has errors.
// Each part of the check (the statements, the car, the test sequence) keeps its first
// deck::kErrorsKept errors; of the warnings the first deck::kErrorsKept over all of them are
// shown, and how many more there are.
std::optional<deck::Deck> loadDeck(const std::string& file, const check::Limits& limits,
                                   const settings::Overrides& sets = {},
                                   std::size_t* warnings = nullptr) {
  const std::optional<std::string> text = readDeck(file);
  if (!text) return std::nullopt;
  deck::Parsed parsed = deck::parse(*text);
  deck::takeCarFiles(parsed, file);
  auto in = [&file](const std::string& at) { return at.empty() ? file : at; };
  std::size_t warningsShown = 0, warningCount = 0;
  auto warn = [&](const std::string& at, int line, const std::string& message) {
    if (warningsShown < deck::kErrorsKept) {
      output::show(error::at(in(at), line, message, true));
      ++warningsShown;
    }
    ++warningCount;
  };
  auto moreErrors = [&](std::size_t more) {
    if (more > 0) output::show(error::at(file, 0, std::to_string(more) + " more errors"));
  };
  // After the last part checked: how many warnings were not shown, and the count.
  auto done = [&] {
    if (warningCount > warningsShown) {
      output::show(error::at(
          file, 0, std::to_string(warningCount - warningsShown) + " more warnings", true));
    }
    if (warnings) *warnings = warningCount;
  };
  if (parsed.errorCount != 0) {
    for (const deck::Error& e : parsed.errors) {
      output::show(error::at(in(e.file), e.line, e.message));
    }
    moreErrors(parsed.errorCount - parsed.errors.size());
    return std::nullopt;
  }
  const check::Report report = check::deck(parsed.deck, limits);
  for (const deck::Error& e : report.errors) output::show(error::at(in(e.file), e.line, e.message));
  moreErrors(report.errorCount - report.errors.size());
  for (const deck::Error& w : report.warnings) warn(w.file, w.line, w.message);
  warningCount += report.warningCount - report.warnings.size();
  if (report.errorCount != 0) {
    done();
    return std::nullopt;
  }
  // The car the deck builds, with the command line's values in force; then the test sequence
  // run on it. Their errors and warnings in the order of their lines.
  for (check::Findings (*part)(const deck::Deck&, const settings::Overrides&) :
       {&check::car, &check::sequence}) {
    const check::Findings found = part(parsed.deck, sets);
    std::size_t errorsShown = 0;
    for (const check::Finding& f : found.kept) {
      if (f.warning) {
        warn(f.file, f.line, f.message);
      } else {
        output::show(error::at(in(f.file), f.line, f.message));
        ++errorsShown;
      }
    }
    moreErrors(found.errorCount - errorsShown);
    warningCount += found.warningCount - (found.kept.size() - errorsShown);
    if (found.errorCount != 0) {
      done();
      return std::nullopt;
    }
  }
  done();
  return std::move(parsed.deck);
}

// The car the command line gives: --car FILE's values, then --set's, which win over them.
// Nothing after showing why not (a car file that cannot be read, or its errors).
std::optional<settings::Overrides> commandCar(const std::string* car,
                                              const settings::Overrides& sets) {
  settings::Overrides out;
  if (car) {
    std::string why;
    const std::optional<deck::Parsed> parsed = deck::readCarFile(*car, why);
    if (!parsed) {
      output::show(error::doing("cannot read the car file", *car, why));
      return std::nullopt;
    }
    for (const deck::Error& e : parsed->errors) {
      output::show(error::at(e.file.empty() ? *car : e.file, e.line, e.message));
    }
    if (parsed->errorCount > parsed->errors.size()) {
      output::show(error::at(
          *car, 0, std::to_string(parsed->errorCount - parsed->errors.size()) + " more errors"));
    }
    if (parsed->errorCount != 0) return std::nullopt;
    out = deck::carOverrides(parsed->deck);
  }
  out.insert(out.end(), sets.begin(), sets.end());
  return out;
}

}  // namespace

int checkCommand(const Arguments& a) {
  const std::optional<settings::Overrides> car =
      commandCar(a.cars.empty() ? nullptr : &a.cars.front(), a.sets);
  if (!car) return runner::failed;
  std::size_t warnings = 0;
  const std::optional<deck::Deck> d = loadDeck(a.file, a.limits, *car, &warnings);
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
  const std::optional<settings::Overrides> car =
      commandCar(a.cars.empty() ? nullptr : &a.cars.front(), a.sets);
  if (!car) return runner::failed;
  const std::optional<deck::Deck> d = loadDeck(a.file, a.limits, *car);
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
  o.overrides = *car;
  o.setTexts = a.setTexts;
  if (!a.cars.empty()) o.carFile = a.cars.front();
  o.hostVersion = ZELTO_HOST_VERSION;
  o.deckName = a.file;
  o.deckFolder = fs::absolute(fs::path(a.file)).parent_path();
  o.directory = directory;
  if (a.log) o.log = fs::absolute(*a.log, ec);
  o.trace = a.trace;
  o.plot = a.plot;
  o.page = !a.noReport;
  header(*lib, "deck", a.file, o.directory.string());
  // Whose values win over the deck's.
  if (!a.cars.empty()) output::say("car:       " + a.cars.front());
  const runner::Outcome outcome = runner::run(*d, *lib, o);
  if (outcome.signal != 0) return interrupt::exitStatus(outcome.signal);
  return outcome.exit;
}

int batchCommand(const Arguments& a) {
  batch::Options o;
  if (a.cars.size() > 1) {
    // One variant per car file, named by the file's name without its folder and extension.
    batch::Axis cars{batch::kCarKey, {}};
    for (const std::string& car : a.cars) {
      const std::string name = fs::path(car).stem().string();
      if (std::find(cars.values.begin(), cars.values.end(), name) != cars.values.end()) {
        return usage(error::plain("two car files named " + name + ": each variant's folder is " +
                                  cars.key + "=NAME, so the names must differ"));
      }
      cars.values.push_back(name);
    }
    o.axes.push_back(std::move(cars));
  }
  for (const std::string& vary : a.varies) {
    if (auto problem = batch::parseVary(vary, o)) return usage(*problem);
  }
  // Every car file reads as a car, before any variant runs.
  for (const std::string& car : a.cars) {
    if (!commandCar(&car, {})) return runner::failed;
    o.cars.push_back(fs::absolute(car).string());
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

int newCommand(const Arguments& a) {
  const protocols::Protocol* protocol = protocols::find(a.file);
  if (!protocol) {
    std::vector<std::string> names;
    for (const protocols::Protocol& p : protocols::all()) names.emplace_back(p.name);
    std::string known;
    for (const std::string& n : names) known += (known.empty() ? "" : ", ") + n;
    const std::optional<std::string> meant = deck::closest(deck::lowered(a.file), names);
    return usage(error::plain("no protocol " + a.file + " (" + known + ")" +
                              (meant ? "; did you mean " + *meant + "?" : std::string())));
  }
  std::string reason;
  const std::optional<std::string> text = protocols::deck(*protocol, a.protocolSettings, reason);
  if (!text) return usage(error::plain(reason));
  output::say(text->substr(0, text->size() - 1));
  return runner::completed;
}

}  // namespace cli
