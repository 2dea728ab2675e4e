#include "run/runner.h"

#include <hostsim/hostsim.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <span>

#include "deck/settings.h"
#include "deck/sources.h"
#include "results/fishhook_plot.h"
#include "results/page_report.h"
#include "results/summary.h"
#include "results/verdict.h"
#include "run/answers.h"
#include "run/calls.h"
#include "run/ending.h"
#include "run/events.h"
#include "run/folder.h"
#include "run/loop.h"
#include "run/plan.h"
#include "run/recorder.h"
#include "run/session.h"
#include "sys/interrupt.h"
#include "sys/output.h"
#include "sys/platform.h"
#include "sys/text.h"

namespace runner {

namespace {

namespace fs = std::filesystem;

// With --plot: the swept-steer plot and the fishhook page, each a note when it is not drawn.
void drawPlots(Session& s, const fs::path& folder) {
  if (s.sweepGain && !s.sweepGainMixed) {
    s.sweep.steadyStateSlope = kDegreesPerRadian * (kOneG / 1000.0) / *s.sweepGain;
  }
  const plot::Outcome p = plot::sweptSteer(s.sweep, folder, *s.options.plot);
  if (p.error) s.writeError = p.error;
  if (!p.note.empty()) output::say(p.note);
  if (s.fishhooks.empty()) return;
  const plot::Outcome f =
      plot::fishhooks(s.fishhooks, folder, *s.options.plot,
                      fs::path(s.options.deckName).filename().string() + ": " + s.fishhookCar);
  if (f.error && !s.writeError) s.writeError = f.error;
  if (!f.note.empty()) output::say(f.note);
}

}  // namespace

Outcome run(const deck::Deck& deck, const library::Library& lib, const Options& options) {
  const auto start = std::chrono::steady_clock::now();
  Outcome outcome;
  auto failure = [&outcome](const error::Error& e) {
    output::show(e);
    outcome.exit = failed;
    return outcome;
  };
  fs::path folder;
  if (auto e = enterFolder(options.directory, folder)) return failure(*e);
  if (auto e = copyInputs(deck, options, folder)) return failure(*e);
  if (options.results) {
    const std::vector<error::Error> problems = output::clearRunFiles(folder);
    for (const error::Error& e : problems) output::show(e);
    if (!problems.empty()) return failure(problems.front());
  }
  const Snapshot before = snapshot(folder);

  // A signal also stops the car inside a long output step, between the integrator's steps.
  vehicle::setStopCheck([] { return interrupt::requested(); });
  Session s(lib, options);
  s.vehicleUsed = deck::usesVehicle(deck);
  s.protocol = verdict::Tally(plannedFishhooks(deck, options.overrides));
  for (const deck::Statement& st : deck.statements) {
    if (const auto* x = std::get_if<deck::SteerStatement>(&st.body)) {
      s.handsOffDeck = s.handsOffDeck || std::holds_alternative<vehicle::HandsOff>(x->steer);
    }
  }
  settings::apply(s.car.parameters, options.overrides);
  // The car runs at its speed from the start, also when no vehicle statement sets one.
  vehicle::changed(s.car);
  if (options.results) {
    openOutputs(s, deck, folder);
    if (!s.writeError && !s.summaryFiles.open(folder)) s.writeError = s.summaryFiles.error();
  }
  if (s.writeError) return failure(*s.writeError);
  hostsim::setEventObserver([&s](const hostsim::Event& e) { observe(s, e); });
  hostsim::setFunctionSource([&s](std::string_view name, std::span<const int> ids, double time) {
    return answer(s, name, ids, time);
  });

  enter(s, "zelto_solver_initialize");
  if (options.reportCrashes) platform::reportCrashes();
  lib.initialize();
  // The library's banner: what it says while it starts, its blank-looking lines left out.
  std::string banner;
  for (const std::string& m : hostsim::messages()) {
    const std::string line = text::printable(text::trimmed(m));
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    banner += (banner.empty() ? "" : " ") + line.substr(line.find_first_not_of(' '));
  }
  std::optional<error::Error> error;
  int stopLine = 0;
  std::size_t ran = 0;  // the statements run, the last one included
  if (!s.stop) {
    for (const deck::Statement& st : deck.statements) {
      if (interrupt::requested()) {
        if (!s.interruptedAt) s.interruptedAt = hostsim::time();
        break;
      }
      ++ran;
      error = execute(s, st);
      // A signal that came while the statement ran ends the run there as interrupted, whatever
      // the library made of a read it cut short (a report of no values, a stop).
      if (!s.interruptedAt && interrupt::requested()) s.interruptedAt = hostsim::time();
      if (error || s.writeError || output::logError() || s.interruptedAt) break;
      if (s.stop) {
        stopLine = st.line;
        break;
      }
    }
  }
  outcome.time = hostsim::time();
  const bool stoppedByLibrary = s.stop;
  enter(s, "zelto_solver_terminate");
  lib.terminate();
  hostsim::setEventObserver(nullptr);
  hostsim::setFunctionSource(nullptr);

  if (error) output::show(*error);
  for (output::File* f : {&s.results, &s.vehicleCsv}) {
    if (!f->close() && !s.writeError) s.writeError = f->error();
  }
  if (options.plot && !s.writeError && !output::logError() && !s.interruptedAt) {
    drawPlots(s, folder);
  }
  const std::optional<verdict::Verdict> protocol = s.protocol.verdict();

  // How the run ended, in its closing line and its record; a summary that cannot be written
  // makes it a failure.
  record::Run rec;
  rec.deck = options.deckName;
  rec.sets = options.setTexts;
  rec.carFile = options.carFile;
  rec.library = banner + (lib.buildVersion ? std::string(banner.empty() ? "" : ", ") + "release " +
                                                 lib.buildVersion()
                                           : std::string());
  rec.libraryPath = lib.path;
  rec.hostVersion = options.hostVersion;
  rec.endedAt = outcome.time;
  if (s.vehicleUsed) {
    // Where each value came from, as the statements run built the car: the same account as the
    // check's.
    std::vector<std::string> from;
    for (const deck::CarValue& v :
         deck::carValues(deck, options.deckName, options.overrides, ran)) {
      from.push_back(settings::describe(v.origin));
    }
    rec.car = record::car(s.car.parameters, from);
  }
  std::string closing;
  auto end = [&] {
    rec.signal.reset();
    rec.reason.reset();
    if (s.writeError || output::logError()) {
      // A log that cannot be written is shown by main, once, and takes no closing line.
      const error::Error& e = s.writeError ? *s.writeError : *output::logError();
      rec.state = "failed";
      rec.reason = error::message(e);
      closing = std::string(ending::words(ending::Kind::failed)) +
                "at t = " + text::number(outcome.time) + ": " + error::message(e);
      outcome.exit = failed;
    } else if (error) {
      rec.state = "failed";
      rec.reason = "a deck error: " + error::message(*error);
      closing = std::string(ending::words(ending::Kind::failed)) +
                "by a deck error at t = " + text::number(outcome.time);
      outcome.exit = failed;
    } else if (s.interruptedAt) {
      outcome.signal = interrupt::received();
      rec.state = "interrupted";
      rec.signal = interrupt::name(outcome.signal);
      rec.reason = "interrupted at t = " + text::number(*s.interruptedAt) + " by " + *rec.signal;
      outcome.exit = failed;
    } else if (stoppedByLibrary) {
      const std::string where = stopLine > 0 ? " (line " + std::to_string(stopLine) + ")" : "";
      rec.state = "stopped";
      rec.reason = "stopped by the library at t = " + text::number(outcome.time) + where;
      closing =
          std::string(ending::words(ending::Kind::stopped)) + text::number(outcome.time) + where;
      outcome.exit = stopped;
    } else {
      rec.state = "completed";
      closing = std::string(ending::words(ending::Kind::completed)) + text::number(outcome.time);
      outcome.exit = completed;
    }
    rec.exitStatus = outcome.signal != 0 ? interrupt::exitStatus(outcome.signal) : outcome.exit;
    rec.wallTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  end();
  if (options.results) {
    auto record = [&] {
      const summary::Extras extras{protocol ? verdict::json(*protocol) : "", tilt::json(s.tilts),
                                   rec};
      return s.summaryFiles.finish(extras, !s.tilts.empty());
    };
    if (auto e = record()) {
      if (!s.writeError) s.writeError = e;
      end();
    } else if (options.page && !s.interruptedAt) {
      // The page reads what the run has written; a page that cannot be written makes the run a
      // failure, and its record says so. A run a signal cut short ends without one, as soon as
      // it can (the page reads all of vehicle.csv): `zelto-host report DIR` makes it later.
      if (auto why = pages::writeRunPage(folder, folder / "report.html")) {
        if (!s.writeError) s.writeError = error::plain(*why);
        end();
        if (auto again = record()) s.writeError = again;
      }
    }
  }

  s.summaryFiles.discard();
  const std::vector<std::string> written = writtenSince(before, folder);
  for (const std::string& n : written) outcome.written.emplace_back(n);
  showWritten(written, deck, options.directory);
  if (!s.tableRows.empty()) {
    // The table of a deck of very many simulations shows their first ones: summary.csv has all.
    output::say("summary:");
    for (const std::string& line : summary::table(s.tableRows)) output::say("  " + line);
    if (s.simulations > s.tableRows.size()) {
      output::say("  ... and " + std::to_string(s.simulations - s.tableRows.size()) +
                  " more simulations: summary.csv and summary.json hold them all");
    }
  }
  for (const std::string& w : s.warnings) output::say("warning: " + w);
  if (protocol) {
    for (const std::string& line : verdict::lines(*protocol)) output::say(line);
  }
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  if (s.writeError) output::show(*s.writeError);
  if (s.interruptedAt && !s.writeError && !output::logError() && !error) {
    const std::string line = std::string(ending::words(ending::Kind::interrupted)) +
                             text::number(*s.interruptedAt) + " by " +
                             interrupt::name(outcome.signal) + " after " +
                             text::number(wall.count(), 3) + " s of wall time";
    output::say(line);
    output::note("zelto-host: " + line);
  } else {
    output::say(closing);
  }
  output::note("zelto-host: wall time " + text::number(wall.count(), 3) + " s");
  return outcome;
}

}  // namespace runner
